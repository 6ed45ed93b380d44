// The frame's two compute workloads: the FFT ocean that animates the open
// sea before any geometry is drawn, and the ray-traced indirect lighting
// (ambient occlusion and sun bounce) between the depth prepass and the
// shading of the scene pass.
#include "render/vk/VkRenderer.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/frame/FxRules.h"
#include "render/water/Ocean.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

namespace qz::render::vk {
namespace {

constexpr VkAccessFlags2 kShaderReadWrite = VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_SHADER_WRITE_BIT;
constexpr VkPipelineStageFlags2 kGraphicsShaders =
    VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT;

/// Compute writes before later compute, vertex and fragment shader reads
/// and writes.
void afterComputeWrites(VkCommandBuffer cmd) {
    recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_WRITE_BIT,
                                         VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | kGraphicsShaders,
                                         kShaderReadWrite));
}

/// Compute writes before later compute reads and writes.
void betweenComputePasses(VkCommandBuffer cmd) {
    recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_WRITE_BIT,
                                         VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, kShaderReadWrite));
}

glm::dmat4 toDmat4(std::array<double, 16> const& m) {
    glm::dmat4 out;
    std::memcpy(glm::value_ptr(out), m.data(), sizeof(out));
    return out;
}

std::array<double, 16> toArray(glm::dmat4 const& m) {
    std::array<double, 16> out{};
    std::memcpy(out.data(), glm::value_ptr(m), sizeof(m));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// FFT ocean

void VkRenderer::recordOceanCompute(FrameContext& fc) {
    VkPipeline const pipeline = statics_.oceanPipeline;
    if (pipeline == VK_NULL_HANDLE || !(fc.water.ocean[0].x > 0.5f)) return;
    VkCommandBuffer const cmd = fc.cmd;

    ocean::State state{oceanLastTime_, oceanGrid_};
    ocean::FrameParams params = ocean::frameParams(state, *fc.options);
    oceanLastTime_ = state.lastTime;
    oceanGrid_ = state.grid;

    // The water shaders of the previous frame read what is rewritten here.
    recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | kGraphicsShaders, kShaderReadWrite,
                                         VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, kShaderReadWrite));
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    for (OceanDispatch const& d : oceanDispatches(params.cfg.y)) {
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, statics_.oceanLayout, 0, 1,
                                &statics_.oceanSets.at(d.set), 0, nullptr);
        params.cfg.x = d.pass;
        params.cfg.y = d.size;
        vkCmdPushConstants(cmd, statics_.oceanLayout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(params), &params);
        vkCmdDispatch(cmd, d.groupsX, 1, kOceanGroupsZ);
        afterComputeWrites(cmd);
    }
}

// ---------------------------------------------------------------------------
// Indirect lighting

void VkRenderer::recordIndirectLighting(FrameContext& fc) {
    VkPipelineLayout const layout = layouts_.indLayout;
    VkPipeline const trace = msaaSamples_ == VK_SAMPLE_COUNT_1_BIT ? layouts_.indTracePipeline
                                                                   : layouts_.indTraceMsPipeline;
    VkPipeline const denoise = layouts_.indDenoisePipeline;
    VkExtent2D const extent = targets_.indirectExtent;
    if ((fc.indirectBits & 3u) == 0 || layout == VK_NULL_HANDLE || trace == VK_NULL_HANDLE ||
        denoise == VK_NULL_HANDLE || rtSet_ == VK_NULL_HANDLE || targets_.depth.image == VK_NULL_HANDLE ||
        extent.width == 0 || extent.height == 0)
        return;
    VkCommandBuffer const cmd = fc.cmd;
    FrameOptions const& o = *fc.options;

    // The prepass depth becomes readable by the trace; acceleration-structure
    // builds, copies and earlier shader writes are visible to it.
    VkMemoryBarrier2 const visible = memoryBarrierInfo(
        VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT |
            VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | kGraphicsShaders,
        VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR | VK_ACCESS_2_TRANSFER_WRITE_BIT |
            VK_ACCESS_2_SHADER_WRITE_BIT,
        VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, kShaderReadWrite | VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR);
    imageBarrier(cmd,
                 imageBarrierInfo(targets_.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT,
                                  VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                                  VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
                                  VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT |
                                      VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                                  VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                                  VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT),
                 &visible);

    // History: the pass ran in the previous frame on the same targets and
    // the camera stayed close.
    glm::dvec3 const eye(fc.camera.position);
    IndirectHistory history;
    history.historyFrame = indirectHistoryFrame_;
    history.targetStamp = indirectStamp_;
    history.presentCount = presentCount_;
    history.previousEye = {indirectEye_[0], indirectEye_[1], indirectEye_[2]};
    history.eye = eye;
    bool const valid = indirectHistoryValid(history);

    glm::mat4 const zeroOne = fc.clip * fc.projection;
    glm::mat4 const reprojection = reprojectionMatrix(toDmat4(indirectViewProj_), eye);
    IndirectPush push = indirectPush(reprojection, zeroOne, sceneInfo_.environment, fc.indirectBits, valid,
                                     presentCount_, sunGiSamples(o.rtGi, o.raysPerPixel));

    // The next frame reprojects into this one.
    indirectViewProj_ = toArray(doubleViewProjection(fc.camera, zeroOne));
    indirectEye_ = {eye.x, eye.y, eye.z};
    indirectHistoryFrame_ = presentCount_ + 1;
    indirectStamp_ = static_cast<int64_t>(indirectHistoryFrame_);

    std::array<VkDescriptorSet, 3> const sets{layouts_.indSets[fc.slot], rtSet_, statics_.shadowSets[fc.slot]};
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, layout, 0, static_cast<uint32_t>(sets.size()),
                            sets.data(), 0, nullptr);
    VkExtent2D const groups = indirectGroups(extent);
    auto const dispatch = [&](VkPipeline pipeline, int32_t pass) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
        push.control.z = pass;
        vkCmdPushConstants(cmd, layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(push), &push);
        vkCmdDispatch(cmd, groups.width, groups.height, 1);
        betweenComputePasses(cmd);
    };
    dispatch(trace, 0);
    for (int32_t const pass : kIndirectFilterPasses) dispatch(denoise, pass);

    // Back to the scene rendering: depth attachment again, and the results
    // visible to the shading.
    VkMemoryBarrier2 const results =
        memoryBarrierInfo(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_WRITE_BIT,
                          VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_READ_BIT);
    imageBarrier(cmd,
                 imageBarrierInfo(targets_.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT,
                                  VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
                                  VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                                  VK_ACCESS_2_NONE,
                                  VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT |
                                      VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                                  VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                                      VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT),
                 &results);
}

}  // namespace qz::render::vk
