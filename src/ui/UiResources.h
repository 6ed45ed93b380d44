#pragma once

// The front end's art: the UI atlas (every UI texture of the game packed into
// one RGBA8 image, UI image 0 of the overlay), the sprite rectangles by
// texture id and the game font.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

/// Width of the UI atlas in pixels.
inline constexpr int32_t kUiAtlasWidth = 2048;
/// Rows the UI atlas may have at most: the largest texture side the OpenGL
/// and Vulkan drivers take everywhere the game runs (llvmpipe and lavapipe
/// included). A taller atlas fails loading.
inline constexpr int32_t kUiAtlasMaxHeight = 16384;

/// The packed UI art.
struct UiAtlas {
    std::vector<uint8_t> pixels; ///< width x height x 4 bytes R, G, B, A, rows top first
    int32_t width = kUiAtlasWidth; ///< pixels; always kUiAtlasWidth
    int32_t height = 0;          ///< rows, 1 to kUiAtlasMaxHeight once loaded
    uint64_t version = 1;        ///< upload version handed to the renderer; never changes
};

/// Where one UI texture lies in the atlas.
struct SpriteRect {
    float u0 = 0.0f;    ///< left edge of the texture's first column, 0..1 of the atlas width
    float v0 = 0.0f;    ///< top edge of its first row, 0..1 of the atlas height
    float u1 = 0.0f;    ///< right edge of its last column
    float v1 = 0.0f;    ///< bottom edge of its last row
    int32_t width = 0;  ///< pixels, 1 to 2044
    int32_t height = 0; ///< pixels, at least 1
};

/// One glyph of the game font.
struct Glyph {
    uint8_t width = 0; ///< texels; also the advance before the font's extra advance
    uint16_t x = 0;    ///< left texel column of the glyph cell in its page texture
    uint16_t y = 0;    ///< top texel row of the glyph cell in its page texture
    uint8_t page = 0;  ///< 1 for the button glyphs U+1800..U+18FF (page 1 texture), else 0
};

/// First and last code point of the button glyphs, which live on page 1.
inline constexpr char32_t kButtonGlyphFirst = 0x1800;
inline constexpr char32_t kButtonGlyphLast = 0x18FF;
/// The font's substitute for a code point it lacks.
inline constexpr char32_t kSubstituteGlyph = 0x18AF;

/// The game font: two page textures (letters, button glyphs) of equal cell
/// height and the glyphs by code point.
struct GameFont {
    uint32_t page0Texture = 0; ///< UI sprite id of page 0
    uint32_t page1Texture = 0; ///< UI sprite id of page 1 (button glyphs)
    int32_t cellHeight = 0;    ///< texels, every glyph cell
    int32_t extraAdvance = 0;  ///< texels added to every glyph's advance (signed)
    float scaleX = 0.0f;       ///< canvas units per texel, horizontally
    float scaleY = 0.0f;       ///< canvas units per texel, vertically
    std::unordered_map<uint32_t, Glyph> glyphs; ///< by code point

    /// The glyph that draws `code`: U+00A0 is looked up as U+0020; a code
    /// without a glyph gets the glyph of U+18AF; null when that is missing
    /// too.
    const Glyph* glyph(char32_t code) const;
};

/// Everything the overlay draws from, loaded once at start-up. Invariants
/// after loadUiResources: both font page textures are in `sprites`, every
/// sprite rectangle lies inside the atlas, the atlas is 2048 pixels wide and
/// at most kUiAtlasMaxHeight rows high.
struct UiResources {
    UiAtlas atlas;
    std::unordered_map<uint32_t, SpriteRect> sprites; ///< by texture section id
    GameFont font;

    /// The rectangle of sprite `id`, or null.
    const SpriteRect* sprite(unsigned id) const;
};

/// Loads the font and every UI texture of "pc-w\generalbank.drm", textures
/// 680..706 of "pc-w\g_pda.drm" and texture 649 of "pc-w\g_binoculars.drm"
/// (either of the last two may be absent) and packs the textures into the
/// atlas. Empty on failure, with the reason in `*error` when `error` is set:
/// "pc-w\generalbank.drm not in bigfile", "font DTP section not found",
/// "font DTP too short", "font glyph table not relocated", "font glyph table
/// truncated", "UI atlas needs <n> rows, more than 16384" or "font textures
/// missing from generalbank.drm". A texture that does not decode, has no
/// pixels, is 0 pixels wide or high or wider than 2044 pixels is left out
/// (its sprite is absent). vrx::FormatError of the archives and of section
/// files passes through.
std::optional<UiResources> loadUiResources(const vrx::BigfileSet& archives, std::string* error);

} // namespace qz::app
