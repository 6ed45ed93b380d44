#include "render/vk/frame/FsrGlue.h"

namespace qz::render::vk {

ffx::Resource fsrResource(FsrImage const& image, uint32_t state) {
    ffx::Resource r;
    if (image.image == VK_NULL_HANDLE) return r;
    r.resource = image.image;
    ffx::ResourceDescription& d = r.description;
    d.type = ffx::kResourceTexture2D;
    d.format = ffx::surfaceFormat(image.format);
    d.width = image.width;
    d.height = image.height;
    d.depth = 1;
    d.mipCount = 1;
    d.flags = 0;
    switch (image.format) {
    case VK_FORMAT_D16_UNORM:
    case VK_FORMAT_X8_D24_UNORM_PACK32:
    case VK_FORMAT_D32_SFLOAT: d.usage = ffx::kUsageDepthTarget; break;
    case VK_FORMAT_D16_UNORM_S8_UINT:
    case VK_FORMAT_D24_UNORM_S8_UINT:
    case VK_FORMAT_D32_SFLOAT_S8_UINT: d.usage = ffx::kUsageDepthTarget | ffx::kUsageStencilTarget; break;
    case VK_FORMAT_S8_UINT:
        d.usage = ffx::kUsageStencilTarget;
        d.format = ffx::kFormatR8Uint;
        break;
    default: d.usage = ffx::kUsageReadOnly; break;
    }
    if ((image.usage & VK_IMAGE_USAGE_STORAGE_BIT) != 0) d.usage |= ffx::kUsageUav;
    r.state = state;
    return r;
}

std::string fsrError(std::string_view what, uint32_t code) {
    return std::string(what) + " failed (ffx-api " + std::to_string(code) + ")";
}

}  // namespace qz::render::vk
