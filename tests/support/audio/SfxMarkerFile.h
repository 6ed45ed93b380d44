#pragma once

#include "support/archive/Drm.h"
#include "support/audio/AudioPlex.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One 24-byte ref record of an sfx marker.
struct SfxRefSpec {
    uint32_t mode = 0;
    uint32_t action = 0;
    float radius = 0;
    bool repeat = false;
    std::vector<int32_t> indices{};  ///< actions 0 and 1
    uint8_t musicVar = 0;            ///< actions 2 and above
    uint8_t musicValue = 0;
    std::optional<uint32_t> word{};  ///< written at +16 instead of the indices' count << 16 or the music pair
};

/// One marker record: a sound slot per entry of `sounds` (a node written by
/// the function, or an empty slot) and its refs.
struct SfxMarkerSpec {
    glm::vec3 position{0.0f};
    uint32_t id = 0;
    std::vector<std::optional<std::function<uint32_t(PlexBuilder&)>>> sounds{};
    std::vector<SfxRefSpec> refs{};
    std::optional<uint32_t> soundCount{}; ///< written instead of sounds.size()
    std::optional<uint32_t> refCount{};   ///< written instead of refs.size()
};

/// A unit file whose section 0 holds the marker block (pointer at 116,
/// count at +172, list pointer at +176) with every marker, its sounds and
/// refs; `extra` sections follow it.
DrmFile sfxMarkerFile(const std::vector<SfxMarkerSpec>& markers, std::vector<DrmSection> extra = {});

} // namespace qz::testkit
