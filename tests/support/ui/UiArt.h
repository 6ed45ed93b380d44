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
inline constexpr uint32_t kFontPage0 = 10;   ///< texture id of page 0 (ASCII)
inline constexpr uint32_t kFontPage1 = 11;   ///< texture id of page 1 (button glyphs)
inline constexpr int32_t kCellHeight = 12;   ///< texels
inline constexpr uint16_t kPage0Width = 128; ///< 16 cells of 8 texels a row
inline constexpr uint16_t kPage0Height = 72; ///< 6 rows of cells: codes 32..127
inline constexpr uint16_t kPage1Width = 96;  ///< 8 cells of 12 texels a row
inline constexpr uint16_t kPage1Height = 48; ///< 4 rows of cells
inline constexpr uint8_t kButtonWidth = 10;  ///< texels of every button glyph
inline constexpr float kScale = 0.75f;       ///< canvas units per texel, both directions
inline constexpr int16_t kExtraAdvance = 1;
/// The loading pictures' size.
inline constexpr uint32_t kPictureWidth = 32;
inline constexpr uint32_t kPictureHeight = 18;
/// Rows of the PDA backdrops "pda_bg_960" and "pda_bg_1280" (as wide as named).
inline constexpr uint32_t kPdaBackdropHeight = 720;
} // namespace ui_sample

/// Width in texels of the sample font's glyph for ASCII `code` (32..126).
uint8_t sampleGlyphWidth(uint32_t code);
/// The button glyph codes of the sample font, in table order (page 1 cells
/// left to right, top to bottom): U+1800..U+1817, U+1826..U+182C, U+18AF.
std::vector<uint32_t> sampleButtonCodes();

/// The sample font: ASCII 32..126 on page 0 (cell (code mod 16) x 8,
/// (code / 16 - 2) x 12), the button glyphs on page 1 (cell (i mod 8) x 12,
/// (i / 8) x 12 for code i of sampleButtonCodes).
FontRecord sampleFont();
/// The pixels (R, G, B, A, rows top first) of the sample font's page 0,
/// kPage0Width x kPage0Height: white glyph shapes on transparent black.
std::vector<uint8_t> sampleFontPage0Pixels();
/// The two page textures of the sample font: white glyph shapes on
/// transparent black.
DrmSection sampleFontPage0();
DrmSection sampleFontPage1();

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
