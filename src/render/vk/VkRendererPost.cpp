// After the scene rendering of a frame: the screen filter's blurred mip
// chain, the post pass into the swapchain image, the feedback chain for the
// next frame, and the 2D overlay (menus, HUD, debug text, UI images).
#include "render/DebugText.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/frame/PostPass.h"

#include <array>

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
    // The mask pass feeds the FSR upscaler, whose context this build never
    // makes: nothing to record (timestamp 9 is still the frame's business).
    (void)fc;
}

void VkRenderer::recordPostPass(FrameContext& fc) {
    VkCommandBuffer cmd = fc.cmd;
    FrameOptions const& options = *fc.options;
    const VkExtent2D extent = fc.renderExtent;
    const VkImage output = fc.swapImage;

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

    beginColour(cmd, fc.swapView, extent, false);
    setFullView(cmd, extent, false);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.postPipeline);
    const PostPush push = postPush(options, fsrUpscale());
    vkCmdPushConstants(cmd, layouts_.postLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof push, &push);
    const std::array<VkDescriptorSet, 3> sets{statics_.postSet, statics_.postWaterSets[fc.slot],
                                             statics_.shadowSets[fc.slot]};
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.postLayout, 0,
                            static_cast<uint32_t>(sets.size()), sets.data(), 0, nullptr);
    vkCmdDraw(cmd, 3, 1, 0, 0);

    // The filter's feedback reads this frame's output next frame. The
    // swapchain image must be a blit source for that; without it the next
    // frame gets no feedback image (weight 0).
    fc.keepFeedback = fc.keepFeedback && fc.filterActive && swapchain_.readable &&
                      targets_.postChain.image != VK_NULL_HANDLE;
    if (fc.keepFeedback) {
        vkCmdEndRendering(cmd);
        blitMipChain(cmd, output, extent, targets_.postChain.image, targets_.halfExtent, targets_.sceneChainLevels);
        imageBarrier(cmd, colourBarrier(output, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_BLIT_BIT,
                                        VK_ACCESS_2_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                        VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT |
                                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT));
        beginColour(cmd, fc.swapView, extent, true);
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
    // Without FSR the overlay goes into the same rendering.
    if (count > 0) drawOverlay(fc);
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
