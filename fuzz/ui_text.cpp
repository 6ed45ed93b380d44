// Fuzzes the front end's text functions on raw bytes. The first byte sets
// the byte budget of wrapByChars and, with the second, the width budget of
// wrapText; the text is the rest, passed as a view of the input itself so
// that any read past it is caught. Checks: decoding gives at most one code
// point a byte; text without button characters is not changed by the
// markup; a line of wrapByChars over budget is one word; a line of
// wrapText holding a space measures within the budget; drawText returns
// what measureText gives and appends whole quads.
#include "Check.h"
#include "ui/OverlayBatch.h"
#include "ui/TextMarkup.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using qz::fuzz::check;
using namespace qz::app;

/// Two 64 x 16 pages; ASCII, two buttons and the substitute glyph.
const UiResources& resources() {
    static const UiResources r = [] {
        UiResources out;
        out.atlas.height = 64;
        out.sprites[1] = SpriteRect{0, 0, 64 / 2048.0f, 0.25f, 64, 16};
        out.sprites[2] = SpriteRect{0.5f, 0.5f, 0.5f + 64 / 2048.0f, 0.75f, 64, 16};
        out.font.page0Texture = 1;
        out.font.page1Texture = 2;
        out.font.cellHeight = 16;
        out.font.extraAdvance = -1;
        out.font.scaleX = 0.75f;
        out.font.scaleY = 0.75f;
        for (uint32_t c = 32; c < 127; ++c) out.font.glyphs[c] = Glyph{uint8_t(2 + c % 7), uint16_t(c % 8 * 8), 0, 0};
        for (uint32_t c : {0x1801u, 0x1803u, 0x18AFu}) out.font.glyphs[c] = Glyph{9, uint16_t(c % 5 * 9), 0, 1};
        return out;
    }();
    return r;
}

const ButtonLabels& labels() {
    static const ButtonLabels l = [] {
        ButtonLabels out;
        out.labels[0] = "E";
        out.labels[3] = "\xF0\x9F"; // a label may be malformed too
        out.labels[5] = "Left Shift";
        return out;
    }();
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t maxChars = data[0];
    const float maxWidth = float(data[1]) - 8.0f;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    check(decodeUtf8(text).size() <= text.size());
    // Only button characters change: they start with 0xE1, or 0xF0 in their
    // overlong four-byte form.
    const std::string expanded = expandButtonGlyphs(text, labels());
    if (text.find_first_of("\xE1\xF0") == std::string_view::npos)
        check(expanded == text);

    for (const std::string& line : wrapByChars(text, maxChars))
        check(line.size() <= maxChars || line.find(' ') == std::string::npos);

    for (const ButtonLabels* l : {static_cast<const ButtonLabels*>(nullptr), &labels()}) {
        OverlayBatch batch{1280, 720, &resources(), l, {}};
        for (const std::string& line : batch.wrapText(text, maxWidth, 0.66f))
            check(line.find(' ') == std::string::npos || batch.measureText(line, 0.66f) <= maxWidth);
        const float width = batch.drawText(text, 0xFFFFFFFF, 3, 4, 1.5f, 0.25f);
        check(width == batch.measureText(text, 1.5f, 0.25f));
        check(batch.vertices.size() % 6 == 0);
        batch.drawSubtitles(text, text);
        batch.drawTextAtPixel(text, 0x80FFFFFF, 640, 300, 0.6f);
    }
    return 0;
}
