// Loading the UI resources from section files: the font record and its
// failures, the texture sources, the shelf packing (the layout's own
// examples and a brute-force check of every cell on random texture sets)
// and the textures the atlas cannot take.
#include "support/archive/Archive.h"
#include "support/archive/ErrorText.h"
#include "support/scene/Pcd9.h"
#include "support/sample/SampleInstall.h"
#include "support/ui/UiArt.h"
#include "support/ui/UiFont.h"
#include "ui/AtlasPacking.h"
#include "ui/UiResources.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace qz::app {
namespace {

using testkit::DrmFile;
using testkit::DrmSection;
using testkit::FontRecord;

/// A small valid font: pages 10 and 11 (both 8 x 8), glyphs 'A' and U+1801.
FontRecord smallFont() {
    FontRecord font;
    font.page0Texture = 10;
    font.page1Texture = 11;
    font.cellHeight = 8;
    font.extraAdvance = -2;
    font.scaleX = 0.5f;
    font.scaleY = 0.25f;
    font.tableSlotValue = 0xDEADBEEF; // never read: the relocation gives the table
    font.glyphs = {{'A', 5, 1, 2}, {0x1801, 7, 0, 0}};
    return font;
}

DrmSection solidTexture(uint32_t id, uint16_t w, uint16_t h, uint8_t tone = 200) {
    return testkit::rgbaTextureSection(id, w, h, testkit::solidRgba(w, h, {tone, uint8_t(id), 0, 255}));
}

/// A general bank of the font and its two pages, plus `more` sections.
DrmFile bankWith(const FontRecord& font, std::vector<DrmSection> more = {}) {
    DrmFile bank;
    bank.sections = {solidTexture(10, 8, 8), testkit::fontSection(font), solidTexture(11, 8, 8)};
    for (DrmSection& s : more) bank.sections.push_back(std::move(s));
    return bank;
}

/// Writes the files into a fresh install and loads the UI resources.
struct Loaded {
    std::optional<UiResources> resources;
    std::string error;
};

Loaded load(const std::vector<testkit::ArchiveRecord>& records) {
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000", records);
    const vrx::BigfileSet archives(dir.path(), 1);
    Loaded out;
    out.resources = loadUiResources(archives, &out.error);
    return out;
}

Loaded loadBank(const DrmFile& bank, std::vector<testkit::ArchiveRecord> more = {}) {
    more.push_back({"pc-w\\generalbank.drm", testkit::writeDrm(bank)});
    return load(more);
}

TEST(UiResources, LoadFailures) {
    const auto fontWith = [](auto change) {
        FontRecord f = smallFont();
        change(f);
        return f;
    };
    // glyphCount x 12 wraps 32 bits to a small bound: it must still be refused.
    const uint32_t wrapping = 0x15555556;
    struct Case {
        const char* name;
        DrmFile bank;
        std::string error;
    };
    DrmFile noFont = bankWith(smallFont());
    noFont.sections[1].id = 45;
    DrmFile wrongType = bankWith(smallFont());
    wrongType.sections[1].type = 0;
    const Case cases[] = {
        {"no font record", noFont, "font DTP section not found"},
        {"a section of id 46 that is not data", wrongType, "font DTP section not found"},
        {"31 bytes", bankWith(fontWith([](FontRecord& f) { f.glyphs.clear(), f.cutTail = 1; })), "font DTP too short"},
        {"no relocation", bankWith(fontWith([](FontRecord& f) { f.relocated = false; })), "font glyph table not relocated"},
        {"no glyphs", bankWith(fontWith([](FontRecord& f) { f.glyphs.clear(); })), "font glyph table truncated"},
        {"the last record two bytes short", bankWith(fontWith([](FontRecord& f) { f.cutTail = 2; })),
         "font glyph table truncated"},
        {"a count past the table", bankWith(fontWith([](FontRecord& f) { f.glyphCount = 3; })),
         "font glyph table truncated"},
        {"a count whose bound wraps 32 bits", bankWith(fontWith([&](FontRecord& f) { f.glyphCount = wrapping; })),
         "font glyph table truncated"},
        {"the largest count", bankWith(fontWith([](FontRecord& f) { f.glyphCount = 0xFFFFFFFF; })),
         "font glyph table truncated"},
        {"page textures missing", bankWith(fontWith([](FontRecord& f) { f.page1Texture = 12; })),
         "font textures missing from generalbank.drm"},
        {"an atlas taller than the largest texture", bankWith(smallFont(), {solidTexture(30, 1, 16381)}),
         "UI atlas needs 16385 rows, more than 16384"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = loadBank(c.bank);
        EXPECT_FALSE(loaded.resources);
        EXPECT_EQ(loaded.error, c.error);
    }
    const Loaded none = load({{"pc-w\\other.drm", {1, 2, 3}}});
    EXPECT_FALSE(none.resources);
    EXPECT_EQ(none.error, "pc-w\\generalbank.drm not in bigfile");

    // Without an error pointer the result is just empty.
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\x.drm", {}}});
    EXPECT_FALSE(loadUiResources(vrx::BigfileSet(dir.path(), 1), nullptr));
}

TEST(UiResources, MalformedSectionFilesThrow) {
    for (const char* name : {"pc-w\\generalbank.drm", "pc-w\\g_pda.drm", "pc-w\\g_binoculars.drm"}) {
        SCOPED_TRACE(name);
        std::vector<testkit::ArchiveRecord> records = {{name, {1, 2, 3, 4, 5}}};
        if (std::string(name) != "pc-w\\generalbank.drm")
            records.push_back({"pc-w\\generalbank.drm", testkit::writeDrm(bankWith(smallFont()))});
        testkit::TempDir dir;
        testkit::writeArchive(dir / "bigfile.000", records);
        const vrx::BigfileSet archives(dir.path(), 1);
        EXPECT_NE(testkit::formatErrorOf([&] { loadUiResources(archives, nullptr); }), "no error");
    }
}

TEST(UiResources, FontRecordFields) {
    FontRecord font = smallFont();
    font.tableOffset = 48; // the table need not follow the header
    font.glyphs = {{'A', 5, 1, 2}, {0x17FF, 1, 0, 0}, {0x1800, 2, 0, 0}, {0x18FF, 3, 0, 0},
                   {0x1900, 4, 0, 0}, {'A', 9, 300, 400}, {0xA0, 1, 1, 1}};
    const Loaded loaded = loadBank(bankWith(font));
    ASSERT_TRUE(loaded.resources) << loaded.error;
    const GameFont& f = loaded.resources->font;
    EXPECT_EQ(f.page0Texture, 10u);
    EXPECT_EQ(f.page1Texture, 11u);
    EXPECT_EQ(f.cellHeight, 8);
    EXPECT_EQ(f.extraAdvance, -2);
    EXPECT_EQ(f.scaleX, 0.5f);
    EXPECT_EQ(f.scaleY, 0.25f);
    EXPECT_EQ(f.glyphs.size(), 6u);
    // The later record of a code wins.
    const Glyph a = f.glyphs.at('A');
    EXPECT_EQ(a.width, 9);
    EXPECT_EQ(a.x, 300);
    EXPECT_EQ(a.y, 400);
    // Page 1 holds exactly U+1800..U+18FF.
    EXPECT_EQ(f.glyphs.at(0x17FF).page, 0);
    EXPECT_EQ(f.glyphs.at(0x1800).page, 1);
    EXPECT_EQ(f.glyphs.at(0x18FF).page, 1);
    EXPECT_EQ(f.glyphs.at(0x1900).page, 0);

    // The last record's final byte may lie one byte past the section.
    font = smallFont();
    font.cutTail = 1;
    EXPECT_TRUE(loadBank(bankWith(font)).resources);
}

TEST(UiResources, GlyphLookUpFallbacks) {
    GameFont font;
    font.glyphs[' '] = Glyph{4, 0, 0, 0};
    font.glyphs['x'] = Glyph{5, 8, 0, 0};
    font.glyphs[0x18AF] = Glyph{6, 16, 0, 1};
    EXPECT_EQ(font.glyph(0xA0), &font.glyphs.at(' '));   // no-break space is the space
    EXPECT_EQ(font.glyph('x'), &font.glyphs.at('x'));
    EXPECT_EQ(font.glyph('y'), &font.glyphs.at(0x18AF)); // the substitute
    font.glyphs.erase(' ');
    EXPECT_EQ(font.glyph(0xA0), &font.glyphs.at(0x18AF));
    font.glyphs.erase(0x18AF);
    EXPECT_EQ(font.glyph('y'), nullptr);
    EXPECT_EQ(font.glyph('x'), &font.glyphs.at('x'));
}

TEST(UiResources, TextureSources) {
    DrmFile pda;
    for (uint32_t id : {679u, 680u, 700u, 706u, 707u}) pda.sections.push_back(solidTexture(id, 4, 4));
    DrmFile binoculars;
    for (uint32_t id : {648u, 649u, 650u}) binoculars.sections.push_back(solidTexture(id, 4, 4));
    DrmFile bank = bankWith(smallFont(), {solidTexture(0, 2, 2), solidTexture(4000000000u, 2, 2)});

    const Loaded all = loadBank(bank, {{"pc-w\\g_pda.drm", testkit::writeDrm(pda)},
                                       {"pc-w\\g_binoculars.drm", testkit::writeDrm(binoculars)}});
    ASSERT_TRUE(all.resources) << all.error;
    for (uint32_t id : {0u, 10u, 11u, 4000000000u, 680u, 700u, 706u, 649u})
        EXPECT_TRUE(all.resources->sprite(id)) << id;
    for (uint32_t id : {679u, 707u, 648u, 650u}) EXPECT_FALSE(all.resources->sprite(id)) << id;

    const Loaded bare = loadBank(bank);
    ASSERT_TRUE(bare.resources) << bare.error;
    EXPECT_FALSE(bare.resources->sprite(649));
    EXPECT_FALSE(bare.resources->sprite(680));
    EXPECT_TRUE(bare.resources->sprite(0));
}

TEST(UiResources, TexturesTheAtlasCannotTake) {
    // Through the decoder: zero-sized and too wide textures are left out.
    const Loaded loaded = loadBank(bankWith(smallFont(), {solidTexture(20, 2044, 1), solidTexture(21, 2045, 1),
                                                          solidTexture(22, 0, 4), solidTexture(23, 4, 0)}));
    ASSERT_TRUE(loaded.resources) << loaded.error;
    const UiResources& r = *loaded.resources;
    ASSERT_TRUE(r.sprite(20));
    EXPECT_EQ(r.sprite(20)->width, 2044);
    EXPECT_EQ(r.sprite(20)->u0, 2.0f / 2048);
    EXPECT_EQ(r.sprite(20)->u1, 2046.0f / 2048);
    for (unsigned id : {21u, 22u, 23u}) EXPECT_FALSE(r.sprite(id)) << id;

    // A font page among them fails the load.
    DrmFile bank = bankWith(smallFont());
    bank.sections[2] = solidTexture(11, 2045, 2);
    EXPECT_EQ(loadBank(bank).error, "font textures missing from generalbank.drm");

    // A decoded texture without pixels for its size.
    std::vector<scene::DecodedTexture> list = {{1, 4, 4, {}}, {2, 4, 4, std::vector<uint8_t>(63)},
                                               {3, 4, 4, std::vector<uint8_t>(64, 9)}};
    const std::optional<PackedAtlas> packed = packUiAtlas(list, nullptr);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->sprites.size(), 1u);
    EXPECT_TRUE(packed->sprites.contains(3));
    EXPECT_EQ(packed->atlas.height, 8);
}

scene::DecodedTexture solid(uint32_t id, uint32_t w, uint32_t h, std::array<uint8_t, 4> c) {
    return {id, w, h, testkit::solidRgba(w, h, c)};
}

/// The pixel origin of a packed sprite.
std::pair<int, int> origin(const PackedAtlas& p, uint32_t id) {
    const SpriteRect& r = p.sprites.at(id);
    return {int(std::lround(r.u0 * 2048)), int(std::lround(r.v0 * p.atlas.height))};
}

TEST(AtlasPacking, TheLayoutsExamples) {
    {
        SCOPED_TRACE("tallest first, equal heights in decode order");
        const auto p = packUiAtlas({solid(1, 10, 64, {}), solid(2, 10, 128, {}), solid(3, 10, 64, {})}, nullptr);
        ASSERT_TRUE(p);
        EXPECT_EQ(origin(*p, 2), (std::pair{2, 2}));
        EXPECT_EQ(origin(*p, 1), (std::pair{16, 2}));
        EXPECT_EQ(origin(*p, 3), (std::pair{30, 2}));
        EXPECT_EQ(p->atlas.height, 132);
    }
    {
        SCOPED_TRACE("a texture that does not fit starts a new shelf");
        const auto p = packUiAtlas({solid(1, 1000, 50, {}), solid(2, 1000, 50, {}), solid(3, 100, 50, {})}, nullptr);
        ASSERT_TRUE(p);
        EXPECT_EQ(origin(*p, 2), (std::pair{1006, 2}));
        EXPECT_EQ(origin(*p, 3), (std::pair{2, 56}));
        EXPECT_EQ(p->atlas.height, 108);
        const SpriteRect& r = p->sprites.at(3);
        EXPECT_EQ(r.v0, 56.0f / 108);
        EXPECT_EQ(r.v1, 106.0f / 108);
        EXPECT_EQ(r.width, 100);
        EXPECT_EQ(r.height, 50);
    }
    {
        SCOPED_TRACE("a 1 x 1 texture fills its 5 x 5 cell");
        const auto p = packUiAtlas({solid(7, 1, 1, {1, 2, 3, 4})}, nullptr);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->atlas.height, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 2048; ++x) {
                const uint8_t* px = &p->atlas.pixels[(size_t(y) * 2048 + x) * 4];
                const std::array<uint8_t, 4> expected = x < 5 ? std::array<uint8_t, 4>{1, 2, 3, 4} : std::array<uint8_t, 4>{};
                ASSERT_EQ((std::array<uint8_t, 4>{px[0], px[1], px[2], px[3]}), expected) << x << ", " << y;
            }
        EXPECT_EQ(p->sprites.at(7).u1 - p->sprites.at(7).u0, 1.0f / 2048);
    }
    {
        SCOPED_TRACE("a later texture of the same id takes the id over");
        const auto p = packUiAtlas({solid(5, 4, 4, {9, 9, 9, 9}), solid(5, 6, 4, {8, 8, 8, 8})}, nullptr);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->sprites.at(5).width, 6);
        EXPECT_EQ(origin(*p, 5), (std::pair{10, 2}));
        EXPECT_EQ(p->atlas.pixels[(2 * 2048 + 2) * 4], 9); // the earlier pixels keep their cell
    }
    {
        SCOPED_TRACE("the tallest atlas there may be");
        const auto p = packUiAtlas({solid(1, 1, 16380, {5, 5, 5, 5})}, nullptr);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->atlas.height, 16384);
        std::string error;
        EXPECT_FALSE(packUiAtlas({solid(1, 1, 16381, {})}, &error));
        EXPECT_EQ(error, "UI atlas needs 16385 rows, more than 16384");
    }
}

// Random sets, checked pixel by pixel: every cell lies inside the atlas and
// overlaps no other (an ownership count per pixel), each holds its texture
// with the clamped border, everything else is transparent black, and the
// rectangles name the texture's own texels.
TEST(AtlasPacking, RandomSetsAgainstBruteForce) {
    std::mt19937 random(11);
    for (int round = 0; round < 12; ++round) {
        std::vector<scene::DecodedTexture> textures;
        const int count = 1 + int(random() % 120);
        for (int i = 0; i < count; ++i) {
            const uint32_t w = random() % 8 == 0 ? 1 + random() % 2044 : 1 + random() % 90;
            const uint32_t h = 1 + random() % 40;
            scene::DecodedTexture t{uint32_t(i), w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
            for (uint8_t& b : t.rgba) b = uint8_t(random() | 1); // never transparent black
            textures.push_back(std::move(t));
        }
        const std::optional<PackedAtlas> packed = packUiAtlas(textures, nullptr);
        ASSERT_TRUE(packed);
        const UiAtlas& atlas = packed->atlas;
        ASSERT_EQ(atlas.width, 2048);
        ASSERT_EQ(atlas.pixels.size(), size_t(2048) * atlas.height * 4);
        std::vector<int> owners(size_t(2048) * atlas.height, 0);
        for (const scene::DecodedTexture& t : textures) {
            const SpriteRect& r = packed->sprites.at(t.id);
            const auto [x0, y0] = origin(*packed, t.id);
            ASSERT_EQ(r.width, int(t.width));
            ASSERT_EQ(r.height, int(t.height));
            ASSERT_EQ(r.u1, float(x0 + int(t.width)) / 2048);
            ASSERT_EQ(r.v1, float(y0 + int(t.height)) / float(atlas.height));
            ASSERT_GE(x0 - 2, 0);
            ASSERT_GE(y0 - 2, 0);
            ASSERT_LE(x0 + int(t.width) + 2, 2048);
            ASSERT_LE(y0 + int(t.height) + 2, atlas.height);
            for (int j = -2; j < int(t.height) + 2; ++j)
                for (int k = -2; k < int(t.width) + 2; ++k) {
                    const size_t at = size_t(y0 + j) * 2048 + size_t(x0 + k);
                    ASSERT_EQ(++owners[at], 1) << "cells overlap at " << x0 + k << ", " << y0 + j;
                    const int sx = std::clamp(k, 0, int(t.width) - 1), sy = std::clamp(j, 0, int(t.height) - 1);
                    const uint8_t* want = &t.rgba[(size_t(sy) * t.width + sx) * 4];
                    ASSERT_EQ(std::memcmp(&atlas.pixels[at * 4], want, 4), 0) << "texture " << t.id;
                }
        }
        for (size_t i = 0; i < owners.size(); ++i)
            if (owners[i] == 0) {
                ASSERT_EQ(std::memcmp(&atlas.pixels[i * 4], "\0\0\0\0", 4), 0) << "pixel " << i;
            }
    }
}

// The sample install's UI art loads, so that start-up passes "menu art: ".
TEST(UiResources, SampleInstall) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet archives(dir.path(), 1);
    std::string error;
    const std::optional<UiResources> r = loadUiResources(archives, &error);
    ASSERT_TRUE(r) << error;
    for (unsigned id : {5u, 65u, 69u, 75u, 91u, 105u, 649u, 680u, 693u, 706u, testkit::ui_sample::kFontPage0,
                        testkit::ui_sample::kFontPage1})
        EXPECT_TRUE(r->sprite(id)) << id;
    for (unsigned id : {648u, 679u, 707u}) EXPECT_FALSE(r->sprite(id)) << id;
    const testkit::FontRecord font = testkit::sampleFont();
    EXPECT_EQ(r->font.glyphs.size(), testkit::sampleTextCodes().size() + testkit::sampleButtonCodes().size());
    EXPECT_EQ(r->font.glyph('A')->width, font.glyphs['A' - 32].width);
    EXPECT_EQ(r->font.glyph(0x1801)->page, 1);
    EXPECT_EQ(r->font.glyph(0x4E00), r->font.glyph(0x18AF));
    EXPECT_EQ(r->sprite(105)->width, 256);

    // The font reads as text: read back from the atlas, every printable
    // ASCII glyph but the space has ink and the space none, a W is wider
    // than an i, and no two letters of one case nor two digits look alike.
    const SpriteRect* page = r->sprite(r->font.page0Texture);
    ASSERT_TRUE(page);
    const auto cell = [&](char32_t code) {
        const Glyph* g = r->font.glyph(code);
        const int x0 = int(std::lround(page->u0 * float(r->atlas.width))) + g->x;
        const int y0 = int(std::lround(page->v0 * float(r->atlas.height))) + g->y;
        std::vector<uint8_t> alpha;
        for (int y = 0; y < r->font.cellHeight; ++y)
            for (int x = 0; x < g->width; ++x)
                alpha.push_back(r->atlas.pixels[(size_t(y0 + y) * size_t(r->atlas.width) + size_t(x0 + x)) * 4 + 3]);
        return alpha;
    };
    const auto ink = [](const std::vector<uint8_t>& alpha) {
        return std::count_if(alpha.begin(), alpha.end(), [](uint8_t a) { return a >= 128; });
    };
    EXPECT_EQ(ink(cell(' ')), 0);
    for (char32_t c = 33; c < 127; ++c) EXPECT_GT(ink(cell(c)), 2) << "code " << unsigned(c);
    EXPECT_GT(r->font.glyph('W')->width, 2 * r->font.glyph('i')->width);
    for (const auto& [first, last] : {std::pair{U'A', U'Z'}, {U'a', U'z'}, {U'0', U'9'}})
        for (char32_t a = first; a <= last; ++a)
            for (char32_t b = a + 1; b <= last; ++b)
                EXPECT_NE(cell(a), cell(b)) << "letters " << char(a) << " and " << char(b);
}

} // namespace
} // namespace qz::app
