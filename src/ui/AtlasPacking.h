#pragma once

// Shelf packing of the decoded UI textures into the UI atlas.

#include "scene/TextureDecode.h"
#include "ui/UiResources.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qz::app {

/// Widest texture a shelf takes: its cell (texture plus a 2-pixel border on
/// each side) must fit the atlas width.
inline constexpr uint32_t kMaxUiTextureWidth = kUiAtlasWidth - 4;

/// The atlas and sprite rectangles made from a texture list.
struct PackedAtlas {
    UiAtlas atlas;
    std::unordered_map<uint32_t, SpriteRect> sprites; ///< by texture id
};

/// True when `texture` can go into the atlas: 1 to kMaxUiTextureWidth
/// pixels wide, at least 1 high, and width x height x 4 bytes of pixels.
bool packable(const scene::DecodedTexture& texture);

/// Packs `textures` (in decode order) into one atlas 2048 pixels wide:
/// textures that are not packable are dropped; the rest are stable-sorted by
/// height, tallest first, and laid out left to right on shelves, each in a
/// cell of (width + 4) x (height + 4) pixels whose 2-pixel border repeats the
/// texture's edge pixels; the rest of the atlas is transparent black. A later
/// texture with an id already packed takes over the id's rectangle. Empty,
/// with "UI atlas needs <n> rows, more than 16384" in `*error`, when the
/// shelves are taller than kUiAtlasMaxHeight; nothing is allocated then. No
/// texture at all gives an atlas of height 0.
std::optional<PackedAtlas> packUiAtlas(std::vector<scene::DecodedTexture> textures, std::string* error);

} // namespace qz::app
