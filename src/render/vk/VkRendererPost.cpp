// After the scene rendering of a frame: the screen filter's blurred mip
// chain, the post pass into the swapchain image, the feedback chain for the
// next frame, and the 2D overlay (menus, HUD, debug text, UI images).
#include "render/DebugText.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/frame/PostPass.h"
#include "render/vk/frame/FxRules.h"
#include "render/vk/frame/VkDrawList.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <optional>

namespace qz::render::vk {
namespace {

/// Begins dynamic rendering into `view` over `extent`: one colour
/// attachment in colour-attachment layout, stored; loaded or not.
void beginColour(VkCommandBuffer cmd, VkImageView view, VkExtent2D extent, bool load) {
    VkRenderingAttachmentInfo colour{};
    colour.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    colour.imageView = view;
    colour.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    colour.loadOp = load ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    VkRenderingInfo ri{};
    ri.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    ri.renderArea = {{0, 0}, extent};
    ri.layerCount = 1;
    ri.colorAttachmentCount = 1;
    ri.pColorAttachments = &colour;
    vkCmdBeginRendering(cmd, &ri);
}

/// Viewport (0, y, width, height) with depth 0..1, the scissor over
/// `extent` and no face culling.
void setFullView(VkCommandBuffer cmd, VkExtent2D extent, bool flipY) {
    const float w = static_cast<float>(extent.width);
    const float h = static_cast<float>(extent.height);
    const VkViewport vp{0.0f, flipY ? h : 0.0f, w, flipY ? -h : h, 0.0f, 1.0f};
    vkCmdSetViewport(cmd, 0, 1, &vp);
    const VkRect2D scissor{{0, 0}, extent};
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
}

VkImageMemoryBarrier2 colourBarrier(VkImage image, VkImageLayout from, VkImageLayout to,
                                    VkPipelineStageFlags2 srcStage, VkAccessFlags2 srcAccess,
                                    VkPipelineStageFlags2 dstStage, VkAccessFlags2 dstAccess) {
    return imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, from, to, srcStage, srcAccess, dstStage, dstAccess);
}

}  // namespace

void VkRenderer::recordFsrMasks(FrameContext& fc) {
    VkCommandBuffer cmd = fc.cmd;
    const VkExtent2D extent = fc.renderExtent;
    const bool reactive = fsrReactive_;

    // 1. Depth for sampling and read-only testing; the two masks are
    // written whole by the camera pass.
    const std::array<VkImageMemoryBarrier2, 3> before{
        imageBarrierInfo(targets_.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                         VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
                         VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                         VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                         VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT |
                             VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                         VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT),
        colourBarrier(targets_.fsrMotion.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                      VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, 0, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                      VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT),
        colourBarrier(targets_.fsrReactiveMask.image, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, 0,
                      VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                      VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT)};
    imageBarriers(cmd, before.data(), static_cast<uint32_t>(before.size()));

    // 2. Both masks as attachments, the depth read-only.
    std::array<VkRenderingAttachmentInfo, 2> colour{};
    for (size_t i = 0; i < colour.size(); ++i) {
        colour[i].sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        colour[i].imageView = i == 0 ? targets_.fsrMotion.view : targets_.fsrReactiveMask.view;
        colour[i].imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        colour[i].loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        colour[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    }
    VkRenderingAttachmentInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    depth.imageView = targets_.depth.view;
    depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    depth.storeOp = VK_ATTACHMENT_STORE_OP_NONE;
    VkRenderingInfo ri{};
    ri.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    ri.renderArea = {{0, 0}, extent};
    ri.layerCount = 1;
    ri.colorAttachmentCount = static_cast<uint32_t>(colour.size());
    ri.pColorAttachments = colour.data();
    ri.pDepthAttachment = &depth;
    vkCmdBeginRendering(cmd, &ri);
    setFullView(cmd, extent, false);

    // 3. Camera motion for every pixel from the depth buffer.
    const glm::mat4 previous =
        fsrHistoryValid_.load(std::memory_order_acquire) ? fsrPreviousViewProj_ : fc.viewProjUnjittered;
    const glm::dmat4 reprojection = glm::dmat4(previous) * glm::inverse(glm::dmat4(fc.viewProj));
    struct {
        glm::mat4 reprojection;
        glm::vec2 jitter;
    } camera{glm::mat4(reprojection),
             fc.jitterPixels / glm::vec2(static_cast<float>(extent.width), static_cast<float>(extent.height))};
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.fsrMaskPipelines[2]);
    vkCmdPushConstants(cmd, layouts_.fsrCameraLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, 72, &camera);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.fsrCameraLayout, 0, 1,
                            &layouts_.fsrDepthSet, 0, nullptr);
    vkCmdDraw(cmd, 3, 1, 0, 0);

    // 4. Falling rain and snow are reactive where they cover the scene.
    if (reactive && fc.water.weather.x > 0.5f) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.fsrMaskPipelines[5]);
        const std::array<VkDescriptorSet, 2> sets{statics_.postWaterSets[fc.slot], statics_.shadowSets[fc.slot]};
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.postLayout, 1,
                                static_cast<uint32_t>(sets.size()), sets.data(), 0, nullptr);
        vkCmdDraw(cmd, 3, 1, 0, 0);
    }

    // 5, 6. Moved meshes and the reactive surfaces, drawn with the scene's
    // Y-flipped viewport.
    setFullView(cmd, extent, true);
    recordMaskMeshes(fc, reactive);

    FrameOptions const& options = *fc.options;
    // 7. Particles (this frame's particle buffer, filled by the fx pass).
    VkBuffer const particles = particleBuffers_[fc.slot].buffer;
    if (reactive && !options.particleBatches.empty() && !options.particleVertices.empty() &&
        particles != VK_NULL_HANDLE) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.fsrMaskPipelines[3]);
        const VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &particles, &zero);
        constexpr VkShaderStageFlags kStages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
        vkCmdPushConstants(cmd, layouts_.fsrFxLayout, kStages, 0, sizeof(glm::mat4), &fc.viewProj);
        for (ParticleBatch const& batch : options.particleBatches) {
            const std::optional<VertexRange> range = clampParticleBatch(batch, options.particleVertices.size());
            if (!range) continue;
            const glm::vec4 values(float(batch.blend), 0.0f, 0.0f, 0.0f);
            vkCmdPushConstants(cmd, layouts_.fsrFxLayout, kStages, 64, sizeof values, &values);
            const VkDescriptorSet set = textureSet(batch.texture);
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.fsrFxLayout, 0, 1, &set, 0,
                                    nullptr);
            vkCmdDraw(cmd, range->count, 1, range->first, 0);
        }
    }
    // 8. Splash droplets (this frame's splash buffer).
    VkBuffer const splash = splashBuffers_[fc.slot].buffer;
    if (reactive && fc.splashVertexCount > 0 && splash != VK_NULL_HANDLE) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.fsrMaskPipelines[4]);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.waterLayout, 0, 1,
                                &statics_.waterSets[fc.slot], 0, nullptr);
        const VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &splash, &zero);
        vkCmdDraw(cmd, fc.splashVertexCount, 1, 0, 0);
    }
    vkCmdEndRendering(cmd);
}

void VkRenderer::recordMaskMeshes(FrameContext& fc, bool reactive) {
    VkCommandBuffer cmd = fc.cmd;
    FrameOptions const& options = *fc.options;
    const uint64_t stamp = presentCount_ + 1;
    const glm::mat4 previous =
        fsrHistoryValid_.load(std::memory_order_acquire) ? fsrPreviousViewProj_ : fc.viewProjUnjittered;
    struct MaskPush {
        glm::mat4 jittered;
        glm::mat4 unjittered;
        glm::mat4 previous;
        glm::vec4 params;
    };
    auto draw = [&](uint32_t m, size_t s, int type, glm::vec4 params) {
        GpuMesh const& mesh = meshes_[m];
        scene::SubMesh const& sub = mesh.subMeshes[s];
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.fsrMaskPipelines[type]);
        const VkBuffer previousBuffer =
            mesh.previousVertices.buffer != VK_NULL_HANDLE ? mesh.previousVertices.buffer : mesh.vertices.buffer;
        const std::array<VkBuffer, 2> buffers{mesh.vertices.buffer, previousBuffer};
        const std::array<VkDeviceSize, 2> offsets{0, 0};
        vkCmdBindVertexBuffers(cmd, 0, 2, buffers.data(), offsets.data());
        vkCmdBindIndexBuffer(cmd, mesh.indices.buffer, 0, VK_INDEX_TYPE_UINT32);
        const MaskPush push{fc.viewProj * mesh.model, fc.viewProjUnjittered * mesh.model, previous * mesh.model,
                            params};
        vkCmdPushConstants(cmd, layouts_.fsrMaskLayout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                           sizeof push, &push);
        const VkDescriptorSet set = textureSet(sub.texture);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.fsrMaskLayout, 0, 1, &set, 0, nullptr);
        const bool cull = options.cullBackFaces && !doubleSided(sub);
        vkCmdSetCullMode(cmd, cull ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE);
        setUnitScissor(fc, m);
        vkCmdDrawIndexed(cmd, sub.indexCount, 1, sub.firstIndex, 0, 0);
    };
    // Per-unit scissors as in the scene pass.
    pass_ = ScenePassState{};
    pass_.unitScissors = true;
    pass_.extent = fc.renderExtent;
    for (uint32_t m = 0; m < meshes_.size(); ++m) {
        GpuMesh const& mesh = meshes_[m];
        if (mesh.vertices.buffer == VK_NULL_HANDLE || outsideUnitView(fc, m)) continue;
        // 5. Object motion: meshes whose vertices changed this frame.
        const bool moved = mesh.updatedStamp == stamp && mesh.previousVertices.buffer != VK_NULL_HANDLE;
        for (size_t s = 0; s < mesh.subMeshes.size(); ++s) {
            scene::SubMesh const& sub = mesh.subMeshes[s];
            const bool water = fc.waterEnhanced && isWaterSubmesh(mesh, m, s, fc.inWaterVolume);
            const bool blended = blendMode(sub) != 0;
            if (moved && !water && (!blended || depthWriteWhenBlended(sub))) draw(m, s, 0, glm::vec4(0.0f));
            // 6. The reactive mask: water, and blended surfaces that write no depth.
            if (!reactive) continue;
            if (water) draw(m, s, 1, glm::vec4(0.0f, 0.6f, 0.0f, 0.0f));
            else if (blended && !depthWriteWhenBlended(sub))
                draw(m, s, 1, glm::vec4(float(sub.alphaTest) / 255.0f, 0.9f, 1.0f, 0.0f));
        }
    }
    const VkRect2D whole{{0, 0}, fc.renderExtent};
    vkCmdSetScissor(cmd, 0, 1, &whole);
}

void VkRenderer::recordPostPass(FrameContext& fc) {
    VkCommandBuffer cmd = fc.cmd;
    FrameOptions const& options = *fc.options;
    const VkExtent2D extent = fc.renderExtent;
    // With FSR the post pass writes the upscaler's colour input.
    const VkImage output = fc.fsr ? targets_.fsrColor.image : fc.swapImage;
    const VkImageView outputView = fc.fsr ? targets_.fsrColor.view : fc.swapView;

    // The screen filter samples a blurred chain of the scene colour.
    const bool blurred = fc.filterActive && targets_.sceneChain.image != VK_NULL_HANDLE;
    if (blurred) {
        blitMipChain(cmd, targets_.color.image, extent, targets_.sceneChain.image, targets_.halfExtent,
                     targets_.sceneChainLevels);
        targets_.sceneChainValid = true;
    }
    const std::array<VkImageMemoryBarrier2, 2> before{
        blurred ? colourBarrier(targets_.color.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_BLIT_BIT,
                                VK_ACCESS_2_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                VK_ACCESS_2_SHADER_SAMPLED_READ_BIT)
                : colourBarrier(targets_.color.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                VK_ACCESS_2_SHADER_SAMPLED_READ_BIT),
        colourBarrier(output, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                      VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, 0,
                      VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT)};
    imageBarriers(cmd, before.data(), static_cast<uint32_t>(before.size()));

    beginColour(cmd, outputView, extent, false);
    setFullView(cmd, extent, false);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.postPipeline);
    const PostPush push = postPush(options, fc.fsr);
    vkCmdPushConstants(cmd, layouts_.postLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof push, &push);
    const std::array<VkDescriptorSet, 3> sets{statics_.postSet, statics_.postWaterSets[fc.slot],
                                             statics_.shadowSets[fc.slot]};
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.postLayout, 0,
                            static_cast<uint32_t>(sets.size()), sets.data(), 0, nullptr);
    vkCmdDraw(cmd, 3, 1, 0, 0);

    // The filter's feedback reads this frame's output next frame. The
    // swapchain image must be a blit source for that; without it the next
    // frame gets no feedback image (weight 0).
    fc.keepFeedback = fc.keepFeedback && fc.filterActive && (fc.fsr || swapchain_.readable) &&
                      targets_.postChain.image != VK_NULL_HANDLE;
    if (fc.keepFeedback) {
        vkCmdEndRendering(cmd);
        blitMipChain(cmd, output, extent, targets_.postChain.image, targets_.halfExtent, targets_.sceneChainLevels);
        imageBarrier(cmd, colourBarrier(output, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_BLIT_BIT,
                                        VK_ACCESS_2_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                        VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT |
                                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT));
        beginColour(cmd, outputView, extent, true);
    }

    // Overlay: the 2D batch followed by the debug text, copied once into
    // the frame's mapped overlay buffer.
    uint32_t& count = overlayCount_[fc.slot];
    count = 0;
    if ((!options.overlayLines.empty() || !options.overlayVertices.empty()) && fc.frame->overlayMapped) {
        const Viewport display{static_cast<int>(fc.displayExtent.width), static_cast<int>(fc.displayExtent.height)};
        const std::vector<OverlayVertex> vertices =
            overlayTextVertices(display, options.overlayLines, options.overlayVertices);
        count = copyOverlayVertices(vertices, fc.frame->overlayMapped);
    }
    // Without FSR the overlay goes into the same rendering; with FSR the
    // dispatch draws it over the images it writes.
    if (count > 0 && !fc.fsr) drawOverlay(fc);
    vkCmdEndRendering(cmd);
}

void VkRenderer::drawOverlay(FrameContext& fc) {
    VkCommandBuffer cmd = fc.cmd;
    const uint32_t count = overlayCount_[fc.slot];
    if (count == 0 || fc.frame->overlayBuffer == VK_NULL_HANDLE) return;
    setFullView(cmd, fc.displayExtent, true);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.textPipeline);
    const std::array<float, 2> screen{static_cast<float>(fc.displayExtent.width),
                                      static_cast<float>(fc.displayExtent.height)};
    vkCmdPushConstants(cmd, layouts_.textLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof screen, screen.data());
    std::array<VkDescriptorSet, 4> sets{statics_.debugFontSet, statics_.whiteSet, statics_.whiteSet,
                                        statics_.whiteSet};
    for (size_t i = 0; i < uiPages_.size(); ++i)
        if (uiPages_[i].image.set != VK_NULL_HANDLE) sets[i + 1] = uiPages_[i].image.set;
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.textLayout, 0,
                            static_cast<uint32_t>(sets.size()), sets.data(), 0, nullptr);
    const VkDeviceSize offset = 0;
    vkCmdBindVertexBuffers(cmd, 0, 1, &fc.frame->overlayBuffer, &offset);
    vkCmdDraw(cmd, count, 1, 0, 0);
}

void VkRenderer::recordOverlay(FrameContext& fc, VkImageView target) {
    beginColour(fc.cmd, target, fc.displayExtent, true);
    drawOverlay(fc);
    vkCmdEndRendering(fc.cmd);
}

}  // namespace qz::render::vk
