#pragma once

// The game font's record: the data section (type 7, id 46) of
// "pc-w\generalbank.drm" that names the font's two page textures and holds
// its metrics and glyph table.

#include "ui/UiResources.h"
#include "vrx/Drm.h"

#include <optional>
#include <string>

namespace qz::app {

/// Section id of the font record in the general bank.
inline constexpr uint32_t kFontRecordId = 46;
/// Bytes of the record's header.
inline constexpr uint32_t kFontRecordHeaderBytes = 32;
/// Bytes of one glyph record.
inline constexpr uint32_t kFontGlyphBytes = 12;

/// Reads the font record in `section`. Header (little-endian): page 0 and
/// page 1 texture ids (u32 at 0 and 4), cell height (i32 at 8), glyph count
/// (u32 at 12), the glyph table's pointer slot (at 16, resolved through the
/// section's local relocations), extra advance (i16 at 20), horizontal and
/// vertical scale (f32 at 24 and 28). Each 12-byte glyph record: code point
/// (u32 at 0), width (u8 at 4), cell column and row (u16 at 6 and 8); a code
/// given twice keeps the later record. Empty, with the reason in `*error`:
/// "font DTP too short" (under 32 bytes), "font glyph table not relocated",
/// "font glyph table truncated" (no glyphs, or the table runs past the
/// section: the last record's final byte, never read, may lie one byte past
/// its end).
std::optional<GameFont> readFontRecord(const vrx::Drm::Section& section, std::string* error);

} // namespace qz::app
