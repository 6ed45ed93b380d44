#pragma once
// How a ray-tracing build merges static meshes into groups: the key each
// merged mesh is grouped under, the order the keys are visited in, and the
// level-of-detail test of a draw-distance band.
//
// Pure logic over plain descriptions of the meshes, so that the grouping
// rules can be checked without a device.
#include <glm/vec3.hpp>

#include <array>
#include <cfloat>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace qz::render::vk {

/// The source key of meshes that have no scene-mesh identity: all of them
/// share one group per band.
inline constexpr uint64_t kNoIdentitySource = ~uint64_t{0};

/// True for the unbounded band (min <= 0 and max >= FLT_MAX): no level of detail.
inline bool unboundedBand(std::array<float, 2> band) { return !(band[0] > 0.0f) && !(band[1] < FLT_MAX); }

/// True when a camera at `eye` is inside the band [min, max] measured from
/// `centre` (always true for the unbounded band).
bool bandInRange(std::array<float, 2> band, glm::vec3 centre, glm::vec3 eye);

/// What the grouping reads of one merged mesh.
struct MergeCandidate {
    uint32_t mesh = 0;                          ///< index into the renderer's meshes
    uint64_t source = kNoIdentitySource;        ///< retained-source key, or kNoIdentitySource
    std::array<float, 2> band{0.0f, FLT_MAX};   ///< draw-distance band (min, max)
    glm::vec3 centre{0.0f};                     ///< where the band is measured from
    uint64_t version = 0;                       ///< the mesh's rtVersion
};

/// The identity of one group: the place and band it covers and its source.
/// Meshes without a band, or alone with their band at their place, share
/// the common key of their source: centre 0, band (0, FLT_MAX).
struct MergeKey {
    uint64_t source = 0;
    std::array<float, 2> band{0.0f, FLT_MAX};
    std::array<float, 3> centre{0.0f, 0.0f, 0.0f};

    /// Visiting order: source (unsigned), band min, band max, centre x, y, z.
    bool operator<(MergeKey const& o) const;
};

/// One key with its members, sorted by version (ascending; equal versions
/// keep candidate order).
struct MergePlan {
    MergeKey key;
    std::vector<uint32_t> members;  ///< mesh indices
};

/// Groups `candidates`: a mesh with a band goes under its own (centre, band,
/// source) key when at least two distinct bands share its centre and
/// source; every other mesh under its source's common key. Plans come in
/// key order.
std::vector<MergePlan> planMerges(std::span<MergeCandidate const> candidates);

}  // namespace qz::render::vk
