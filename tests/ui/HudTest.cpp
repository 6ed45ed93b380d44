// The HUD drawn from records alone: each case's expected quads are worked
// out from the layout's numbers (window 1280 x 720: s = 1.5, group origin
// (64, 36), selector origin (64, 684)).
#include "UiFixtures.h"

#include "ui/Hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace qz::app {
namespace {

constexpr int32_t kW = 1280, kH = 720;
constexpr float kS = 1.5f;
constexpr float kOx = 64.0f, kOy = 36.0f; // 0.05 W, 0.05 H
constexpr int kSolid = -1;
constexpr int kText = -2;

/// Every sprite the HUD uses, each of its own size, plus the fixture font.
UiResources hudResources() {
    UiResources r = test::fixtureResources();
    const unsigned ids[] = {65, 69, 70, 71, 72, 74, 75, 76, 77, 78, 81, 82, 83, 84, 85, 86, 87, 88,
                            89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102};
    float x = 0;
    for (unsigned id : ids) {
        const int32_t w = int32_t(8 + id % 7 * 4), h = int32_t(6 + id % 5 * 6);
        r.sprites[id] = SpriteRect{x / 2048, 900 / 1024.0f, (x + float(w)) / 2048, (900 + float(h)) / 1024.0f, w, h};
        x += 64;
    }
    return r;
}

/// One drawn quad: a sprite (its id), a solid box or a text glyph, its
/// colour and pixel rectangle.
struct Quad {
    int what = kSolid;
    uint32_t colour = 0;
    float x = 0, y = 0, w = 0, h = 0;
};

std::ostream& operator<<(std::ostream& os, const Quad& q) {
    return os << (q.what == kSolid ? "solid" : q.what == kText ? "text" : "sprite " + std::to_string(q.what)) << " "
              << std::hex << q.colour << std::dec << " (" << q.x << ", " << q.y << ", " << q.w << " x " << q.h << ")";
}

std::vector<Quad> quadsOf(const OverlayBatch& batch, const UiResources& r) {
    std::vector<Quad> quads;
    for (size_t i = 0; i + 5 < batch.vertices.size(); i += 6) {
        const OverlayVertex& a = batch.vertices[i];
        const OverlayVertex& c = batch.vertices[i + 2];
        Quad q{kSolid, a.colour, a.x, a.y, c.x - a.x, c.y - a.y};
        if (a.u >= 0) {
            q.what = kText;
            for (const auto& [id, rect] : r.sprites)
                if (id != test::kPage0 && id != test::kPage1 && rect.u0 + 2 == a.u && rect.v0 == a.v &&
                    rect.u1 + 2 == c.u && rect.v1 == c.v)
                    q.what = int(id);
        }
        quads.push_back(q);
    }
    return quads;
}

void expectQuads(const std::vector<Quad>& actual, const std::vector<Quad>& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << testing::PrintToString(actual);
    for (size_t i = 0; i < actual.size(); ++i) {
        const Quad &a = actual[i], &e = expected[i];
        // A negative expected width leaves the size unchecked (text glyphs).
        const bool size = e.w < 0 || (test::near(a.w, e.w) && test::near(a.h, e.h));
        EXPECT_TRUE(a.what == e.what && a.colour == e.colour && test::near(a.x, e.x) && test::near(a.y, e.y) && size)
            << "quad " << i << ": got " << a << ", expected " << e;
    }
}

/// Sprite `id` at scale `scale` anchored at (px + dx s, py + dy s).
Quad sprite(const UiResources& r, unsigned id, uint32_t colour, bool centred, float px, float py, float dx, float dy,
            float scale) {
    const SpriteRect& rect = *r.sprite(id);
    const float w = float(rect.width) * scale * kS, h = float(rect.height) * scale * kS;
    float x = px + dx * kS, y = py + dy * kS;
    if (centred) x -= w / 2, y -= h / 2;
    return {int(id), colour, x, y, w, h};
}

Quad icon(const UiResources& r, unsigned id, uint32_t colour, float dx, float dy, float scale = 2.0f / 3.0f) {
    return sprite(r, id, colour, false, kOx, kOy, dx, dy, scale);
}

std::vector<Quad> draw(const Hud& hud, const UiResources& r) {
    OverlayBatch batch{kW, kH, &r, nullptr, {}};
    drawHud(hud, batch);
    return quadsOf(batch, r);
}

/// The quads of the vitals group at alpha byte `a`.
std::vector<Quad> vitals(const UiResources& r, uint32_t a, float meter, float bar, uint32_t healthRgb) {
    const uint32_t white = a << 24 | 0xFFFFFF;
    return {icon(r, 78, white, -5.3f, -3.1f),
            {kSolid, a << 24 | 0x00FF00, kOx + 14.9f * kS, kOy + (60 - meter) * kS, 7.4f * kS, meter * kS},
            icon(r, 77, white, 9.3f, 16.4f),
            {kSolid, a << 24 | 0x00FFFF, kOx + 35.1f * kS, kOy + (65.3f - bar) * kS, 21.333334f * kS, bar * kS},
            icon(r, 76, white, 35.1f, -2.7f),
            icon(r, 75, a << 24 | healthRgb, 9.8f, -2.7f)};
}

TEST(Hud, NothingToShowAppendsNothing) {
    const UiResources r = hudResources();
    EXPECT_TRUE(draw(Hud{}, r).empty());
}

TEST(Hud, VitalsMeterAndHealthBar) {
    const UiResources r = hudResources();
    struct Case {
        const char* name;
        float health, maxHealth, air, adrenaline;
        bool airMeter;
        float meter, bar;
    };
    const Case cases[] = {
        {"adrenaline while air is full", 1000, 2000, 1.0f, 0.25f, false, 11, 51.333336f / 2},
        {"air under water", 1000, 2000, 1.0f, 0.25f, true, 44, 51.333336f / 2},
        {"air running out", 1000, 2000, 0.5f, 0.25f, false, 22, 51.333336f / 2},
        {"no maximum: the ratio is clamped to full", 50, 0, 0.0f, 0.0f, false, 0, 51.333336f},
        {"adrenaline above 1 is clamped", 0, 2000, 1.0f, 3.0f, false, 44, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hud hud;
        hud.vitalsAlpha = 1;
        hud.health = c.health, hud.maxHealth = c.maxHealth, hud.air = c.air, hud.adrenaline = c.adrenaline;
        hud.airMeter = c.airMeter;
        const uint32_t rgb = c.health > 500 ? 0x0000FF00 : 0x000000FF;
        expectQuads(draw(hud, r), vitals(r, 255, c.meter, c.bar, rgb));
    }
}

TEST(Hud, HealthColoursAndAlphaRounding) {
    const UiResources r = hudResources();
    const std::pair<float, uint32_t> colours[] = {
        {2500, 0x00FF0000}, {2000, 0x00FF0000}, {1750, 0x00FF8000}, {1600, 0x00FFCC00}, {1500, 0x0000FF00},
        {1200, 0x0000FF00}, {1000, 0x0000FF00}, {750, 0x0000FF80},  {600, 0x0000FFCC},  {500, 0x000000FF},
        {-10, 0x000000FF},
    };
    for (const auto& [health, rgb] : colours) {
        Hud hud;
        hud.vitalsAlpha = 1;
        hud.health = health;
        hud.maxHealth = 2000;
        EXPECT_EQ(draw(hud, r).back().colour, 0xFF000000 | rgb) << "health " << health;
    }
    // The alpha byte is f x 255 + 0.5 truncated, with f capped at 1.
    const std::pair<float, uint32_t> alphas[] = {{1.0f / 15, 17}, {0.5f, 128}, {0.002f, 1}, {0.001f, 0},
                                                 {2.0f / 15, 34}, {1.5f, 255}, {0.998f, 254}};
    for (const auto& [alpha, byte] : alphas) {
        Hud hud;
        hud.vitalsAlpha = alpha;
        EXPECT_EQ(draw(hud, r).front().colour, byte << 24 | 0xFFFFFF) << "alpha " << alpha;
    }
}

std::vector<Quad> roundRow(const UiResources& r, uint32_t colour, std::vector<unsigned> ids, float firstX,
                           float spacing, float y) {
    std::vector<Quad> out;
    for (size_t i = 0; i < ids.size(); ++i) out.push_back(icon(r, ids[i], colour, firstX + float(i) * spacing, y));
    return out;
}

TEST(Hud, WeaponRoundsAndGrenades) {
    const UiResources r = hudResources();
    const uint32_t c = 0x80FFFFFF; // weaponAlpha 0.5
    struct Case {
        const char* name;
        int32_t weapon, clip, rounds, rounds2, parity;
        uint8_t dual;
        std::vector<Quad> rows;
    };
    const Case cases[] = {
        {"shotgun: the last loaded round is next", 2, 6, 4, 0, 0, 0,
         roundRow(r, c, {86, 86, 86, 88, 87, 87}, 66.8f, 11.7f, 36.6f)},
        {"a long clip is squeezed into 12 rounds' width", 0, 30, 0, 0, 0, 0,
         roundRow(r, c, std::vector<unsigned>(30, 84), 63.6f, 2.4f, 36.0f)},
        {"the speargun's wide spacing is never squeezed", 3, 14, 14, 0, 0, 0,
         [&] {
             std::vector<unsigned> ids(13, 89);
             ids.push_back(89); // its next-round icon is its loaded icon
             return roundRow(r, c, ids, 63.6f, 30.0f, 37.0f);
         }()},
        {"the vuzovozivu shows only its icon", 4, 0, 0, 0, 0, 0, {}},
        {"two guns, even shots: the second gun fires next", 0, 4, 3, 2, 6, 1,
         [&] {
             auto rows = roundRow(r, c, {83, 83, 83, 84}, 63.6f, 6.0f, 36.0f);
             const auto second = roundRow(r, c, {83, 85, 84, 84}, 63.6f, 6.0f, 43.1f);
             rows.insert(rows.end(), second.begin(), second.end());
             return rows;
         }()},
        {"two guns, odd shots: the first gun fires next", 1, 4, 3, 2, -1, 1,
         [&] {
             auto rows = roundRow(r, c, {83, 83, 85, 84}, 63.6f, 6.0f, 36.0f);
             const auto second = roundRow(r, c, {83, 83, 84, 84}, 63.6f, 6.0f, 43.1f);
             rows.insert(rows.end(), second.begin(), second.end());
             return rows;
         }()},
    };
    const unsigned icons[] = {96, 98, 99, 102, 97, 100, 101};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Hud hud;
        hud.weaponAlpha = 0.5f;
        hud.weapon = k.weapon, hud.clipSize = k.clip, hud.rounds = k.rounds, hud.rounds2 = k.rounds2;
        hud.shotParity = k.parity, hud.dualWield = k.dual;
        hud.grenades = 1, hud.grenadeCapacity = 3;
        std::vector<Quad> expected = {icon(r, icons[k.weapon], c, 59.1f, -4.9f, 0.65f)};
        expected.insert(expected.end(), k.rows.begin(), k.rows.end());
        for (int i = 0; i < 3; ++i) expected.push_back(icon(r, i < 1 ? 81 : 82, c, 63.6f + 9.0f * float(i), 52.0f));
        expectQuads(draw(hud, r), expected);
    }
}

TEST(Hud, WeaponOutsideTheTableSkipsOnlyItsGroup) {
    const UiResources r = hudResources();
    for (int32_t weapon : {7, 100, -1}) {
        Hud hud;
        hud.weapon = weapon;
        hud.weaponAlpha = 1;
        hud.clipSize = 6;
        hud.vitalsAlpha = 1;
        hud.selectorAlpha = 1;
        const std::vector<Quad> quads = draw(hud, r);
        ASSERT_GE(quads.size(), 6u + 5u);
        EXPECT_EQ(quads[6].what, 91) << weapon; // the selector follows the vitals directly
    }
}

TEST(Hud, Selector) {
    const UiResources r = hudResources();
    Hud hud;
    hud.selectorAlpha = 0.5f;
    hud.selector = 2;
    hud.healthPacks = 7;
    const float px = 64, py = 684;
    const uint32_t grey = 0x804D4D4D, white = 0x80FFFFFF;
    const std::vector<Quad> quads = draw(hud, r);
    const std::vector<Quad> sprites = {
        sprite(r, 91, 0x40FFFFFF, true, px, py, 104, -73, 2.0f / 3), // half of the group's alpha
        sprite(r, 92, grey, true, px, py, 104, -106.5f, 2.0f / 3),
        sprite(r, 93, grey, true, px, py, 71.1f, -72, 2.0f / 3),
        sprite(r, 94, white, true, px, py, 136.4f, -73.8f, 2.0f / 3),
        sprite(r, 95, grey, true, px, py, 103.6f, -38.2f, 2.0f / 3),
    };
    expectQuads(std::vector<Quad>(quads.begin(), quads.begin() + 5), sprites);
    // "7" has no glyph: the substitute, centred on (px + 114.3 s, py - 104.5 s).
    ASSERT_EQ(quads.size(), 6u);
    const Glyph& g = r.font.glyphs.at(0x18AF);
    const float width = (g.width + 2) * 0.5f * 0.55f - 1;
    EXPECT_EQ(quads[5].what, kText);
    EXPECT_EQ(quads[5].colour, white);
    EXPECT_TRUE(test::near(quads[5].x, px + 114.3f * kS - width / 2 * kS));
    EXPECT_TRUE(test::near(quads[5].y, py - 104.5f * kS));
}

TEST(Hud, ReticleMarkerAndPrompt) {
    const UiResources r = hudResources();
    struct Case {
        const char* name;
        uint8_t reticle;
        bool headShot;
        std::vector<Quad> quads;
    };
    const float rx = 640, ry = 360;
    const Case cases[] = {
        {"aiming without a target", 1, false, {sprite(r, 69, 0xC0FFFFFF, true, rx, ry, 0, 0, 0.35f)}},
        {"a target", 2, false, {sprite(r, 65, 0xFFFFFFFF, true, rx, ry, 0, 0, 0.35f)}},
        {"another target", 3, false, {sprite(r, 72, 0xFFFFFFFF, true, rx, ry, 0, 0, 0.35f)}},
        {"the small mode", 4, false, {sprite(r, 69, 0xFFFFFFFF, true, rx, ry, 0, 0, 0.175f)}},
        {"a head shot", 4, true,
         {sprite(r, 71, 0xFFFFFFFF, true, rx, ry, 0, 0, 0.35f),
          sprite(r, 74, 0xFFFFFFFF, true, rx + 0.5f * 11.2f * kS, ry - 2.0f * 11.2f * kS, 0, 0, 0.105f)}},
        {"a kind without sprite", 6, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hud hud;
        hud.reticle = c.reticle, hud.headShot = c.headShot;
        hud.reticleX = rx, hud.reticleY = ry, hud.headShotDx = 0.5f, hud.headShotDy = 2.0f;
        expectQuads(draw(hud, r), c.quads);
    }

    Hud hud;
    hud.marker = 1, hud.markerX = 100, hud.markerY = 200;
    hud.prompt = true, hud.promptX = 300, hud.promptY = 400;
    hud.promptLabel = "A";
    const std::vector<Quad> quads = draw(hud, r);
    ASSERT_EQ(quads.size(), 4u);
    expectQuads({quads[0], quads[1]}, {sprite(r, 65, 0xFFFFFFFF, true, 100, 200, 0, 0, 0.35f),
                                       sprite(r, 70, 0xE0FFFFFF, true, 300, 400, 0, 0, 0.21f)});
    const float half = ((10 + 2) * 0.5f * 0.6f - 1) / 2 * kS;
    // The shadow one canvas unit right and down, then the label.
    expectQuads({quads[2], quads[3]}, {{kText, 0xC0000000, 300 + kS - half, 400 - 24.72f * kS + kS, -1, -1},
                                       {kText, 0xFFFFFFFF, 300 - half, 400 - 24.72f * kS, -1, -1}});
}

TEST(Hud, Notices) {
    const UiResources r = hudResources();
    const auto a = [](float scale) { return (10 + 2) * 0.5f * scale - 1; }; // advance of 'A'
    {
        SCOPED_TRACE("a fading title card");
        Hud hud;
        hud.titleTime = 0.25; // half opacity: text alpha 128, band alpha 88
        hud.titleText = "A";
        hud.subtitleText = "A";
        const std::vector<Quad> quads = draw(hud, r);
        ASSERT_EQ(quads.size(), 3u);
        expectQuads({quads[0]}, {{kSolid, 0x58000000, 0, 200 * kS, kW, 80 * kS}});
        EXPECT_EQ(quads[1].colour, 0x80FFFFFF);
        EXPECT_TRUE(test::near(quads[1].x, kW / 2.0f - a(1.2f) / 2 * kS));
        EXPECT_TRUE(test::near(quads[1].y, 208 * kS));
        EXPECT_TRUE(test::near(quads[2].y, 250 * kS));
    }
    {
        SCOPED_TRACE("a pickup");
        Hud hud;
        hud.pickupTime = 3;
        hud.pickupText = "AA";
        const float w = 2 * a(0.55f) * kS; // two glyphs at 0.55
        const std::vector<Quad> quads = draw(hud, r);
        ASSERT_EQ(quads.size(), 3u);
        expectQuads({quads[0]}, {{kSolid, 0xB0000000, kW / 2.0f - (w + 24 * kS) / 2, 398 * kS, w + 24 * kS, 22 * kS}});
        EXPECT_EQ(quads[1].colour, 0xFFFFFFFF);
    }
    {
        SCOPED_TRACE("an empty popup still has its box");
        Hud hud;
        hud.popupTime = 1;
        expectQuads(draw(hud, r), {{kSolid, 0xB0000000, kW / 2.0f - 12 * kS, 56 * kS, 24 * kS, 26 * kS}});
    }
    {
        SCOPED_TRACE("a popup wrapped at 56 bytes");
        Hud hud;
        hud.popupTime = 0.1; // t = 0.2: box alpha 35, text alpha 51
        hud.popupText = std::string(60, 'A') + " A";  // a word longer than 56 bytes stays whole
        const std::vector<Quad> quads = draw(hud, r);
        ASSERT_EQ(quads.size(), 1u + 61u);
        const float m = 60 * a(0.55f) * kS;
        expectQuads({quads[0]}, {{kSolid, 0x23000000, kW / 2.0f - m / 2 - 12 * kS, 56 * kS, m + 24 * kS, 44 * kS}});
        EXPECT_EQ(quads[1].colour, 0x33FFFFFF);
        EXPECT_TRUE(test::near(quads[1].x, 160 + (320 - 60 * a(0.55f) / 2) * kS));
        EXPECT_TRUE(test::near(quads[1].y, 60 * kS));
        EXPECT_TRUE(test::near(quads[61].x, 160 + (320 - a(0.55f) / 2) * kS));
        EXPECT_TRUE(test::near(quads[61].y, 78 * kS));
    }
}

/// A HUD with every group up: two guns with full clips, grenades, health
/// packs.
Hud everyGroupUp() {
    Hud hud;
    hud.health = hud.maxHealth = 1000.0f;
    hud.vitalsAlpha = hud.weaponAlpha = hud.selectorAlpha = 1.0f;
    hud.dualWield = 1;
    hud.clipSize = hud.rounds = hud.rounds2 = 12;
    hud.grenadeCapacity = hud.grenades = 4;
    hud.healthPacks = 2;
    return hud;
}

// The kept HUD against a fresh drawing, one change at a time: each field
// drawHud reads, the window size and, while a text shows, the button
// labels; after each frame its quads (behind what the batch held before)
// equal drawHud's of the same frame.
TEST(KeptHud, EveryFrameAppendsWhatDrawHudDraws) {
    const UiResources r = hudResources();
    UiResources other = hudResources();
    other.sprites[69].width = 99; // the free-aim reticle
    ButtonLabels labels;
    labels.labels[0] = "A";
    using Change = void (*)(Hud&, OverlayBatch&, ButtonLabels&);
    const std::pair<const char*, Change> changes[] = {
        {"first frame", [](Hud&, OverlayBatch&, ButtonLabels&) {}},
        {"nothing", [](Hud&, OverlayBatch&, ButtonLabels&) {}},
        {"health", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.health = 400.0f; }},
        {"vitals fade", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.vitalsAlpha = 0.5f; }},
        {"a round fired", [](Hud& h, OverlayBatch&, ButtonLabels&) { --h.rounds, ++h.shotParity; }},
        {"grenades", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.grenades = 1; }},
        {"selector", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.selector = 2; }},
        {"health packs", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.healthPacks = 9; }},
        {"reticle moves", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.reticle = 3, h.reticleX = 500.0f; }},
        {"head shot", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.headShot = true, h.headShotDx = 0.5f; }},
        {"marker", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.marker = 2, h.markerY = 90.0f; }},
        {"prompt", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.prompt = true, h.promptLabel = "\xE1\xA0\x81"; }},
        {"labels under the prompt", [](Hud&, OverlayBatch&, ButtonLabels& l) { l.labels[0] = "A/A"; }},
        {"prompt gone", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.prompt = false; }},
        {"labels with no text shown", [](Hud&, OverlayBatch&, ButtonLabels& l) { l.labels[0] = "A"; }},
        {"popup", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.popupTime = 2.0, h.popupText = "A \xE1\xA0\x81"; }},
        {"labels under the popup", [](Hud&, OverlayBatch&, ButtonLabels& l) { l.labels[0] = "AAA"; }},
        {"popup fades", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.popupTime = 0.25; }},
        {"title", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.titleTime = 1.0, h.titleText = "A"; }},
        {"window", [](Hud&, OverlayBatch& b, ButtonLabels&) { b.width = 1024, b.height = 768; }},
        {"no labels", [](Hud&, OverlayBatch& b, ButtonLabels&) { b.labels = nullptr; }},
        {"weapon", [](Hud& h, OverlayBatch&, ButtonLabels&) { h.weapon = 2, h.dualWield = 0, h.clipSize = 6; }},
        {"everything hidden", [](Hud& h, OverlayBatch&, ButtonLabels&) {
             h.vitalsAlpha = h.weaponAlpha = h.selectorAlpha = 0.0f;
             h.reticle = h.marker = 0;
             h.popupTime = h.titleTime = 0.0;
         }},
        {"nothing again", [](Hud&, OverlayBatch&, ButtonLabels&) {}},
    };
    Hud hud = everyGroupUp();
    // Byte for byte: the kept quads are the drawn ones.
    const auto expectSame = [](const std::vector<OverlayVertex>& kept, const std::vector<OverlayVertex>& drawn) {
        ASSERT_EQ(kept.size(), drawn.size());
        EXPECT_EQ(std::memcmp(kept.data(), drawn.data(), kept.size() * sizeof(OverlayVertex)), 0);
    };
    OverlayBatch batch{kW, kH, &r, &labels, {}};
    KeptHud kept;
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change(hud, batch, labels);
        batch.vertices.clear();
        batch.fillRect(0xFF000000u, 0, 0, 1, 1); // what the frame drew before the HUD
        kept.draw(hud, batch);
        OverlayBatch fresh{batch.width, batch.height, batch.resources, batch.labels, {}};
        fresh.fillRect(0xFF000000u, 0, 0, 1, 1);
        drawHud(hud, fresh);
        expectSame(batch.vertices, fresh.vertices);
    }
    // Other art at another address is drawn again (the reticle differs).
    batch.resources = &other;
    hud.reticle = 1;
    OverlayBatch fresh{batch.width, batch.height, &other, batch.labels, {}};
    drawHud(hud, fresh);
    batch.vertices.clear();
    kept.draw(hud, batch);
    expectSame(batch.vertices, fresh.vertices);
}

// The kept HUD drawn first into the frame's list, frame after frame: what
// the frame does to the list between its HUD drawings (painters appending
// after the HUD, a frame without the HUD that empties and refills it) and
// the HUD's changes; after each frame the list is exactly drawHud's quads.
TEST(KeptHud, DrawnFirstTheListIsWhatDrawHudDraws) {
    const UiResources r = hudResources();
    ButtonLabels labels;
    struct Frame {
        const char* what;
        void (*change)(Hud&);
        void (*between)(OverlayBatch&); ///< what the list went through since the last frame's HUD
        bool listKept;                  ///< the frame says the list is still the one the HUD began
    };
    const auto none = [](OverlayBatch&) {};
    const auto menusAfter = [](OverlayBatch& b) {
        for (int i = 0; i < 40; ++i) b.fillRect(0xFF00FF00u, float(i), 0, 1, 1);
    };
    const auto otherFrame = [](OverlayBatch& b) { // the HUD hidden: a longer list of other quads
        b.vertices.clear();
        for (int i = 0; i < 400; ++i) b.fillRect(0xFF0000FFu, float(i), 1, 1, 1);
    };
    const auto emptied = [](OverlayBatch& b) { b.vertices.clear(); };
    const Frame frames[] = {
        {"first frame", [](Hud&) {}, none, false},
        {"nothing", [](Hud&) {}, none, true},
        {"menus drawn after it", [](Hud&) {}, menusAfter, true},
        {"a round fired", [](Hud& h) { --h.rounds, ++h.shotParity; }, menusAfter, true},
        {"fewer quads", [](Hud& h) { h.selectorAlpha = 0.0f; }, none, true},
        {"more quads again", [](Hud& h) { h.selectorAlpha = 1.0f; }, menusAfter, true},
        {"a frame of other quads", [](Hud&) {}, otherFrame, false},
        {"back in place", [](Hud&) {}, menusAfter, true},
        {"an emptied list", [](Hud&) {}, emptied, false},
        {"the reticle moves", [](Hud& h) { h.reticle = 1, h.reticleX = 300.0f; }, otherFrame, false},
        {"nothing again", [](Hud&) {}, none, true},
    };
    Hud hud = everyGroupUp();
    OverlayBatch batch{kW, kH, &r, &labels, {}};
    KeptHud kept;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        f.change(hud);
        f.between(batch);
        kept.drawFirst(hud, batch, f.listKept);
        OverlayBatch fresh{kW, kH, &r, &labels, {}};
        drawHud(hud, fresh);
        ASSERT_EQ(batch.vertices.size(), fresh.vertices.size());
        EXPECT_EQ(std::memcmp(batch.vertices.data(), fresh.vertices.data(), fresh.vertices.size() * sizeof(OverlayVertex)),
                  0);
    }
    // A drawing behind other quads (the binoculars) between two first
    // drawings: the list no longer begins with the quads, whatever the
    // caller says.
    batch.vertices.clear();
    batch.fillRect(0xFF000000u, 0, 0, 1, 1);
    kept.draw(hud, batch);
    kept.drawFirst(hud, batch, true);
    OverlayBatch fresh{kW, kH, &r, &labels, {}};
    drawHud(hud, fresh);
    ASSERT_EQ(batch.vertices.size(), fresh.vertices.size());
    EXPECT_EQ(std::memcmp(batch.vertices.data(), fresh.vertices.data(), fresh.vertices.size() * sizeof(OverlayVertex)), 0);
}

} // namespace
} // namespace qz::app
