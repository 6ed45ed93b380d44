#pragma once

#include "support/level/LevelUnit.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One event record of a camera spline segment: i32 kind at 0, the word at
/// 4, and in second segments f32 `extra` at 8 (8- and 12-byte records).
struct SplineEventRecord {
    int32_t kind = 0;
    uint32_t bits = 0;
    float extra = 0.0f;
};

/// A segment record. Main segments (192 bytes): start at 0, rotation at 16,
/// end at 32, f32 at 48, table at 52, event count and pointer at 180 / 184.
/// Second segments (176 bytes): start at 0, end at 16, f32 at 32, table at
/// 36, flag byte at 164, event count and pointer at 168 / 172.
struct CameraSegmentRecord {
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    glm::vec4 rotation{0.0f, 0.0f, 0.0f, 1.0f}; ///< main segments only
    float value = 0.0f;
    std::array<uint16_t, 64> table{};
    uint8_t flag = 0; ///< second segments only
    std::vector<SplineEventRecord> events;
    std::optional<uint32_t> eventCount; ///< written instead of events.size()
    bool eventsPointer = true;          ///< relocate the event slot
};

/// The second track record: mode word at 68, f32 at 72, segment count and
/// pointer at 76 / 80.
struct SecondTrackRecord {
    uint32_t mode = 0;
    float value72 = 0.0f;
    std::vector<CameraSegmentRecord> segments;
    std::optional<uint32_t> segmentCount;
    bool segmentsPointer = true;
};

/// One 96-byte camera spline record: position at 48, mode word at 68, f32 at
/// 72 and 76, main segment count and pointer at 80 / 84, second track pointer
/// at 88, second-track byte at 92, byte at 93.
struct CameraSplineRecord {
    glm::vec3 position{0.0f};
    uint32_t mode = 1;
    float value72 = 0.0f;
    float value76 = 0.0f;
    std::vector<CameraSegmentRecord> segments;
    std::optional<uint32_t> segmentCount;
    bool segmentsPointer = true;
    std::optional<SecondTrackRecord> second;
    std::optional<uint8_t> secondByte; ///< byte 92; default 1 with a second track, else 0
    uint8_t flag93 = 0;
};

/// Appends the 96-byte spline records, then their segments, events and second
/// tracks, to section `section`; returns the place of the first record.
Place appendCameraSplines(DrmFile& file, uint32_t section, const std::vector<CameraSplineRecord>& splines);

} // namespace qz::testkit
