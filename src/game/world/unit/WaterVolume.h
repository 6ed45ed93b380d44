#pragma once

// The queries on a water volume's live record: the surface's waves and the
// water's current. A water volume is a markup item of kind 10 whose points
// carry its float record, three floats a point:
//   floats 0-5    the box (minimum, maximum); the maximum z is the still level
//   floats 6-14   the oriented box (not read here)
//   floats 15-26  four waves of (kx, ky, omega), radians per unit and per second
//   floats 27-38  four of (amplitude, two unread floats)
//   floats 39-41  current point T (flowed to), 42-44 point F (flowed from)
//   float 45      current speed, units per 1/30 s; 46 radius; 47 horizontal-only flag
//   floats 48, 49 F's and T's groups (integers as floats); 50 a word modifiers clear

#include "collision/MarkupItem.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>

namespace qz::game {

/// The water volume queries; every query checks the record's length first.
struct WaterVolume {
    static constexpr uint8_t kKind = 10;          ///< markup kind of a water volume
    static constexpr size_t kBoxBytes = 24;       ///< records of at least this many bytes hold the box
    static constexpr size_t kWavelessBytes = 144; ///< records of at most this many bytes have no waves
    static constexpr size_t kCurrentlessBytes = 192; ///< ... and of at most this many no current
    static constexpr double kWavePeriod = 628.3185307179587; ///< 200 pi seconds: the wave clock wraps here
    static constexpr float kSurfaceDepth = 64.0f; ///< units below the top that count as near the surface

    /// Bytes of the volume's record.
    static size_t recordBytes(const formats::MarkupItem& volume) { return volume.points.size() * 12; }
    /// Float `index` of the record; 0 past its end.
    static float recordFloat(const formats::MarkupItem& volume, size_t index);
    /// Writes float `index` of the record; nothing past its end.
    static void setRecordFloat(formats::MarkupItem& volume, size_t index, float value);
    /// Whether the record holds the box.
    static bool hasBox(const formats::MarkupItem& volume) { return recordBytes(volume) >= kBoxBytes; }
    /// The box top, the still-water level (units); 0 without a box.
    static float top(const formats::MarkupItem& volume) { return recordFloat(volume, 5); }

    /// The wave offset of the surface at `xy` at `time` seconds, units, never
    /// above 0 (callers add it to the box top); 0 for records of 144 bytes or less.
    static float waveHeight(const formats::MarkupItem& volume, glm::vec2 xy, double time);
    /// The water's velocity at (xy, z), units per second; 0 where the
    /// volume has no current.
    static glm::vec3 currentAt(const formats::MarkupItem& volume, glm::vec2 xy, float z);
    /// `physics::FlowFunction` over currentAt: `user` is the volume's
    /// `formats::MarkupItem`; currentAt's velocity, units per second.
    static glm::vec3 flow(void* user, float x, float y, float z);
};

/// (xy, z) divided by its length, or (0, 0, 0) when the length is 0.
glm::vec3 normalizeOrZero(glm::vec2 xy, float z);

} // namespace qz::game
