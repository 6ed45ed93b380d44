#include "support/scene/Pcd9.h"

#include "support/archive/Bytes.h"

#include <algorithm>
#include <stdexcept>

namespace qz::testkit {
namespace {

uint64_t levelBytes(uint32_t format, uint64_t width, uint64_t height) {
    const uint64_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format) {
    case pcd9::kA8R8G8B8: return width * height * 4;
    case pcd9::kDxt1: return blocks * 8;
    case pcd9::kDxt3:
    case pcd9::kDxt5: return blocks * 16;
    default: throw std::invalid_argument("pcd9Levels: no level size for this format");
    }
}

unsigned faceCount(const Pcd9Texture& texture) { return texture.cube ? 6 : 1; }

} // namespace

std::vector<Pcd9Level> pcd9Levels(uint32_t format, uint32_t width, uint32_t height, unsigned count) {
    std::vector<Pcd9Level> levels;
    for (unsigned l = 0; l < count; ++l) {
        levels.push_back({width, height, levelBytes(format, width, height)});
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    return levels;
}

std::vector<uint8_t> pcd9PatternPixels(const Pcd9Texture& texture, uint8_t seed) {
    uint64_t chain = 0;
    for (const Pcd9Level& level : pcd9Levels(texture.format, texture.width, texture.height, texture.levelCount))
        chain += level.bytes;
    std::vector<uint8_t> pixels(chain * faceCount(texture));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + i / 251 + seed);
    return pixels;
}

std::vector<uint8_t> pcd9Slice(const Pcd9Texture& texture, unsigned face, unsigned level) {
    const auto levels = pcd9Levels(texture.format, texture.width, texture.height, texture.levelCount);
    uint64_t chain = 0;
    for (const Pcd9Level& l : levels) chain += l.bytes;
    uint64_t offset = face * chain;
    for (unsigned l = 0; l < level; ++l) offset += levels[l].bytes;
    if (offset + levels.at(level).bytes > texture.pixels.size())
        throw std::out_of_range("pcd9Slice: pixels too short");
    const auto first = texture.pixels.begin() + ptrdiff_t(offset);
    return {first, first + ptrdiff_t(levels[level].bytes)};
}

std::vector<uint8_t> writePcd9(const Pcd9Texture& texture) {
    if (texture.levelCount < 1 || texture.levelCount > 256)
        throw std::invalid_argument("writePcd9: level count must be 1 to 256");
    Bytes out;
    out.u32(texture.magic)
        .u32(texture.format)
        .u32(texture.dataSize.value_or(uint32_t(texture.pixels.size())))
        .u32(texture.palette)
        .u16(texture.width)
        .u16(texture.height)
        .u8(texture.byte20)
        .u8(uint8_t(texture.levelCount - 1))
        .u16(uint16_t((texture.cube ? pcd9::kCubeFlag : 0) | (texture.otherFlags & ~pcd9::kCubeFlag)))
        .raw(texture.pixels)
        .raw(texture.trailer);
    return std::move(out).data();
}

DrmSection textureSection(uint32_t id, std::vector<uint8_t> data) {
    DrmSection section;
    section.type = pcd9::kTextureSection;
    section.id = id;
    section.data = std::move(data);
    return section;
}

} // namespace qz::testkit
