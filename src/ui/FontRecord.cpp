#include "ui/FontRecord.h"

#include "vrx/ByteView.h"

#include <bit>

namespace qz::app {
namespace {

std::optional<GameFont> fail(std::string* error, const char* message) {
    if (error) *error = message;
    return std::nullopt;
}

} // namespace

std::optional<GameFont> readFontRecord(const vrx::Drm::Section& section, std::string* error) {
    const vrx::ByteView bytes = section.data;
    if (bytes.size < kFontRecordHeaderBytes) return fail(error, "font DTP too short");
    const uint8_t* head = bytes.data;
    GameFont font;
    font.page0Texture = vrx::loadU32(head);
    font.page1Texture = vrx::loadU32(head + 4);
    font.cellHeight = int32_t(vrx::loadU32(head + 8));
    const uint32_t glyphCount = vrx::loadU32(head + 12);
    font.extraAdvance = int16_t(vrx::loadU16(head + 20));
    font.scaleX = std::bit_cast<float>(vrx::loadU32(head + 24));
    font.scaleY = std::bit_cast<float>(vrx::loadU32(head + 28));

    const std::optional<uint32_t> table = section.localPointer(16);
    if (!table) return fail(error, "font glyph table not relocated");
    // In 64 bits, so that no glyph count wraps the bound.
    if (glyphCount == 0 ||
        uint64_t(*table) + uint64_t(kFontGlyphBytes) * (uint64_t(glyphCount) - 1) + 11 > bytes.size)
        return fail(error, "font glyph table truncated");

    font.glyphs.reserve(glyphCount);
    for (uint32_t i = 0; i < glyphCount; ++i) {
        const uint8_t* record = head + *table + size_t(i) * kFontGlyphBytes;
        const uint32_t code = vrx::loadU32(record);
        const bool button = code >= kButtonGlyphFirst && code <= kButtonGlyphLast;
        font.glyphs[code] = Glyph{record[4], vrx::loadU16(record + 6), vrx::loadU16(record + 8), uint8_t(button ? 1 : 0)};
    }
    return font;
}

const Glyph* GameFont::glyph(char32_t code) const {
    if (code == 0x00A0) code = 0x0020;
    if (auto found = glyphs.find(uint32_t(code)); found != glyphs.end()) return &found->second;
    if (auto substitute = glyphs.find(uint32_t(kSubstituteGlyph)); substitute != glyphs.end())
        return &substitute->second;
    return nullptr;
}

} // namespace qz::app
