#include "app/menu/Menu.h"
#include "app/menu/PdaPainter.h"

#include "MenuArt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::app {
namespace {

using namespace menu_art;

/// One string as drawn: consecutive glyph quads of one colour on one line.
struct TextRun {
    uint32_t colour;
    float x, y; ///< top-left of the first glyph, window pixels
    int glyphs;
};

/// The text runs of a batch, in drawing order (glyphs sample sprite 1, the
/// font page of `art`).
std::vector<TextRun> runs(const OverlayBatch& b) {
    const SpriteRect& page = b.resources->sprites.at(1);
    std::vector<TextRun> out;
    float lastX = 0.0f;
    for (size_t i = 0; i + 5 < b.vertices.size(); i += 6) {
        const OverlayVertex& v = b.vertices[i];
        if (v.u < page.u0 + 2.0f || v.u > page.u1 + 2.0f) continue;
        const bool joins = !out.empty() && out.back().colour == v.colour && out.back().y == v.y && v.x > lastX &&
                           v.x - lastX < 4.0f;
        if (joins) ++out.back().glyphs;
        else out.push_back({v.colour, v.x, v.y, 1});
        lastX = v.x;
    }
    return out;
}

/// The width of n glyphs of the test font: each advances by 7 x 0.5 x scale - 1 + spacing.
float textWidth(int glyphs, float scale, float spacing = 0.0f) {
    return float(glyphs) * (3.5f * scale - 1.0f + spacing);
}

/// The run of `glyphs` glyphs starting nearest canvas y `y`, or null.
const TextRun* runAt(const std::vector<TextRun>& all, float y, uint32_t colour) {
    for (const TextRun& r : all)
        if (std::fabs(r.y - y) < 1e-3f && r.colour == colour) return &r;
    return nullptr;
}

constexpr uint32_t kWhite = 0xFFFFFFFF, kGold = 0xFFEBAA64;
constexpr float kDesign = 2.0f / 3.0f;

class PdaPages : public testing::Test {
protected:
    OverlayBatch batch(int w = 640, int h = 480) {
        OverlayBatch b;
        b.width = w;
        b.height = h;
        b.resources = &resources;
        return b;
    }
    OverlayBatch drawn(const Menu& menu, int w = 640, int h = 480) {
        OverlayBatch b = batch(w, h);
        menu.draw(b, text);
        return b;
    }
    UiResources resources = art();
    formats::LocalText text = texts();
};

TEST_F(PdaPages, TheBackdropIsTheWindowsHeightAndNarrowBelowAspect1556) {
    struct Case {
        int w, h;
        float x0, width;
    };
    const Case cases[] = {
        {1920, 1080, 0.0f, 1920.0f},          // 16:9: 1280 / 720 of the height
        {1280, 800, -71.11111f, 1422.2222f},  // 16:10
        {1556, 1000, -110.88889f, 1777.7778f}, // exactly 1.556 takes the wide picture
        {1500, 1000, 83.33333f, 1333.3334f},  // 3:2: 960 / 720
        {1024, 768, 0.0f, 1024.0f},           // 4:3
    };
    for (const MenuScreen s : {screen::kPda, screen::kWeapons, screen::kCollectibles, screen::kCollectibleList,
                               screen::kChapterSelect, screen::kJournal, screen::kChapterWeapon})
        for (const Case& c : cases) {
            Menu menu;
            menu.push(screen::kPauseMenu);
            menu.push(s);
            const OverlayBatch b = drawn(menu, c.w, c.h);
            ASSERT_GE(b.vertices.size(), 6u);
            // The first quad is the backdrop (no dim): UI image 1 over the window's height.
            EXPECT_FLOAT_EQ(b.vertices[0].u, 4.0f) << int(s);
            EXPECT_FLOAT_EQ(b.vertices[2].u, 5.0f);
            EXPECT_EQ(b.vertices[0].colour, kWhite);
            EXPECT_NEAR(b.vertices[0].x, c.x0, 1e-3) << c.w << "x" << c.h;
            EXPECT_NEAR(b.vertices[2].x - b.vertices[0].x, c.width, 1e-3) << c.w << "x" << c.h;
            EXPECT_FLOAT_EQ(b.vertices[2].y, float(c.h));
        }
}

TEST_F(PdaPages, WeaponRowsMarkTheCursorAndTheCurrentWeaponAndShowItsAmmunition) {
    Menu menu;
    menu.push(screen::kPauseMenu);
    menu.push(screen::kPda);
    menu.weapons_ = {PdaWeaponRow{.weapon = 1, .nameText = 76, .reserve = 12, .reserveCap = 40},
                     PdaWeaponRow{.weapon = 2, .nameText = 77, .reserve = 3, .reserveCap = 8, .current = true},
                     PdaWeaponRow{.weapon = 5, .nameText = 78}};
    menu.push(screen::kWeapons);
    menu.cursor_ = 0;
    const std::vector<TextRun> r = runs(drawn(menu));

    const TextRun* title = runAt(r, 112.79874f, kGold);
    ASSERT_TRUE(title);
    EXPECT_FLOAT_EQ(title->x, 58.666664f);
    struct Row {
        int j;
        uint32_t colour;
        int glyphs;
        float right;
    };
    // Rows one below the title; the cursor's text 8.67 left of the others.
    const Row rows[] = {{0, 0xFFC18B4C, 3, 219.80001f}, {1, 0xFF1987F5, 3, 228.46667f},
                        {2, kWhite, 3, 228.46667f},     {3, kWhite, 4, 228.46667f}};
    for (const Row& row : rows) {
        const float y = (173.3f + 43.3f * float(row.j + 1)) * kDesign - 2.7346f;
        const TextRun* at = runAt(r, y, row.colour);
        ASSERT_TRUE(at) << row.j;
        EXPECT_EQ(at->glyphs, row.glyphs) << row.j;
        EXPECT_NEAR(at->x + textWidth(at->glyphs, 0.605f), row.right, 1e-3) << row.j;
    }

    // The detail: the name in the header, then "T1102" + "12/40" and
    // "T1103" + "T385" (not the current weapon), each pair centred on 419.9.
    ASSERT_TRUE(runAt(r, 106.425865f, kGold));
    const float reserveY = 442.7f * kDesign - 2.486f, currentY = 478.7f * kDesign - 2.486f;
    const TextRun* label = runAt(r, reserveY, kGold);
    const TextRun* value = runAt(r, reserveY, 0xFFC8C8C8);
    ASSERT_TRUE(label && value);
    EXPECT_EQ(value->glyphs, 5);
    EXPECT_NEAR(label->x + textWidth(label->glyphs + value->glyphs, 0.55f, 1.0f) / 2.0f, 419.9f, 1e-3);
    EXPECT_NEAR(value->x, label->x + textWidth(label->glyphs, 0.55f, 1.0f), 1e-3);
    EXPECT_TRUE(runAt(r, currentY, 0xFF1919E6));
    EXPECT_FALSE(runAt(r, currentY, 0xFF28DC28));
    ASSERT_TRUE(runAt(r, 397.4236f, kWhite));
    EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](const TextRun& x) { return x.x == 307.53333f && x.glyphs == 5; }));

    menu.cursor_ = 1; // the current weapon: "T384" in green
    const std::vector<TextRun> current = runs(drawn(menu));
    EXPECT_TRUE(runAt(current, currentY, 0xFF28DC28));
    EXPECT_TRUE(runAt(current, (173.3f + 43.3f * 2.0f) * kDesign - 2.7346f, 0xFFC18B4C));

    menu.cursor_ = 3; // the back row: no detail
    OverlayBatch back = drawn(menu);
    EXPECT_FALSE(spriteQuad(back, 698));
    EXPECT_FALSE(runAt(runs(back), reserveY, kGold));
    const auto marker = spriteQuad(back, 114);
    ASSERT_TRUE(marker);
    EXPECT_NEAR(((*marker)[1] + (*marker)[3]) / 2.0f, (173.3f + 43.3f * 4.0f + 6.3f) * kDesign, 1e-3);
}

TEST_F(PdaPages, TheMainPagesStatisticsRowShowsTheChaptersFiguresAndHidesTheSecondFooter) {
    Menu menu;
    menu.push(screen::kPauseMenu);
    menu.push(screen::kPda);
    menu.pdaStats_ = {12, 1, 1, 3, 5};
    ASSERT_EQ(menu.cursor_, 1);
    OverlayBatch b = drawn(menu);
    EXPECT_TRUE(spriteQuad(b, 687)); // chapter 12 clamped to 7
    const std::vector<TextRun> r = runs(b);
    const float found = 442.7f * kDesign - 3.616f, collected = 478.7f * kDesign - 3.616f;
    int atFound = 0;
    for (const TextRun& x : r) {
        if (std::fabs(x.y - found) < 1e-3f && x.x > 400.0f) {
            EXPECT_EQ(x.glyphs, 3); // "1/1"
            EXPECT_NEAR(x.x + textWidth(3, 0.8f), 535.5333f, 1e-3);
            ++atFound;
        }
        if (std::fabs(x.y - collected) < 1e-3f && x.x > 400.0f) EXPECT_NEAR(x.x + textWidth(3, 0.8f), 535.5333f, 1e-3);
    }
    EXPECT_EQ(atFound, 1);
    EXPECT_FALSE(std::any_of(r.begin(), r.end(), [](const TextRun& x) { return x.x == 307.53333f; }));

    // Disabled rows (no journal, no treasure hunt) are grey; on row 0 the
    // second footer label is back and the page has no title.
    menu.cursor_ = 0;
    const std::vector<TextRun> first = runs(drawn(menu));
    for (const int j : {5, 6})
        EXPECT_TRUE(runAt(first, (173.3f + 43.3f * float(j)) * kDesign - 2.7346f, 0xFF5B5B5B)) << j;
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const TextRun& x) { return x.x == 307.53333f; }));
    EXPECT_FALSE(runAt(first, 112.79874f, kGold));

    menu.cursor_ = -1; // no cursor: no detail
    OverlayBatch none = drawn(menu);
    for (unsigned id : {687u, 688u, 689u}) EXPECT_FALSE(spriteQuad(none, id));
}

TEST_F(PdaPages, AParagraphStaysCentredWhateverItsLineCount) {
    testkit::LocalsFile file;
    // Words of 5 glyphs: about 23 to a line of 220 units at scale 0.57.
    const auto words = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += i == 0 ? "WORDS" : " WORDS";
        return s;
    };
    file.strings = {"", "ALPHA", words(40), words(70)};
    const formats::LocalText own = formats::parseLocalText(testkit::writeLocals(file));
    std::vector<size_t> counts;
    for (int16_t id = 1; id <= 3; ++id) {
        OverlayBatch b = batch();
        PdaPainter{b, own}.paragraph(id, 465.0f);
        std::vector<float> ys;
        for (const TextRun& r : runs(b)) {
            if (ys.empty() || r.y != ys.back()) ys.push_back(r.y);
            EXPECT_NEAR(r.x + textWidth(r.glyphs, 0.57f, 0.55f) / 2.0f, 419.9f, 1e-3) << id;
        }
        ASSERT_FALSE(ys.empty());
        counts.push_back(ys.size());
        // The first line at c - (19.3 n - 7.3) / 2, so the block's middle is c - 6.
        EXPECT_NEAR((ys.front() + ys.back()) / 2.0f, (465.0f - 6.0f) * kDesign - 2.5764f, 1e-3) << id;
        for (size_t k = 1; k < ys.size(); ++k) EXPECT_NEAR(ys[k] - ys[k - 1], 19.3f * kDesign, 1e-3);
    }
    EXPECT_EQ(counts[0], 1u);
    EXPECT_GT(counts[1], counts[0]);
    EXPECT_GT(counts[2], counts[1]);
    OverlayBatch empty = batch();
    PdaPainter{empty, own}.paragraph(0, 465.0f);
    EXPECT_TRUE(empty.vertices.empty());
}

TEST_F(PdaPages, CollectiblePagesShowThePictureOrTheSummaryAndThePanelWithoutACursor) {
    Menu menu;
    menu.push(screen::kPauseMenu);
    menu.push(screen::kPda);
    menu.push(screen::kCollectibles);
    menu.cursor_ = -1;
    OverlayBatch panelOnly = drawn(menu);
    EXPECT_FALSE(spriteQuad(panelOnly, 702));
    bool panel = false;
    for (size_t i = 0; i + 5 < panelOnly.vertices.size(); i += 6)
        panel = panel || (panelOnly.vertices[i].colour == 0xFF423C10 &&
                          std::fabs(panelOnly.vertices[i].y - 270.19998f) < 1e-3f);
    EXPECT_TRUE(panel);
    menu.cursor_ = 2;
    OverlayBatch gear = drawn(menu);
    EXPECT_TRUE(spriteQuad(gear, 704));
    EXPECT_FALSE(spriteQuad(gear, 702));

    menu.collectibles_[0] = {PdaItemRow{.nameText = 1274, .countSuffix = " [3]", .descText = 1275, .spriteId = 706},
                             PdaItemRow{.nameText = 1248, .modelName = "pr_grenade"}};
    menu.collectibles_[3] = {PdaItemRow{.nameText = 1253, .summary = "AB  1/2", .spriteId = 681}};
    menu.cursor_ = 0;
    menu.push(screen::kCollectibleList);
    ASSERT_EQ(menu.collectibleCategory_, 0);
    menu.cursor_ = 0;
    OverlayBatch health = drawn(menu);
    const auto picture = spriteQuad(health, 706);
    ASSERT_TRUE(picture);
    EXPECT_NEAR((*picture)[0], 424.33334f - 288.66666f / 2.0f, 1e-3);
    EXPECT_NEAR((*picture)[3] - (*picture)[1], 144.33333f, 1e-3);
    const std::vector<TextRun> r = runs(health);
    const TextRun* description = runAt(r, 445.0f * kDesign - 2.6216f, kWhite);
    ASSERT_TRUE(description);
    EXPECT_FLOAT_EQ(description->x, 265.33334f);
    EXPECT_EQ(description->glyphs, 5); // "T1275"
    // The row's count follows its caption: "T1274 [3]".
    EXPECT_TRUE(runAt(r, (173.3f + 43.3f) * kDesign - 2.7346f, 0xFFC18B4C));
    EXPECT_EQ(runAt(r, (173.3f + 43.3f) * kDesign - 2.7346f, 0xFFC18B4C)->glyphs, 9);
    // Only "BACK" in the footer.
    EXPECT_FALSE(std::any_of(r.begin(), r.end(), [](const TextRun& x) { return x.x == 307.53333f; }));

    menu.cursor_ = 1; // a model row: no picture sprite
    OverlayBatch grenade = drawn(menu);
    EXPECT_FALSE(spriteQuad(grenade, 706));
    EXPECT_TRUE(spriteQuad(grenade, 698));

    menu.pop();
    menu.cursor_ = 3;
    menu.push(screen::kCollectibleList);
    menu.cursor_ = 0;
    const std::vector<TextRun> chapter = runs(drawn(menu));
    const TextRun* summary = runAt(chapter, 445.0f * kDesign - 2.6216f, kWhite);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->glyphs, 7); // "AB  1/2", the summary for a row without description
}

TEST_F(PdaPages, AListShowsNineEntriesFromTheScrollAndTheCursorEntrysText) {
    Menu menu;
    menu.push(screen::kPauseMenu);
    menu.push(screen::kPda);
    menu.journalCount_ = 12;
    menu.push(screen::kJournal);
    menu.scroll_ = 3;
    menu.cursor_ = 5;
    const std::vector<TextRun> r = runs(drawn(menu));
    int shown = 0;
    for (int i = 0; i < 10; ++i) {
        const float y = (185.3f + 40.0f * float(i)) * kDesign - 2.3051999f;
        for (const TextRun& x : r)
            if (std::fabs(x.y - y) < 1e-3f && x.x < 240.0f) {
                ++shown;
                EXPECT_NEAR(x.x + textWidth(x.glyphs, 0.51f, 0.7f), 229.80002f, 1e-3);
                EXPECT_EQ(x.colour, i == 2 ? kGold : kWhite) << i; // entry 5 at visible row 2
            }
    }
    EXPECT_EQ(shown, 9);
    const TextRun* title = runAt(r, 105.89027f, kGold);
    ASSERT_TRUE(title);
    EXPECT_FLOAT_EQ(title->x, 282.2f);
    const TextRun* description = runAt(r, 200.7f * kDesign - 2.5764f, kWhite);
    ASSERT_TRUE(description);
    EXPECT_FLOAT_EQ(description->x, 257.33334f);
    EXPECT_FALSE(std::any_of(r.begin(), r.end(), [](const TextRun& x) { return x.x == 307.53333f; }));

    menu.cursor_ = 40; // outside the list: no detail
    EXPECT_FALSE(spriteQuad(drawn(menu), 698));
    menu.pop();
    menu.push(screen::kChapterSelect);
    const std::vector<TextRun> chapters = runs(drawn(menu));
    EXPECT_TRUE(std::any_of(chapters.begin(), chapters.end(), [](const TextRun& x) { return x.x == 307.53333f; }));
}

} // namespace
} // namespace qz::app
