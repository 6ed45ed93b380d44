#include "app/game/OverlayAssembly.h"

#include "support/archive/Archive.h"
#include "support/archive/RawImage.h"
#include "vrx/BigfileSet.h"

#include "../../ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace qz::app {
namespace {

using test::expectImage;
using test::expectVertices;

constexpr int32_t kW = 640, kH = 480; // canvas scale 1

/// The UI fixture with the marker sprites, each of its own size.
UiResources markerResources() {
    UiResources r = test::fixtureResources();
    const auto rect = [](float x, float y, int32_t w, int32_t h) {
        return SpriteRect{x / 2048.0f, y / 1024.0f, (x + float(w)) / 2048.0f, (y + float(h)) / 1024.0f, w, h};
    };
    r.sprites[65] = rect(0, 600, 40, 40);   // second marker, target reticle
    r.sprites[69] = rect(100, 600, 60, 60); // free-aim reticle
    r.sprites[70] = rect(200, 600, 20, 20); // grapple prompt
    r.sprites[72] = rect(300, 600, 80, 80); // locked reticle
    r.sprites[kBinocularSprite] = rect(400, 0, 512, 256);
    return r;
}

/// A projection that puts world (x, y) at pixel (x, y) and refuses z < 0.
std::optional<glm::vec2> flat(glm::vec3 p) {
    if (p.z < 0.0f) return std::nullopt;
    return glm::vec2(p.x, p.y);
}

/// The quad spriteAt draws centred at (x, y) at `scale` (canvas scale 1).
void expectSprite(std::vector<OverlayVertex>& out, const UiResources& r, unsigned id, uint32_t colour, float x,
                  float y, float scale) {
    const SpriteRect& s = *r.sprite(id);
    const float w = float(s.width) * scale, h = float(s.height) * scale;
    expectImage(out, 0, colour, x - w / 2, y - h / 2, w, h, s.u0, s.v0, s.u1, s.v1);
}

std::vector<OverlayVertex> drawn(const Hud& hud, const UiResources& r) {
    OverlayBatch batch{kW, kH, &r, nullptr, {}};
    drawHud(hud, batch);
    return batch.vertices;
}

// The aim modes 0 to 4 and the vertex lists they draw.
TEST(OverlayAssembly, AimModesAndTheirVertices) {
    const UiResources r = markerResources();
    struct Case {
        const char* what;
        MarkerInputs in;
        uint8_t mode;
        float x, y;
        unsigned sprite;
        uint32_t colour;
        float scale;
    };
    MarkerInputs base;
    base.width = kW;
    base.height = kH;
    const auto with = [&](auto change) {
        MarkerInputs in = base;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"not aiming", with([](MarkerInputs& in) { in.target = glm::vec3(5, 5, 5); }), 0, 0, 0, 0, 0, 0},
        {"free aim", with([](MarkerInputs& in) { in.aiming = true; }), 1, 320, 240, 69, 0xC0FFFFFF, 0.35f},
        {"target", with([](MarkerInputs& in) { in.aiming = true, in.target = glm::vec3(100, 50, 1); }), 2, 100, 50,
         65, 0xFFFFFFFF, 0.35f},
        {"locked", with([](MarkerInputs& in) { in.aiming = true, in.target = glm::vec3(10, 20, 1), in.locked = true; }),
         3, 10, 20, 72, 0xFFFFFFFF, 0.35f},
        {"alternate aim", with([](MarkerInputs& in) { in.aiming = true, in.alternateAim = true; }), 4, 320, 240, 69,
         0xFFFFFFFF, 0.175f},
        {"locked target behind the camera",
         with([](MarkerInputs& in) { in.aiming = true, in.target = glm::vec3(10, 20, -1), in.locked = true; }), 0, 0,
         0, 0, 0, 0},
        {"reticles off", with([](MarkerInputs& in) { in.aiming = true, in.reticles = false; }), 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Hud hud;
        hud.reticle = 7; // stale values are cleared
        hud.marker = 2;
        placeHudMarkers(hud, c.in, flat);
        EXPECT_EQ(hud.reticle, c.mode) << c.what;
        EXPECT_EQ(hud.marker, 0) << c.what;
        std::vector<OverlayVertex> expected;
        if (c.mode != 0) expectSprite(expected, r, c.sprite, c.colour, c.x, c.y, c.scale);
        SCOPED_TRACE(c.what);
        expectVertices(drawn(hud, r), expected);
    }
}

TEST(OverlayAssembly, HeadShotSecondAndGrappleMarkers) {
    const UiResources r = markerResources();
    MarkerInputs in;
    in.width = kW;
    in.height = kH;
    in.aiming = true;
    in.target = glm::vec3(100, 100, 1);
    in.headShotOpen = true;
    in.headShot = {0.5f, -1.0f};
    in.second = glm::vec3(200, 150, 1);
    in.grapple = glm::vec3(400, 300, 1);
    in.prompt = "hold";
    Hud hud;
    placeHudMarkers(hud, in, flat);
    EXPECT_EQ(hud.reticle, 2);
    EXPECT_TRUE(hud.headShot);
    EXPECT_EQ(hud.headShotDx, 0.5f);
    EXPECT_EQ(hud.headShotDy, -1.0f);
    EXPECT_EQ(hud.marker, 2);
    EXPECT_EQ(hud.markerX, 200.0f);
    EXPECT_TRUE(hud.prompt);
    EXPECT_EQ(hud.promptX, 400.0f);
    EXPECT_EQ(hud.promptLabel, "hold");

    hud.promptLabel.clear(); // no font glyphs for the label here
    std::vector<OverlayVertex> expected;
    expectSprite(expected, r, 65, 0xFFFFFFFF, 200, 150, 0.35f); // the second marker, under the reticle
    expectSprite(expected, r, 70, 0xE0FFFFFF, 400, 300, 0.21f); // head-shot sprite 71 and pip 74 are absent here
    expectVertices(drawn(hud, r), expected);

    // A second target off screen, no aiming, an attached rope, reticles off.
    in.second = glm::vec3(0, 0, -5);
    placeHudMarkers(hud, in, flat);
    EXPECT_EQ(hud.marker, 0);
    in.reticles = false;
    in.second = glm::vec3(5, 5, 5);
    placeHudMarkers(hud, in, flat);
    EXPECT_EQ(hud.reticle, 0);
    EXPECT_FALSE(hud.headShot);
    EXPECT_EQ(hud.marker, 0) << "reticles off clears the second marker too";
    EXPECT_TRUE(hud.prompt) << "but not the grapple marker";
    in.grappleAttached = true;
    placeHudMarkers(hud, in, flat);
    EXPECT_FALSE(hud.prompt);
    in.aiming = false;
    in.grappleAttached = false;
    in.reticles = true;
    placeHudMarkers(hud, in, flat);
    EXPECT_EQ(hud.marker, 0) << "no second marker without aiming";
}

TEST(OverlayAssembly, BinocularsCoverTheWindow) {
    const UiResources r = markerResources();
    OverlayBatch batch{1280, 720, &r, nullptr, {}};
    drawBinoculars(batch);
    const SpriteRect& s = *r.sprite(kBinocularSprite);
    std::vector<OverlayVertex> expected;
    expectImage(expected, 0, 0xFFFFFFFF, 0, 0, 1280, 720, s.u0, s.v0, s.u1, s.v1);
    expectVertices(batch.vertices, expected);
    UiResources none = test::fixtureResources();
    OverlayBatch empty{1280, 720, &none, nullptr, {}};
    drawBinoculars(empty);
    EXPECT_TRUE(empty.vertices.empty());
}

TEST(OverlayAssembly, PdaBackdropByAspect) {
    EXPECT_EQ(pdaBackdropName(389, 250), "pda_bg_1280") << "exactly 1.556";
    EXPECT_EQ(pdaBackdropName(1555, 1000), "pda_bg_960");
    EXPECT_EQ(pdaBackdropName(1280, 720), "pda_bg_1280");
    EXPECT_EQ(pdaBackdropName(1024, 768), "pda_bg_960");
    EXPECT_EQ(pdaBackdropName(2, 0), "pda_bg_1280") << "a height of 0 counts as 1";
    for (int s = 0; s < 40; ++s)
        EXPECT_EQ(isPdaScreen(uint8_t(s)), s == 9 || s == 13 || s == 14 || s == 15 || s == 16 || s == 20 || s == 31);
}

GallerySource gallery(std::map<std::pair<int, int>, GalleryEntry> entries, std::vector<int32_t> unlocked) {
    return {[entries](int32_t c, int32_t i) -> std::optional<GalleryEntry> {
                const auto at = entries.find({c, i});
                return at == entries.end() ? std::nullopt : std::optional(at->second);
            },
            [unlocked](int32_t c) { return std::find(unlocked.begin(), unlocked.end(), c) != unlocked.end(); }};
}

TEST(OverlayAssembly, GalleryPictureNames) {
    const GallerySource source = gallery(
        {{{0, 0}, {1, 100, "concept_a"}},
         {{0, 1}, {2, 101, "concept_b"}},
         {{4, 0}, {3, 100, "concept_e"}},
         {{1, 0}, {295, 0, "outfit_casual"}},
         {{1, 1}, {301, 0, "outfit_default"}},
         {{1, 2}, {303, 0, "outfit_wetsuit"}}},
        {100, 3});
    struct Case {
        int32_t category, cursor;
        std::string name;
    };
    const Case cases[] = {
        {0, 0, "concept_a"},       {0, 1, "locked_concept"},  {0, 2, ""}, // no entry: nothing
        {-3, 0, "concept_a"},      {9, 0, "concept_e"},       {4, 0, "concept_e"},
        {5, 0, "outfit_default"},  {5, 2, "outfit_wetsuit"},  // row 2: condition 3, image 303
        {5, 1, "locked_concept"},  // condition 4
        {5, 10, "locked_concept"}, {5, -1, "locked_concept"},
    };
    for (const Case& c : cases) EXPECT_EQ(galleryPictureName(c.category, c.cursor, source), c.name) << c.category << "/" << c.cursor;
    const GallerySource noImage = gallery({{{1, 0}, {295, 0, "x"}}}, {3});
    EXPECT_EQ(galleryPictureName(5, 2, noImage), "") << "an image id no entry has leaves the picture as it is";
    EXPECT_EQ(galleryPictureName(5, 0, GallerySource{}), "");
}

TEST(OverlayAssembly, GalleryImagesLoadOncePerName) {
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000",
                          {{"pc-w\\image\\concept_a.raw", testkit::writeRawImage({3, 2, testkit::rawPixelPattern(3, 2)})}});
    const vrx::BigfileSet archives(dir.path(), 1);
    GalleryImage g;
    std::vector<std::string> log;
    const auto sink = [&](const std::string& line) { log.push_back(line); };
    updateGalleryImage(g, "concept_a", archives, sink);
    EXPECT_EQ(g.version, 1u);
    EXPECT_EQ(g.image.width, 3u);
    updateGalleryImage(g, "concept_a", archives, sink);
    updateGalleryImage(g, "", archives, sink);
    EXPECT_EQ(g.version, 1u) << "the same entry again, or no name: no reload";
    for (int frame = 0; frame < 3; ++frame) updateGalleryImage(g, "locked_concept", archives, sink);
    EXPECT_EQ(g.version, 2u);
    EXPECT_EQ(g.image.width, 0u);
    EXPECT_TRUE(g.image.pixels.empty());
    EXPECT_EQ(log, std::vector<std::string>{"qz-game: pc-w\\image\\locked_concept.raw missing\n"})
        << "reported once, not every frame";
    updateGalleryImage(g, "concept_a", archives, sink);
    EXPECT_EQ(g.version, 3u);
    EXPECT_EQ(g.image.pixels.size(), 24u);
}

TEST(OverlayAssembly, ThePictureViewKeepsThePictureOfTheChosenRow) {
    // The gallery's second category with three pictures, all unlocked
    // (condition -1), opened from the title's extras ring.
    ExtrasLists lists;
    lists[1] = {{10, -1, "concept_a", ""}, {11, -1, "concept_b", ""}, {12, -1, "concept_c", ""}};
    Menu menu;
    menu.extras_ = &lists;
    menu.push(screen::kMainMenu);
    menu.push(screen::kExtras);
    EXPECT_EQ(galleryRow(menu), -1) << "the extras ring shows no picture";
    for (MenuInput in : {MenuInput::Right, MenuInput::Down, MenuInput::Accept, MenuInput::Down, MenuInput::Down})
        menu.handleInput(in);
    ASSERT_EQ(menu.top(), screen::kExtrasList);
    ASSERT_EQ(menu.extrasCategory_, 1);
    EXPECT_EQ(galleryRow(menu), 2);

    const GallerySource source{[&](int32_t c, int32_t i) -> std::optional<GalleryEntry> {
                                   const std::vector<ExtrasEntry>& list = lists[size_t(c)];
                                   if (i < 0 || size_t(i) >= list.size()) return std::nullopt;
                                   return GalleryEntry{list[size_t(i)].nameText, list[size_t(i)].condition,
                                                       list[size_t(i)].picture};
                               },
                               [](int32_t condition) { return condition < 0; }};
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000",
                          {{"pc-w\\image\\concept_c.raw", testkit::writeRawImage({2, 2, testkit::rawPixelPattern(2, 2)})}});
    const vrx::BigfileSet archives(dir.path(), 1);
    GalleryImage g;
    const auto frame = [&] {
        updateGalleryImage(g, galleryPictureName(menu.extrasCategory_, galleryRow(menu), source), archives,
                           [](const std::string&) {});
    };
    frame();
    ASSERT_EQ(g.name, "concept_c");
    ASSERT_EQ(g.version, 1u);

    // Accept opens the picture view, whose own cursor is 0: the picture is
    // still the chosen row's, not reloaded; back on the list it stays too.
    menu.handleInput(MenuInput::Accept);
    ASSERT_EQ(menu.top(), screen::kExtrasPicture);
    EXPECT_EQ(menu.cursor_, 0);
    EXPECT_EQ(galleryRow(menu), 2);
    frame();
    EXPECT_EQ(g.name, "concept_c");
    EXPECT_EQ(g.version, 1u);
    EXPECT_EQ(g.image.width, 2u);
    menu.handleInput(MenuInput::Back);
    ASSERT_EQ(menu.top(), screen::kExtrasList);
    frame();
    EXPECT_EQ(g.version, 1u);
}

TEST(OverlayAssembly, TheMovieFrameSpansTheWidthCentred) {
    OverlayBatch batch{1280, 720, nullptr, nullptr, {}};
    drawMovieFrame(batch, 640, 480); // 4:3 on 16:9: 960 high, 120 above the top
    std::vector<OverlayVertex> expected;
    expectImage(expected, 1, 0xffa8a8a8, 0, -120, 1280, 960, 0, 0, 1, 1);
    drawMovieFrame(batch, 0, 100); // no width: as if 1
    expectImage(expected, 1, 0xffa8a8a8, 0, (720.0f - 128000.0f) * 0.5f, 1280, 128000, 0, 0, 1, 1);
    expectVertices(batch.vertices, expected);
}

} // namespace
} // namespace qz::app
