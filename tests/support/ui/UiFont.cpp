#include "support/ui/UiFont.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {

std::vector<uint8_t> writeFontRecord(const FontRecord& font) {
    Bytes b;
    b.u32(font.page0Texture)
        .u32(font.page1Texture)
        .i32(font.cellHeight)
        .u32(font.glyphCount.value_or(uint32_t(font.glyphs.size())))
        .u32(font.tableSlotValue)
        .i16(font.extraAdvance)
        .u16(font.byte22)
        .f32(font.scaleX)
        .f32(font.scaleY)
        .padTo(font.tableOffset);
    // Written in place, so that a table may also start inside the header.
    size_t at = font.tableOffset;
    for (const FontGlyphRecord& g : font.glyphs) {
        b.putU32(at, g.code).putU8(at + 4, g.width).putU8(at + 5, g.byte5).putU16(at + 6, g.x).putU16(at + 8, g.y);
        b.putU16(at + 10, g.tail);
        at += 12;
    }
    std::vector<uint8_t> bytes = std::move(b).data();
    bytes.resize(bytes.size() - std::min(font.cutTail, bytes.size()));
    return bytes;
}

DrmSection fontSection(const FontRecord& font, uint32_t id) {
    DrmSection section;
    section.type = 7;
    section.id = id;
    section.data = writeFontRecord(font);
    if (font.relocated) section.localPointers = {{16, font.tableOffset}};
    return section;
}

} // namespace qz::testkit
