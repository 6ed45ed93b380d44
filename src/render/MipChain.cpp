#include "render/MipChain.h"

#include "scene/model/Texture.h"

#include <algorithm>

namespace qz::render {

uint32_t usableMipCount(const scene::Texture& texture, std::string& message) {
    const auto& levels = texture.levels;
    if (levels.empty() || levels[0].width == 0 || levels[0].height == 0) {
        message = "no mip 0";
        return 0;
    }
    const uint32_t W = levels[0].width, H = levels[0].height;
    const uint64_t faces = texture.cube ? 6 : 1;
    uint32_t count = 0;
    for (const scene::TextureLevel& level : levels) {
        const uint32_t w = count < 32 ? std::max(1u, W >> count) : 1u;
        const uint32_t h = count < 32 ? std::max(1u, H >> count) : 1u;
        if (level.width != w || level.height != h) break;
        if (level.data.size() != scene::faceBytes(texture.format, w, h) * faces) break;
        ++count;
    }
    if (count == 0) {
        message = "mip 0 size does not match its dimensions";
    } else if (count < levels.size()) {
        message = "using " + std::to_string(count) + " of " + std::to_string(levels.size()) +
                  " mips (bad chain)";
    }
    return count;
}

} // namespace qz::render
