#pragma once

// The frame's 2D overlay: every quad the front end draws over the 3D frame
// (HUD, menus, PDA pages, loading screens, subtitles), in drawing order.

#include "render/RenderCommon.h"
#include "ui/ButtonLabels.h"
#include "ui/FooterHint.h"
#include "ui/UiResources.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::formats {
struct LocalText;
}

namespace qz::app {

/// The renderer's overlay vertex (20 bytes: x, y in window pixels from the
/// top left, u, v, colour with red in bits 0-7 and alpha in bits 24-31).
/// u < 0 is a solid quad; u + 2 * page + 2 samples UI image `page` (0 the UI
/// atlas, 1 and 2 pictures main supplies).
using OverlayVertex = render::OverlayVertex;

/// Width and height of the virtual canvas that front-end layouts use. With
/// s = height / 480 and ox = (width - 640 s) / 2, canvas point (x, y) is
/// window pixel (ox + x s, y s): the canvas spans the window's height and is
/// centred horizontally (overhanging both sides on windows narrower than
/// 4:3). Nothing is clipped.
inline constexpr float kCanvasWidth = 640.0f;
inline constexpr float kCanvasHeight = 480.0f;

/// Made anew every frame at the window's pixel size, filled by the screens,
/// handed to the renderer and dropped. Every operation appends whole quads
/// (six vertices: top-left, top-right, bottom-right, top-left, bottom-right,
/// bottom-left) and removes nothing. Without `resources` every sprite and
/// text operation appends nothing and measures 0.
struct OverlayBatch {
    int32_t width = 0;                      ///< window width, pixels
    int32_t height = 0;                     ///< window height, pixels
    const UiResources* resources = nullptr; ///< atlas, sprites and font; may be null
    const ButtonLabels* labels = nullptr;   ///< labels of the button markup; null leaves button glyphs
    std::vector<OverlayVertex> vertices;    ///< the frame's vertices, later quads over earlier ones

    // --- Pixel quads --------------------------------------------------------

    /// Solid quad from (x, y) to (x + w, y + h), u = v = -1.
    void fillRect(uint32_t colour, float x, float y, float w, float h);
    /// Solid quad between the corners, `leftColour` at x0 and `rightColour`
    /// at x1 (a horizontal fade).
    void gradientRect(uint32_t leftColour, uint32_t rightColour, float x0, float y0, float x1, float y1);
    /// Quad from (x, y) to (x + w, y + h) sampling UI image `page` from
    /// (u0, v0) to (u1, v1); 2 * page + 2 is added to u0 and u1.
    void image(unsigned page, uint32_t colour, float x, float y, float w, float h, float u0, float v0, float u1,
               float v1);
    /// `image` on page 0, the UI atlas.
    void atlasImage(uint32_t colour, float x, float y, float w, float h, float u0, float v0, float u1, float v1);

    // --- Canvas quads -------------------------------------------------------

    /// Canvas scale s = height / 480: window pixels per canvas unit.
    float canvasScale() const;
    /// Canvas origin ox = (width - 640 s) / 2 in window pixels.
    float canvasLeft() const;

    /// `fillRect` of the canvas rectangle (x, y, w, h).
    void canvasRect(uint32_t colour, float x, float y, float w, float h);
    /// Sprite `id` stretched to w x h canvas units centred on (cx, cy);
    /// nothing when the sprite is absent.
    void canvasSprite(unsigned id, uint32_t colour, float cx, float cy, float w, float h);
    /// `canvasSprite` in opaque white with u0/u1 exchanged for `mirrorX`
    /// and v0/v1 for `mirrorY`.
    void canvasSpriteMirrored(unsigned id, bool mirrorX, bool mirrorY, float cx, float cy, float w, float h);
    /// Sprite `id` at its own pixel size times `scale` and s, anchored at
    /// window pixel (px, py) moved by the canvas offset (dx, dy): its centre
    /// there when `centred`, else its top-left corner.
    void spriteAt(unsigned id, uint32_t colour, bool centred, float px, float py, float dx, float dy, float scale);
    /// `spriteAt` of a sprite already looked up (findSprite).
    void placeSprite(const SpriteRect& sprite, uint32_t colour, bool centred, float px, float py, float dx, float dy,
                     float scale);
    /// The rectangle of sprite `id`; null without `resources` or when it is absent.
    const SpriteRect* findSprite(unsigned id) const;
    /// A horizontal band over canvas rows y..y + h centred on canvas x 320:
    /// solid within solidHalf of the centre, fading to alpha 0 at fadeHalf.
    void canvasBand(uint32_t colour, float y, float h, float solidHalf, float fadeHalf);
    /// The menus' list panel from canvas y 110 down to `bottom`, with its
    /// top and bottom rules (sprite 105) when the sprite exists.
    void listPanel(float bottom);
    /// The fixed frame of a dialog screen.
    void dialogPanel();

    // --- Text (OverlayText.cpp) ---------------------------------------------
    // Text is UTF-8 at canvas positions: (x, y) is the top-left corner of the
    // first glyph cell, widths are canvas units. With `labels` set, button
    // code points are first replaced by their labels (TextMarkup.h). ESC
    // toggles the highlight colour (colour & 0xFF000000 | 0x00F7D163); button
    // glyphs U+1800..U+18AF other than U+1820 and U+1821 are drawn white at
    // the caller's alpha.

    /// The width `drawText` would return.
    float measureText(std::string_view text, float scale, float spacing = 0.0f) const;
    /// Draws `text` and returns its width: each glyph advances the pen by
    /// (width + extraAdvance) * scaleX * scale - 1 + spacing.
    float drawText(std::string_view text, uint32_t colour, float x, float y, float scale, float spacing = 0.0f);
    /// `text` centred on window pixel column px, its top at pixel row py.
    float drawTextAtPixel(std::string_view text, uint32_t colour, float px, float py, float scale);
    /// White text at scale 0.625 centred on canvas x `cx` on the menus'
    /// footer line (canvas y 434.1).
    void footerLabel(std::string_view text, float cx);
    /// The two subtitle lines centred at canvas y 352 and 374, scale 0.6,
    /// each over a shadow; an empty line draws nothing.
    void drawSubtitles(std::string_view line1, std::string_view line2);
    /// Word wrap by width: lines of the unmarked text whose measured width
    /// stays within `maxWidth`; newlines and backslash + "n" break lines; a
    /// word wider than `maxWidth` stands alone.
    std::vector<std::string> wrapText(std::string_view text, float maxWidth, float scale, float spacing = 0.0f) const;

    // --- Menu parts (OverlayMenu.cpp) --------------------------------------

    /// The menus' footer: two rules (sprite 105 tinted 0xFF8C692B, 686.08 x
    /// 1.8 canvas units centred on x 320 with their top edges at y 431.1 and
    /// 449.6), then each hint's label centred on its x at y 434.1, scale
    /// 0.625. `count` may be 0 (the rules only).
    void footerHints(const formats::LocalText& text, const FooterHint* hints, size_t count);

private:
    /// Appends one quad with its corners' colours and texture coordinates.
    void appendQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                    uint32_t leftColour, uint32_t rightColour);
};

/// A solid line segment from `a` to `b`, `width` wide (window pixels), as
/// two triangles: with n the normal of half the width, (a - n, b + n, b - n)
/// and (a - n, b + n, a + n). A zero-length segment counts 0.001 long.
void appendLine(OverlayBatch& batch, uint32_t colour, std::array<float, 2> a, std::array<float, 2> b, float width);

/// One solid triangle at window pixels.
void appendTriangle(OverlayBatch& batch, uint32_t colour, std::array<float, 2> p0, std::array<float, 2> p1,
                    std::array<float, 2> p2);

} // namespace qz::app
