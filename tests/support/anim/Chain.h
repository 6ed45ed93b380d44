#pragma once

#include "support/archive/Drm.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One segment record of a model DTP (64 bytes: offset from the parent at
/// 32, 36, 40; signed parent index at 56; every other byte is filler).
struct ChainSegment {
    glm::vec3 offset{0.0f};
    int32_t parent = -1;
};

/// A model DTP: a dtpdata section (type 7) with the segment count at 4, the
/// segment array pointer at 12 and the render resource id at 100, whose slot
/// 100 the fifth relocation list marks as a render resource reference. The
/// segment array follows the 104-byte header.
struct ModelDtp {
    uint32_t sectionId = 0;
    uint32_t resourceId = 0;
    std::vector<ChainSegment> segments;
    std::optional<uint32_t> segmentCount; ///< written instead of segments.size()
    bool segmentPointer = true;           ///< relocate slot 12
    uint8_t resourceRefType = 12;         ///< section type the slot at 100 refers to; 0 = no reference
};

DrmSection modelDtpSection(const ModelDtp& dtp);

/// One point of an attach record (48 bytes: model-space position at 0, 4,
/// 8; the segment index in the high 16 bits of the word at 28, whose low 16
/// bits hold filler).
struct ChainPoint {
    glm::vec3 position{0.0f};
    uint16_t segment = 0;
};

/// One attach record (20 bytes: points pointer at 0, attach segment at 8,
/// u16 point count at 12).
struct ChainAttach {
    uint32_t segment = 0;
    std::vector<ChainPoint> points;
    std::optional<uint16_t> pointCount; ///< written instead of points.size()
    bool pointsPointer = true;          ///< relocate the slot at 0
};

/// A chain render resource: a renderresource section (type 12) whose resource
/// type (packed bits 1-7) is `resourceType`. The data holds a local pointer at
/// 12 to a header at 16: a local pointer to the attach records and their
/// count. The records follow at 24, then each record's points in turn.
struct ChainResource {
    uint32_t sectionId = 0;
    uint8_t resourceType = 26;
    std::vector<ChainAttach> records;
    std::optional<uint32_t> recordCount; ///< written instead of records.size()
    bool headerPointer = true;           ///< relocate slot 12
    bool recordsPointer = true;          ///< relocate the header's slot 0
};

DrmSection chainResourceSection(const ChainResource& resource);

} // namespace qz::testkit
