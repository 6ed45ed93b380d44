#pragma once

// Fixtures of the front end's art: RGBA texture sections, the sample font
// with its two page textures, the HUD and loading-screen sprites, and the
// sample install's UI files and texts.

#include "support/archive/Drm.h"
#include "support/ui/UiFont.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

struct SampleInstall;

/// A texture section (stored A8R8G8B8, one level) of `width` x `height`
/// pixels given as R, G, B, A bytes, rows top first.
DrmSection rgbaTextureSection(uint32_t id, uint16_t width, uint16_t height, const std::vector<uint8_t>& rgba);

/// `width` x `height` pixels of one colour (R, G, B, A), rows top first.
std::vector<uint8_t> solidRgba(uint32_t width, uint32_t height, std::array<uint8_t, 4> colour);

/// The sample font and its art.
namespace ui_sample {
inline constexpr uint32_t kFontPage0 = 10;   ///< texture id of page 0 (text)
inline constexpr uint32_t kFontPage1 = 14;   ///< texture id of page 1 (button glyphs)
inline constexpr uint32_t kPixelSize = 24;   ///< texels per em of the typeface
inline constexpr int32_t kCellHeight = 30;   ///< texels
inline constexpr uint16_t kPage0Width = 512; ///< page 0's cells fill rows of this many texels
inline constexpr uint16_t kCellGap = 2;      ///< empty texels between cells (and under each row)
inline constexpr uint8_t kButtonWidth = 26;  ///< texels of every button glyph
inline constexpr uint16_t kPage1Width = 8 * (kButtonWidth + kCellGap); ///< 8 cells a row
inline constexpr uint16_t kPage1Height = 4 * (kCellHeight + kCellGap); ///< 4 rows of cells
inline constexpr float kScale = 0.7f;        ///< canvas units per texel, both directions (an em of 16.8)
/// Texels added to every advance: at the menus' scale 0.625 they make up
/// for the layout's one canvas unit taken off every glyph.
inline constexpr int16_t kExtraAdvance = 2;
/// The loading pictures' size.
inline constexpr uint32_t kPictureWidth = 32;
inline constexpr uint32_t kPictureHeight = 18;
/// Rows of the PDA backdrops "pda_bg_960" and "pda_bg_1280" (as wide as named).
inline constexpr uint32_t kPdaBackdropHeight = 720;
} // namespace ui_sample

/// The code points of the sample font's text glyphs, in table order:
/// printable ASCII (32..126), then Latin-1's letters and signs (161..255).
std::vector<uint32_t> sampleTextCodes();
/// The button glyph codes of the sample font, in table order (page 1 cells
/// left to right, top to bottom): U+1800..U+1817, U+1826..U+182C, U+18AF.
std::vector<uint32_t> sampleButtonCodes();

/// The sample font: its record and its two page textures' pixels (R, G, B,
/// A, rows top first; white, the alpha the glyph's coverage).
struct SampleFontArt {
    /// The text glyphs (sampleTextCodes, rasterised from the sample
    /// typeface) in cells of their advance's width, row after row on page
    /// 0, kCellGap texels apart; then the button glyphs on page 1 at (i mod
    /// 8) x (kButtonWidth + kCellGap), (i / 8) x (kCellHeight + kCellGap)
    /// for code i of sampleButtonCodes: discs with their number cut out,
    /// U+18AF (the substitute) a box around a question mark.
    FontRecord record;
    uint16_t page0Height = 0; ///< texels (page 0 is kPage0Width wide)
    std::vector<uint8_t> page0;
    std::vector<uint8_t> page1; ///< kPage1Width x kPage1Height
};
/// Rasterises the sample font from sampleTypefacePath(). Throws
/// std::runtime_error when the typeface cannot be read.
SampleFontArt sampleFontArt();
/// The record of sampleFontArt().
FontRecord sampleFont();

/// The sample's HUD and loading-screen sprites: ids 5, 65, 69 to 72, 74 to
/// 78, 81 to 102 and 105, each of its own size and a colour of its own.
std::vector<DrmSection> sampleHudSprites();
/// The colour (R, G, B, A) of sample sprite `id`.
std::array<uint8_t, 4> sampleSpriteColour(uint32_t id);

/// Adds the font record, its two page textures and the HUD sprites to the
/// general bank's sections.
void addUiArt(DrmFile& generalBank);
/// Adds "pc-w\g_pda.drm" (textures 679..690, 693, 694, 698, 699 and
/// 702..707), "pc-w\g_binoculars.drm" (textures 648 and 649), the eight
/// loading pictures "pc-w\image\loading_bg_*.raw" and the PDA backdrops
/// "pc-w\image\pda_bg_960.raw" and "pda_bg_1280.raw" to the base archive.
void addUiFiles(SampleInstall& install);
/// Sets the loading screens' texts: LocalText 51 to 58 (titles) and 59 to 66
/// (descriptions), growing `strings` with empty entries as needed.
void addUiText(std::vector<std::optional<std::string>>& strings);

} // namespace qz::testkit
