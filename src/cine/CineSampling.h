#pragma once

// Channel values of a cinematic at a moment between two frames, turned into
// transforms and world-space bone matrices.

#include "cine/Cine.h"
#include "scene/model/Skeleton.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include <vector>

namespace qz::formats {

/// The moment to sample: the values of the frame at or before it, of the
/// frame after it, and the fraction between them. Both value arrays hold
/// one float per channel of the stream (Cine::channelCount) and outlive
/// the blend.
struct CineBlend {
    glm::mat4 origin{1.0f};         ///< the cinematic's placement; parent of every actor root bone
    const float* current = nullptr; ///< values of the current frame
    const float* next = nullptr;    ///< values of the next frame
    float t = 0.0f;                 ///< 0 = current, 1 = next
};

/// The rotation of the Euler angles values[first], values[first + 1],
/// values[first + 2] (radians about x, y, z): angleAxis(z, Z) * angleAxis(y, Y)
/// * angleAxis(x, X), so x acts first.
glm::quat eulerToQuat(const float* values, unsigned first);

/// The blended transform T * R * S of the transform block from channel
/// `first`: scale and translation blended linearly, the rotation by
/// spherical interpolation of the two frames' quaternions (each taken with
/// w >= 0, the shorter arc, a linear blend without normalising when they
/// are closer than 1 - FLT_EPSILON), turned into a matrix unnormalised.
/// Scale channels are taken as they are (all zero gives a zero 3x3 part).
glm::mat4 cineTransform(const CineBlend& blend, unsigned first);

/// One world-space bone matrix per bone of `skeleton` for `actor` at the
/// blended moment. Bones animated by the stream (below both counts) are
/// their parent's model matrix (the origin for a root or a parent not
/// before them) times their blended local transform, times their bind
/// matrix; bone flags (the current frame's slot 9, truncated) bit 1 takes
/// bone 0 as the parent, bit 0 divides the local axes by the parent's
/// blended scale. Bones beyond the animated ones hang from their parent's
/// bone matrix (or the origin) at their rest offset. Empty for a skeleton
/// without bones. Reads only channels of the actor's block, which the
/// stream's header check keeps inside the value arrays.
std::vector<glm::mat4> cineBoneMatrices(const CineBlend& blend, const Cine::Actor& actor,
                                        const scene::Skeleton& skeleton);

} // namespace qz::formats
