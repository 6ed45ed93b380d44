#include "ui/AtlasPacking.h"

#include <algorithm>
#include <cstring>

namespace qz::app {
namespace {

constexpr uint32_t kBorder = 2; ///< pixels of repeated edge around every texture

/// Top-left pixel of a texture inside the atlas (its cell starts 2 pixels
/// up and left of it).
struct Origin {
    uint32_t x = 0;
    uint32_t y = 0;
};

/// Shelf layout of `textures` (already sorted): one origin per texture, and
/// the atlas height in `height` (64 bits: a long list of tall textures must
/// not wrap).
std::vector<Origin> placeOnShelves(const std::vector<scene::DecodedTexture>& textures, uint64_t& height) {
    std::vector<Origin> origins;
    origins.reserve(textures.size());
    uint64_t x = 0, shelfTop = 0, shelfHeight = 0;
    for (const scene::DecodedTexture& t : textures) {
        const uint64_t cellWidth = uint64_t(t.width) + 2 * kBorder;
        if (x + cellWidth > uint64_t(kUiAtlasWidth)) {
            shelfTop += shelfHeight;
            shelfHeight = 0;
            x = 0;
        }
        // Origins are only used once the height is known to fit 32 bits.
        origins.push_back({uint32_t(x + kBorder), uint32_t(std::min<uint64_t>(shelfTop + kBorder, UINT32_MAX))});
        shelfHeight = std::max(shelfHeight, uint64_t(t.height) + 2 * kBorder);
        x += cellWidth;
    }
    height = shelfTop + shelfHeight;
    return origins;
}

/// Copies `t` into its cell: every cell pixel (origin + (k, j)) for k in
/// -2..width+1 and j in -2..height+1 takes the texture pixel at the clamped
/// position.
void copyWithBorder(UiAtlas& atlas, const scene::DecodedTexture& t, Origin at) {
    const size_t rowBytes = size_t(t.width) * 4;
    const uint8_t* first = t.rgba.data();
    for (int64_t j = -int64_t(kBorder); j < int64_t(t.height) + int64_t(kBorder); ++j) {
        const int64_t sourceRow = std::clamp<int64_t>(j, 0, int64_t(t.height) - 1);
        const uint8_t* source = first + size_t(sourceRow) * rowBytes;
        uint8_t* row = atlas.pixels.data() + (size_t(int64_t(at.y) + j) * size_t(kUiAtlasWidth) + at.x) * 4;
        for (uint32_t b = 1; b <= kBorder; ++b) std::memcpy(row - 4 * b, source, 4);
        std::memcpy(row, source, rowBytes);
        for (uint32_t b = 0; b < kBorder; ++b) std::memcpy(row + rowBytes + 4 * b, source + rowBytes - 4, 4);
    }
}

} // namespace

bool packable(const scene::DecodedTexture& texture) {
    return texture.width >= 1 && texture.width <= kMaxUiTextureWidth && texture.height >= 1 &&
           texture.rgba.size() == uint64_t(texture.width) * texture.height * 4;
}

std::optional<PackedAtlas> packUiAtlas(std::vector<scene::DecodedTexture> textures, std::string* error) {
    std::erase_if(textures, [](const scene::DecodedTexture& t) { return !packable(t); });
    std::stable_sort(textures.begin(), textures.end(),
                     [](const scene::DecodedTexture& a, const scene::DecodedTexture& b) { return a.height > b.height; });

    uint64_t height = 0;
    const std::vector<Origin> origins = placeOnShelves(textures, height);
    if (height > uint64_t(kUiAtlasMaxHeight)) {
        if (error)
            *error = "UI atlas needs " + std::to_string(height) + " rows, more than " +
                     std::to_string(kUiAtlasMaxHeight);
        return std::nullopt;
    }

    PackedAtlas packed;
    UiAtlas& atlas = packed.atlas;
    atlas.height = int32_t(height);
    atlas.pixels.assign(size_t(kUiAtlasWidth) * size_t(height) * 4, 0);
    const float atlasWidth = float(kUiAtlasWidth);
    const float atlasHeight = float(height);
    for (size_t i = 0; i < textures.size(); ++i) {
        const scene::DecodedTexture& t = textures[i];
        const Origin at = origins[i];
        copyWithBorder(atlas, t, at);
        packed.sprites[t.id] = SpriteRect{float(at.x) / atlasWidth,           float(at.y) / atlasHeight,
                                          float(at.x + t.width) / atlasWidth, float(at.y + t.height) / atlasHeight,
                                          int32_t(t.width),                   int32_t(t.height)};
    }
    return packed;
}

} // namespace qz::app
