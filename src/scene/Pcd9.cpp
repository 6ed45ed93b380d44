#include "scene/Pcd9.h"

#include <algorithm>
#include <cstring>

namespace qz::scene {
namespace {

constexpr uint32_t kMagic = 0x39444350;  // "PCD9"
constexpr size_t kHeaderBytes = 24;
constexpr uint32_t kA8R8G8B8 = 21;       // bytes B, G, R, A in memory
constexpr uint32_t kFourCcDxt1 = 0x31545844; // "DXT1"
constexpr uint32_t kFourCcDxt3 = 0x33545844; // "DXT3"
constexpr uint32_t kFourCcDxt5 = 0x35545844; // "DXT5"
constexpr uint16_t kCubeFlag = 0x8000;
constexpr uint64_t kCubeFaces = 6;

/// Texture::format for a stored format word; 0 for an unknown one.
uint8_t formatCode(uint32_t stored) {
    switch (stored) {
    case kA8R8G8B8: return texture_format::kBgra8;
    case kFourCcDxt1: return texture_format::kDxt1;
    case kFourCcDxt3: return texture_format::kDxt3;
    case kFourCcDxt5: return texture_format::kDxt5;
    default: return 0;
    }
}

std::optional<Texture> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

/// The header fields the parse uses, read from a section of at least 24 bytes.
struct Header {
    uint32_t format;
    uint32_t dataSize; ///< pixel bytes after the header
    uint32_t palette;
    uint16_t width;
    uint16_t height;
    unsigned levelCount; ///< 1 to 256
    bool cube;
};

Header readHeader(const uint8_t* p) {
    return Header{vrx::loadU32(p + 4), vrx::loadU32(p + 8), vrx::loadU32(p + 12),
                  vrx::loadU16(p + 16), vrx::loadU16(p + 18), unsigned(p[21]) + 1,
                  (vrx::loadU16(p + 22) & kCubeFlag) != 0};
}

/// The level records with their dimensions (empty data) and the byte size of
/// one face's whole chain.
uint64_t makeLevels(Texture& texture, const Header& header) {
    uint32_t width = header.width;
    uint32_t height = header.height;
    uint64_t chain = 0;
    texture.levels.resize(header.levelCount);
    for (TextureLevel& level : texture.levels) {
        level.width = width;
        level.height = height;
        chain += faceBytes(texture.format, width, height);
        width = std::max<uint32_t>(width / 2, 1);
        height = std::max<uint32_t>(height / 2, 1);
    }
    return chain;
}

/// Copies the pixel data (face after face, mip 0 first within a face) into
/// the levels; the caller has checked that faces x chain bytes follow `pixels`.
void distribute(Texture& texture, const uint8_t* pixels, uint64_t faces) {
    std::vector<uint64_t> sizes;
    sizes.reserve(texture.levels.size());
    for (TextureLevel& level : texture.levels) {
        sizes.push_back(faceBytes(texture.format, level.width, level.height));
        level.data.resize(sizes.back() * faces);
    }
    const uint8_t* from = pixels;
    for (uint64_t face = 0; face < faces; ++face) {
        for (size_t l = 0; l < texture.levels.size(); ++l) {
            if (sizes[l] == 0) continue;
            std::memcpy(texture.levels[l].data.data() + face * sizes[l], from, sizes[l]);
            from += sizes[l];
        }
    }
}

} // namespace

std::optional<Texture> parsePcd9(const vrx::Drm::Section& section, std::string* error) {
    const vrx::ByteView bytes = section.data;
    if (bytes.size < kHeaderBytes || vrx::loadU32(bytes.data) != kMagic) return fail(error, "not a PCD9 texture");
    const Header header = readHeader(bytes.data);
    Texture texture;
    texture.id = section.id;
    texture.format = formatCode(header.format);
    if (texture.format == 0) return fail(error, "unknown PCD9 format " + std::to_string(header.format));
    if (header.palette != 0) return fail(error, "palettised texture");
    if (header.dataSize > bytes.size - kHeaderBytes) return fail(error, "pixel data exceeds section");

    const uint64_t chain = makeLevels(texture, header);
    const uint64_t faces = header.cube ? kCubeFaces : 1;
    // The chain of one face is below 2^44 bytes (256 levels of at most
    // 65535 x 65535 x 4), so six of them cannot overflow.
    if (header.dataSize != faces * chain) return fail(error, "mip chain does not match dataSize");

    distribute(texture, bytes.data + kHeaderBytes, faces);
    texture.cube = header.cube;
    return texture;
}

} // namespace qz::scene
