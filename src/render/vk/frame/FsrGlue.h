#pragma once
// What the frame hands the FidelityFX API: an image described as one of the
// API's resources, and the text of a failed call.
#include "render/vk/resources/FfxApi.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::render::vk {

/// An image as a dispatch describes it; `image` may be null.
struct FsrImage {
    VkImage image = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    uint32_t width = 0;              ///< pixels
    uint32_t height = 0;
    VkImageUsageFlags usage = 0;     ///< the image's Vulkan usage
};

/// The API's resource for `image` in resource state `state`: all zero for a
/// null image; else the image, a 2D texture of the API's surface format for
/// the format, the size, depth 1, one mip, no flags, and the usage: depth
/// target (4) for D16, X8_D24 and D32, depth + stencil target (36) for the
/// three combined formats, stencil target (32, surface format 7) for S8,
/// read-only (0) otherwise; plus unordered access (2) with storage usage.
ffx::Resource fsrResource(FsrImage const& image, uint32_t state);

/// `what` + " failed (ffx-api " + `code` in decimal + ")".
std::string fsrError(std::string_view what, uint32_t code);

}  // namespace qz::render::vk
