#pragma once

#include "support/archive/Drm.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One 12-byte glyph record of the game font: code point (u32 at 0), width
/// (u8 at 4), an unread byte at 5, cell column (u16 at 6), cell row (u16 at
/// 8), two unread bytes at 10.
struct FontGlyphRecord {
    uint32_t code = 0;
    uint8_t width = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t byte5 = 0;  ///< unread
    uint16_t tail = 0;  ///< unread bytes 10-11
};

/// The game font's data section (type 7, id 46 of the general bank): a
/// 32-byte header (page 0 and page 1 texture ids u32 at 0 and 4, cell
/// height i32 at 8, glyph count u32 at 12, glyph table pointer slot at 16,
/// extra advance i16 at 20, two unread bytes, scale x and y f32 at 24 and
/// 28), then the glyph table. Every field can be set, including values a
/// reader must refuse.
struct FontRecord {
    uint32_t page0Texture = 0;
    uint32_t page1Texture = 0;
    int32_t cellHeight = 0;
    std::optional<uint32_t> glyphCount{}; ///< written instead of glyphs.size()
    uint32_t tableSlotValue = 0;          ///< the word stored in the pointer slot (readers use the relocation)
    int16_t extraAdvance = 0;
    uint16_t byte22 = 0;                  ///< unread
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::vector<FontGlyphRecord> glyphs{};
    uint32_t tableOffset = 32;           ///< where the table starts in the section (zeros fill any gap)
    bool relocated = true;               ///< a local pointer record for slot 16 -> tableOffset
    size_t cutTail = 0;                  ///< bytes removed from the section's end
};

/// The section data of `font`.
std::vector<uint8_t> writeFontRecord(const FontRecord& font);

/// The data section holding `font` (type 7, id `id`) with its relocation.
DrmSection fontSection(const FontRecord& font, uint32_t id = 46);

} // namespace qz::testkit
