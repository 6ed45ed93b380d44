#pragma once

// How a clip time maps onto the two stored frames it falls between, and the
// short-way rule for rotation pairs: shared by the pose sampler and the
// one-pass bone matrices (internal to the animation library).

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>

namespace qz::anim::detail {

/// The two stored frames a time falls between, and the weight of the second.
struct FramePair {
    size_t first = 0;    ///< frame index weighted by 1 - weight
    size_t second = 0;   ///< frame index weighted by weight
    float weight = 1.0f; ///< 0..1
};

/// The frame pair of `seconds` in a clip of `frameCount` frames of
/// `frameTicks` ticks (both non-zero), wrapped or clamped (Clip::sample).
FramePair framePair(uint16_t frameCount, uint16_t frameTicks, bool loop, double seconds);

/// Moves `from` by whole turns along its own axis when `to` lies more than
/// half a turn away, so that the pair is interpolated the short way.
glm::vec3 unwrapRotation(glm::vec3 from, glm::vec3 to);

} // namespace qz::anim::detail
