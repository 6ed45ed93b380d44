#pragma once

#include "support/archive/Drm.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One 48-byte hair segment record: the word at +28 holds the bone in its
/// high 16 bits and the anchored flag in bit 0; the u32 level at +32.
struct HairSegmentRecord {
    uint16_t bone = 0;
    bool anchored = false;
    uint32_t level = 0;
};

/// One 8-byte hair link record: float rest length, u16 first and second
/// segment (indices within the chain).
struct HairLinkRecord {
    float length = 0.0f;
    uint16_t first = 0;
    uint16_t second = 0;
};

/// One 20-byte hair chain record: local pointers to the segments at +0 and
/// the links at +4, the u32 0xFFFFFFFF at +8 (no bone for the skeleton's
/// chain reader to attach to), u16 segment count at +12, link count at +14.
struct HairChainRecord {
    std::vector<HairSegmentRecord> segments{};
    std::vector<HairLinkRecord> links{};
    bool segmentPointer = true;
    bool linkPointer = true;
    std::optional<uint16_t> segmentCount{}; ///< written instead of segments.size()
};

/// A hair section: a render resource (type 12) of resource type `resourceType`
/// with a local pointer at 12 to the header at 16 (local pointer to the
/// chain table, u32 chain count); the chain records follow at 24, then each
/// chain's segments and links.
struct HairSection {
    uint32_t id = 0;
    uint8_t resourceType = 26;
    std::vector<HairChainRecord> chains{};
    std::optional<uint32_t> chainCount{}; ///< written instead of chains.size()
};

DrmSection hairSection(const HairSection& hair);

} // namespace qz::testkit
