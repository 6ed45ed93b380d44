#include "app/frame/FrameHelpers.h"

#include "app/Music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qz::app {
namespace {

TEST(ProjectToScreen, MapsTheViewFrustumOntoPixels) {
    const ViewPair view{{0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}}; // looking along +X, Z up
    const int w = 1280, h = 720;
    const float fov = 60.0f;
    auto centre = projectToScreen(view, w, h, fov, {500.0f, 0.0f, 0.0f});
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 640.0f, 1e-3f);
    EXPECT_NEAR(centre->y, 360.0f, 1e-3f);

    // Edges of the field of view, in double precision: top edge y = 0,
    // right edge x = width (right of +X with Z up is -Y).
    const double d = 1000.0;
    const double t = std::tan(60.0 * M_PI / 180.0 / 2.0);
    auto top = projectToScreen(view, w, h, fov, {float(d), 0.0f, float(d * t)});
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->y, 0.0f, 0.05f);
    auto right = projectToScreen(view, w, h, fov, {float(d), float(-d * t * w / h), 0.0f});
    ASSERT_TRUE(right);
    EXPECT_NEAR(right->x, float(w), 0.05f);

    EXPECT_FALSE(projectToScreen(view, w, h, fov, {1.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(projectToScreen(view, w, h, fov, {-50.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(projectToScreen(view, w, h, fov, {1.01f, 0.0f, 0.0f}));
}

TEST(EnemyDebugLines, DrawsRingsAxisHeadingAndSight) {
    std::vector<render::LineSegment> lines;
    EnemyDebugView point;
    point.position = {10.0f, 20.0f, 30.0f};
    point.height = 200.0f;
    point.stateIndex = 3;
    point.seesPlayer = true;
    EnemyDebugView dead = point;
    dead.stateIndex = 5;
    dead.radius = 50.0f;
    const EnemyDebugView enemies[] = {point, dead};
    enemyDebugLines(enemies, {0.0f, 0.0f, 100.0f}, lines);

    // First enemy: 32 zero-length ring segments, axis, heading, sight line.
    ASSERT_EQ(lines.size(), 35u + 34u);
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(lines[i].from, lines[i].to) << i;
        EXPECT_EQ(lines[i].colour, 0xff0000ffu);
        EXPECT_EQ(lines[i].from.z, i % 2 == 0 ? 30.0f : 230.0f);
    }
    EXPECT_EQ(lines[32].to, glm::vec3(10.0f, 20.0f, 230.0f));
    EXPECT_NEAR(lines[33].to.x, 310.0f, 1e-3f);
    EXPECT_EQ(lines[33].from.z, 30.0f + 160.0f);
    EXPECT_EQ(lines[34].colour, 0xff00ffffu);
    EXPECT_EQ(lines[34].to, glm::vec3(0.0f, 0.0f, 100.0f));
    // A dead enemy: grey, no sight line; its first ring segment starts at angle 0.
    EXPECT_EQ(lines[35].colour, 0xff808080u);
    EXPECT_NEAR(lines[35].from.x, 60.0f, 1e-4f);
    EXPECT_EQ(lines.back().colour, 0xff808080u);
}

TEST(PlayingMusicName, TakesTheFirstPlayingNamedSlot) {
    EXPECT_EQ(playingMusicName(nullptr), "");
    Music music;
    EXPECT_EQ(playingMusicName(&music), "");
    music.slots[1].name = "loaded_only";
    music.slots[2].playing = true; // no name
    music.slots[5].name = "l1_theme";
    music.slots[5].playing = true;
    music.slots[6].name = "later";
    music.slots[6].playing = true;
    EXPECT_EQ(playingMusicName(&music), "l1_theme");
}

TEST(FormatUnsigned, AppliesTheFormatWithinItsBuffer) {
    EXPECT_EQ(formatUnsigned(" / %d", 12), " / 12");
    EXPECT_EQ(formatUnsigned("+%d", 0), "+0");
    const std::string longFormat = std::string(600, 'x') + "%d";
    EXPECT_EQ(formatUnsigned(longFormat.c_str(), 1).size(), 511u);
}

} // namespace
} // namespace qz::app
