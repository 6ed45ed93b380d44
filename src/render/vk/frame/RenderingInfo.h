#pragma once
// The attachment and rendering descriptions of dynamic rendering that the
// passes share: a colour or depth attachment in its attachment layout, an
// optional multisample resolve, and a rendering over a whole extent.
#include <vulkan/vulkan.h>

namespace qz::render::vk {

/// A colour attachment of `view` in VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
/// `clear` is used when `load` is VK_ATTACHMENT_LOAD_OP_CLEAR.
inline VkRenderingAttachmentInfo colorAttachment(VkImageView view, VkAttachmentLoadOp load, VkAttachmentStoreOp store,
                                                 VkClearColorValue clear = {}) {
    VkRenderingAttachmentInfo a{};
    a.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    a.imageView = view;
    a.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    a.loadOp = load;
    a.storeOp = store;
    a.clearValue.color = clear;
    return a;
}

/// A depth attachment of `view` in VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
/// `clearDepth` is used when `load` is VK_ATTACHMENT_LOAD_OP_CLEAR.
inline VkRenderingAttachmentInfo depthAttachment(VkImageView view, VkAttachmentLoadOp load, VkAttachmentStoreOp store,
                                                 float clearDepth = 1.0f) {
    VkRenderingAttachmentInfo a{};
    a.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    a.imageView = view;
    a.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    a.loadOp = load;
    a.storeOp = store;
    a.clearValue.depthStencil = {clearDepth, 0};
    return a;
}

/// Makes `a` resolve with `mode` into `target`, which is in the same layout
/// as the attachment itself at the end of the rendering.
inline void resolveInto(VkRenderingAttachmentInfo& a, VkResolveModeFlagBits mode, VkImageView target) {
    a.resolveMode = mode;
    a.resolveImageView = target;
    a.resolveImageLayout = a.imageLayout;
}

/// A rendering over the whole of `extent`, one layer, with at most one
/// colour attachment and at most one depth attachment (null = none). The
/// attachments must outlive the vkCmdBeginRendering that uses the result.
inline VkRenderingInfo renderingInfo(VkExtent2D extent, VkRenderingAttachmentInfo const* color,
                                     VkRenderingAttachmentInfo const* depth) {
    VkRenderingInfo ri{};
    ri.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    ri.renderArea = VkRect2D{{0, 0}, extent};
    ri.layerCount = 1;
    ri.colorAttachmentCount = color != nullptr ? 1u : 0u;
    ri.pColorAttachments = color;
    ri.pDepthAttachment = depth;
    return ri;
}

}  // namespace qz::render::vk
