// Text of the overlay batch: glyph quads with their half-texel insets,
// colours of highlight and button glyphs, look-up fallbacks, measuring, the
// pixel-anchored and fixed layouts, and word wrap by width (against the
// plain algorithm that measures every candidate line whole).
#include "UiFixtures.h"

#include "ui/OverlayBatch.h"
#include "ui/TextMarkup.h"

#include <gtest/gtest.h>

#include <random>

namespace qz::app {
namespace {

using test::expectImage;
using test::expectVertices;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kHighlight = 0xFFF7D163;

using test::advance;
using test::expectGlyph;

TEST(OverlayText, GlyphQuadWithHalfTexelInset) {
    const UiResources r = test::fixtureResources();
    OverlayBatch batch{640, 480, &r, nullptr, {}};
    EXPECT_FLOAT_EQ(batch.drawText("A", kWhite, 100, 50, 1.0f), 5.0f); // (10 + 2) x 0.5 - 1
    // Page 0 lies at atlas pixel (512, 512) of 2048 x 1024; 'A' at texel (16, 24), 10 wide, 16 high.
    const float u = (512 + 16) / 2048.0f, v = (512 + 24) / 1024.0f;
    std::vector<OverlayVertex> e;
    expectImage(e, 0, kWhite, 100, 50, 5, 12, u + 0.5f / 2048, v + 0.5f / 1024, u + 9.5f / 2048, v + 15.5f / 1024);
    expectVertices(batch.vertices, e);
}

TEST(OverlayText, PenColoursAndFallbacks) {
    const UiResources r = test::fixtureResources();
    const GameFont& f = r.font;
    const Glyph &a = f.glyphs.at('A'), &space = f.glyphs.at(' '), &slash = f.glyphs.at('/'),
                &button = f.glyphs.at(0x1801), &substitute = f.glyphs.at(0x18AF), &u1820 = f.glyphs.at(0x1820);
    struct Case {
        const char* name;
        std::string text;
        uint32_t colour;
        std::vector<std::pair<const Glyph*, uint32_t>> quads;
    };
    const Case cases[] = {
        {"highlight on and off", "A\x1B" "A\x1B" "A", kWhite, {{&a, kWhite}, {&a, kHighlight}, {&a, kWhite}}},
        {"highlight keeps the caller's alpha", "\x1B" "A", 0x80102030, {{&a, 0x80F7D163}}},
        {"backslash draws the slash and follows the highlight", "\\\x1B\\", 0xFF000000,
         {{&slash, 0xFF000000}, {&slash, 0xFFF7D163}}},
        {"no-break space is the space", "\xC2\xA0", kWhite, {{&space, kWhite}}},
        {"U+0001 and U+0002 draw nothing", "\x01" "A\x02", kWhite, {{&a, kWhite}}},
        {"a button glyph is white at the caller's alpha, highlight or not", "\xE1\xA0\x81\x1B\xE1\xA0\x81",
         0x40000000, {{&button, 0x40FFFFFF}, {&button, 0x40FFFFFF}}},
        {"U+1820 follows the highlight", "\x1B\xE1\xA0\xA0", 0x40000000, {{&u1820, 0x40F7D163}}},
        {"a code without glyph takes U+18AF in the text's colour", "B", 0xFF0000FF, {{&substitute, 0xFF0000FF}}},
        {"U+18AF itself is drawn white", "\xE1\xA2\xAF", 0xFF0000FF, {{&substitute, 0xFFFFFFFF}}},
        {"a malformed byte is U+FFFD", "\xC3", kWhite, {{&substitute, kWhite}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayBatch batch{1920, 1080, &r, nullptr, {}};
        const float width = batch.drawText(c.text, c.colour, 30, 40, 0.75f, 0.5f);
        std::vector<OverlayVertex> e;
        float pen = 30;
        for (const auto& [glyph, colour] : c.quads) {
            expectGlyph(e, r, batch, *glyph, pen, 40, 0.75f, colour);
            pen += advance(r, *glyph, 0.75f, 0.5f);
        }
        expectVertices(batch.vertices, e);
        EXPECT_FLOAT_EQ(width, pen - 30);
        EXPECT_EQ(width, batch.measureText(c.text, 0.75f, 0.5f));
    }
}

TEST(OverlayText, LabelsReplaceButtons) {
    const UiResources r = test::fixtureResources();
    const Glyph &a = r.font.glyphs.at('A'), &space = r.font.glyphs.at(' '), &button = r.font.glyphs.at(0x1801),
                &substitute = r.font.glyphs.at(0x18AF);
    ButtonLabels labels;
    labels.labels[0] = "A";
    const std::string text = "A \xE1\xA0\x81 A";
    const auto draw = [&](const ButtonLabels* l) {
        OverlayBatch batch{640, 480, &r, l, {}};
        batch.drawText(text, kWhite, 0, 0, 1.0f);
        return batch.vertices;
    };
    const auto expected = [&](std::vector<std::pair<const Glyph*, uint32_t>> quads) {
        OverlayBatch b{640, 480, &r, nullptr, {}};
        std::vector<OverlayVertex> e;
        float pen = 0;
        for (const auto& [glyph, colour] : quads) {
            expectGlyph(e, r, b, *glyph, pen, 0, 1.0f, colour);
            pen += advance(r, *glyph, 1.0f);
        }
        return e;
    };
    // The label is drawn highlighted in place of the button.
    expectVertices(draw(&labels),
                   expected({{&a, kWhite}, {&space, kWhite}, {&a, kHighlight}, {&space, kWhite}, {&a, kWhite}}));
    // Without labels the button is its glyph, in white.
    expectVertices(draw(nullptr),
                   expected({{&a, kWhite}, {&space, kWhite}, {&button, kWhite}, {&space, kWhite}, {&a, kWhite}}));
    // An empty label shows "<Unknown>": none of its letters but the font's
    // substitute, all highlighted.
    labels.labels[0].clear();
    std::vector<std::pair<const Glyph*, uint32_t>> unknown = {{&a, kWhite}, {&space, kWhite}};
    for (int i = 0; i < 9; ++i) unknown.push_back({&substitute, kHighlight});
    unknown.insert(unknown.end(), {{&space, kWhite}, {&a, kWhite}});
    expectVertices(draw(&labels), expected(unknown));
}

TEST(OverlayText, MissingGlyphsPagesAndResources) {
    UiResources r = test::fixtureResources();
    OverlayBatch batch{640, 480, &r, nullptr, {}};
    EXPECT_EQ(batch.measureText("", 1.0f), 0.0f);

    // Without U+18AF an unknown character is skipped: no quad, no advance.
    r.font.glyphs.erase(0x18AF);
    EXPECT_EQ(batch.drawText("BAB", kWhite, 0, 0, 1.0f), 5.0f);
    EXPECT_EQ(batch.vertices.size(), 6u);

    // Without the page texture's sprite the pen still advances.
    batch.vertices.clear();
    r.sprites.erase(test::kPage0);
    EXPECT_EQ(batch.drawText("AA", kWhite, 0, 0, 1.0f), 10.0f);
    EXPECT_EQ(batch.measureText("AA", 1.0f), 10.0f);
    EXPECT_TRUE(batch.vertices.empty());

    // One glyph of width 10, no extra advance, scale x 1: 9 units (the -1 applies at any scale).
    r.font.extraAdvance = 0;
    r.font.scaleX = 1.0f;
    EXPECT_EQ(batch.measureText("A", 1.0f), 9.0f);
    EXPECT_EQ(batch.measureText("A", 2.0f), 19.0f);

    OverlayBatch none{640, 480, nullptr, nullptr, {}};
    EXPECT_EQ(none.measureText("AAA", 1.0f), 0.0f);
    EXPECT_EQ(none.drawText("AAA", kWhite, 0, 0, 1.0f), 0.0f);
    EXPECT_EQ(none.drawTextAtPixel("AAA", kWhite, 0, 0, 1.0f), 0.0f);
    none.drawSubtitles("A", "A");
    none.footerLabel("A", 320);
    EXPECT_TRUE(none.vertices.empty());
}

TEST(OverlayText, AnchoredLayouts) {
    const UiResources r = test::fixtureResources();
    const Glyph& a = r.font.glyphs.at('A');
    const float s = 2.25f, ox = 240.0f; // 1920 x 1080

    // Centred on pixel column 960 (canvas 320), top at pixel row 450 (canvas 200).
    OverlayBatch batch{1920, 1080, &r, nullptr, {}};
    const float width = batch.drawTextAtPixel("AA", 0xFF00FF00, 960, 450, 2.0f);
    EXPECT_FLOAT_EQ(width, 2 * advance(r, a, 2.0f));
    std::vector<OverlayVertex> e;
    expectGlyph(e, r, batch, a, 320 - width / 2, 200, 2.0f, 0xFF00FF00);
    expectGlyph(e, r, batch, a, 320 - width / 2 + advance(r, a, 2.0f), 200, 2.0f, 0xFF00FF00);
    expectVertices(batch.vertices, e);
    EXPECT_FLOAT_EQ(batch.vertices[0].x, ox + (320 - width / 2) * s);

    OverlayBatch footer{1920, 1080, &r, nullptr, {}};
    footer.footerLabel("A", 100);
    e.clear();
    expectGlyph(e, r, footer, a, 100 - advance(r, a, 0.625f) / 2, 434.1f, 0.625f, kWhite);
    expectVertices(footer.vertices, e);
}

TEST(OverlayText, Subtitles) {
    const UiResources r = test::fixtureResources();
    const Glyph& a = r.font.glyphs.at('A');
    const float x = 320 - advance(r, a, 0.6f) / 2;
    const auto lines = [&](std::string_view one, std::string_view two) {
        OverlayBatch batch{1280, 720, &r, nullptr, {}};
        batch.drawSubtitles(one, two);
        return batch.vertices;
    };
    OverlayBatch b{1280, 720, &r, nullptr, {}};
    std::vector<OverlayVertex> both;
    for (float y : {352.0f, 374.0f}) {
        expectGlyph(both, r, b, a, x + 1, y + 1, 0.6f, 0xC0000000); // shadow first
        expectGlyph(both, r, b, a, x, y, 0.6f, kWhite);
    }
    expectVertices(lines("A", "A"), both);
    // An empty first line leaves its place empty; the second stays at 374.
    expectVertices(lines("", "A"), std::vector<OverlayVertex>(both.begin() + 12, both.end()));
    EXPECT_TRUE(lines("", "").empty());
}

/// The wrap rule measuring every candidate line whole: the reference for
/// wrapText.
std::vector<std::string> plainWrap(const OverlayBatch& batch, std::string_view text, float maxWidth, float scale,
                                   float spacing) {
    std::vector<std::string> lines;
    for (const std::string& paragraph : wrapByChars(text, 1048576)) {
        std::string line;
        size_t start = 0;
        for (bool last = false; !last;) {
            const size_t space = paragraph.find(' ', start);
            last = space == std::string::npos;
            const std::string word = paragraph.substr(start, last ? std::string::npos : space - start);
            start = space + 1;
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && batch.measureText(candidate, scale, spacing) > maxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(OverlayText, WrapTextByWidth) {
    const UiResources r = test::fixtureResources();
    OverlayBatch batch{640, 480, &r, nullptr, {}};
    // 'A' advances 5 at scale 1, a space 2.
    using Lines = std::vector<std::string>;
    EXPECT_EQ(batch.wrapText("AA AA AA", 22, 1), (Lines{"AA AA", "AA"}));         // 10 + 2 + 10 = 22 fits
    EXPECT_EQ(batch.wrapText("AA AA AA", 21.9f, 1), (Lines{"AA", "AA", "AA"}));
    EXPECT_EQ(batch.wrapText("AAAA AAAA A", 1, 1), (Lines{"AAAA", "AAAA", "A"})); // narrower than every word
    EXPECT_EQ(batch.wrapText("A\\nA A\nA", 100, 1), (Lines{"A", "A A", "A"}));
    EXPECT_EQ(batch.wrapText("", 100, 1), (Lines{""}));
    // Lines are cut from the text as written, not from its expansion.
    ButtonLabels labels;
    labels.labels[0] = "AAAAAAAA";
    OverlayBatch labelled{640, 480, &r, &labels, {}};
    EXPECT_EQ(labelled.wrapText("A \xE1\xA0\x81 A", 30, 1), (Lines{"A", "\xE1\xA0\x81", "A"}));
    EXPECT_EQ(batch.wrapText("A \xE1\xA0\x81 A", 30, 1), (Lines{"A \xE1\xA0\x81 A"}));
}

// Random texts from bytes that stress the measuring shortcut: button code
// points, their fragments and malformed lead bytes next to spaces, line
// breaks, ESC and skipped controls; with and without labels.
TEST(OverlayText, WrapTextMatchesMeasuringEveryCandidate) {
    const UiResources r = test::fixtureResources();
    ButtonLabels labels;
    labels.labels[0] = "A /A";
    labels.labels[3] = "\xF0";
    const std::vector<std::string> pieces = {"A",  "AA", " ",    "  ",   "/",   "\\",  "\\n", "\n",
                                             "\x1B", "\x01", "\xE1\xA0\x81", "\xE1\xA0\x83", "\xE1", "\xE1\xA0",
                                             "\xF0", "\xC3", "\x80", "B"};
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = int(random() % 30);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        const float maxWidth = float(random() % 60) - 5.0f;
        const float scale = 0.5f + float(random() % 4) * 0.37f;
        const float spacing = float(random() % 3) * 0.3f;
        OverlayBatch batch{640, 480, &r, round % 2 ? &labels : nullptr, {}};
        ASSERT_EQ(batch.wrapText(text, maxWidth, scale, spacing), plainWrap(batch, text, maxWidth, scale, spacing))
            << testing::PrintToString(text) << " max " << maxWidth << " round " << round;
    }
}

} // namespace
} // namespace qz::app
