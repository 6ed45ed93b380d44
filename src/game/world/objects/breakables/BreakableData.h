#pragma once

// The breakable description of an object file (data record kind 30): the
// hits it takes, the pieces it falls apart into, the conditions that start
// a break and the stages that follow.

#include "physics/model/ObjectPhysics.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace qz::game {

/// One piece a breakable falls apart into.
struct BreakablePiece {
    int32_t model = 0;              ///< the piece's physics model number in the object file
    physics::ObjectPhysics physics; ///< that model
};

/// What starts a break: contact or damage bits, damage types and a stage.
struct BreakableCondition {
    uint32_t triggers = 0;      ///< 0x08 stand, 0x20 pole, 0x40 ledge, 0x400 type 6, 0x800 << type direct
    uint32_t extraTriggers = 0; ///< bit 0: the player balancing on a beam of the object
    float a = 0.0f;             ///< carried
    float b = 0.0f;             ///< carried
    std::vector<int32_t> damageTypes;
    int32_t stage = -1;         ///< index into BreakableData::stages, -1 none
};

/// What a condition starts: a break at once, or a timed countdown.
struct BreakableStage {
    int16_t code = 0;           ///< carried
    uint16_t kind = 0;          ///< 2 or 3: timed; else break at once
    uint32_t flags = 0;         ///< 0x40: hold stage
    float delay = 0.0f;         ///< 1/30 s units
    std::array<float, 3> vector{}; ///< carried
    float resetTime = 0.0f;     ///< 1/30 s units
};

/// The breakable description of an object; immutable once built and
/// shared through pointers to const.
struct BreakableData {
    int32_t hitCount = 0; ///< hits taken before it breaks (1, 0 or less: the first)
    std::vector<BreakablePiece> pieces;
    std::vector<BreakableCondition> conditions;
    std::vector<BreakableStage> stages;
};

/// The condition bit of a hit of damage type 6, direct or not.
inline constexpr uint32_t kBreakType6 = 0x400;
/// The condition bit of a direct hit of damage type 0; types 1, 2 shift it left.
inline constexpr uint32_t kBreakDirect0 = 0x800;
inline constexpr uint32_t kBreakStand = 0x08;
inline constexpr uint32_t kBreakPole = 0x20;
inline constexpr uint32_t kBreakLedge = 0x40;
/// A stage whose countdown is cancelled when contact stops too long.
inline constexpr uint32_t kHoldStage = 0x40;

[[noreturn]] void throwBreakableReadPast();

/// A little-endian value of sizeof(T) bytes at `offset` of the section's
/// data; FormatError "breakable: read past the object data" when it does
/// not lie wholly inside. The 16-bit forms return the raw bits.
template <typename T>
T readBreakable(const vrx::Drm::Section& section, uint32_t offset) {
    if (uint64_t(offset) + sizeof(T) > section.data.size) throwBreakableReadPast();
    T value;
    std::memcpy(&value, section.data.data + offset, sizeof(T));
    return value;
}

/// The breakable description of an object file; empty when the object is
/// not breakable (no ObjectBase or data record, a record under 96 bytes,
/// another kind or magic). Throws vrx::FormatError for a breakable that is
/// malformed ("breakable: ..." or the physics loader's "physics: ...").
std::optional<BreakableData> loadBreakableData(const vrx::Drm& objectDrm);

} // namespace qz::game
