#pragma once
// A merged static ray-tracing group, the test that finds an unchanged one,
// and the instance table of a ray-tracing build (groups, then meshes).
#include "render/vk/device/Generation.h"
#include "render/vk/resources/Accel.h"

#include <vulkan/vulkan.h>

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qz::render::vk {

/// One member's model matrix as three rows of four floats (48 bytes).
using MemberTransform = std::array<float, 12>;

/// One bottom-level structure over several static meshes of one class.
/// The host vectors go with the record; its GPU objects are buried.
struct RtGroup {
    uint64_t sourceKey = 0;                       ///< the members' source key; 0 = none, all ones = no identity
    std::vector<uint64_t> memberVersions;         ///< members' BLAS-set versions, ascending
    std::vector<MemberTransform> memberTransforms; ///< members' model rows, in member order
    std::shared_ptr<Generation> generation;       ///< private memory of the group's buffers and structure
    GpuBuffer data;                               ///< the members' transforms (48 bytes each)
    BlasRecord blas;                              ///< the merged structure; blas.mask is the group's class
    bool changed = false;                         ///< a member's vertices changed: bury at the next upload
    std::array<float, 2> range{0.0f, FLT_MAX};    ///< draw-distance range (min, max)
    std::array<float, 3> centre{0.0f, 0.0f, 0.0f}; ///< where the range is measured from
    bool maskedByDistance = false;                ///< instance mask 0 this frame
};

/// What a build wants of a group for it to be reused.
struct GroupIdentity {
    uint64_t sourceKey = 0;
    std::array<float, 2> range{0.0f, FLT_MAX};
    std::array<float, 3> centre{0.0f, 0.0f, 0.0f};
    uint32_t mask = 0;
    std::vector<uint64_t> memberVersions;
    std::vector<MemberTransform> memberTransforms;
};

/// True when the group is not changed, has the wanted source key and mask,
/// exactly the wanted range and centre, and both member lists are
/// byte-for-byte the wanted ones.
bool groupMatches(RtGroup const& group, GroupIdentity const& wanted);

/// True when an upload must bury and drop the group: it is changed, or its
/// source key is not 0 and `retained(key)` is false.
bool groupRetires(RtGroup const& group, std::function<bool(uint64_t)> const& retained);

/// The top-level instance table: each group's instance in order (mask 0
/// when masked by distance), then, for each mesh not in a static group, the
/// instances of its `blas` records in order (mask 0 when hidden by
/// distance). `Mesh` needs `blas` (a range of BlasRecord), `inStaticGroup`
/// and `hiddenByDistance`.
template <typename Groups, typename Meshes>
std::vector<VkAccelerationStructureInstanceKHR> collectInstances(Groups const& groups, Meshes const& meshes) {
    std::vector<VkAccelerationStructureInstanceKHR> out;
    for (RtGroup const& g : groups) {
        VkAccelerationStructureInstanceKHR inst = g.blas.instance;
        if (g.maskedByDistance) inst.mask = 0;
        out.push_back(inst);
    }
    for (auto const& m : meshes) {
        if (m.inStaticGroup) continue;
        for (BlasRecord const& b : m.blas) {
            VkAccelerationStructureInstanceKHR inst = b.instance;
            if (m.hiddenByDistance) inst.mask = 0;
            out.push_back(inst);
        }
    }
    return out;
}

}  // namespace qz::render::vk
