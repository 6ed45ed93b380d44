#include "app/frame/FrameCamera.h"

#include "app/tables/DummyTarget.h"
#include "game/world/combat/ScreenFade.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::app {
namespace {

game::CameraPose pose(glm::vec3 position, glm::vec3 target, float fov) {
    game::CameraPose p;
    p.position = position;
    p.target = target;
    p.fov = fov;
    return p;
}

TEST(InterpolateView, BlendsFromThePreviousTick) {
    const game::CameraPose previous = pose({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 50.0f);
    game::CameraPose current = pose({100.0f, 0.0f, 0.0f}, {110.0f, 0.0f, 0.0f}, 70.0f);
    current.up = {0.0f, 1.0f, 1.0f};

    const ViewValues atPrevious = interpolateView(previous, current, 0.0);
    EXPECT_EQ(atPrevious.eye, previous.position);
    EXPECT_EQ(atPrevious.fov, 50.0f);
    EXPECT_EQ(atPrevious.up, glm::vec3(0.0f, 0.0f, 1.0f));
    const ViewValues quarter = interpolateView(previous, current, 0.25);
    EXPECT_FLOAT_EQ(quarter.eye.x, 25.0f);
    EXPECT_FLOAT_EQ(quarter.fov, 55.0f);
    EXPECT_NEAR(glm::length(quarter.up), 1.0f, 1e-6f);
    // A new camera (previous field of view 0) is not blended.
    EXPECT_EQ(interpolateView(pose({}, {}, 0.0f), current, 0.5).fov, 70.0f);
}

TEST(BuildCamera, LooksAtTheTargetWithTheGamesPlanes) {
    ViewValues view;
    view.eye = {0.0f, 0.0f, 0.0f};
    view.target = {0.0f, 100.0f, 100.0f};
    view.fov = 0.0f;
    const render::Camera c = buildCamera(view, 65.0f, std::nullopt, {}, {}, 0.5);
    EXPECT_EQ(c.fovDeg, 65.0f);
    EXPECT_EQ(c.zNear, 5.0f);
    EXPECT_EQ(c.zFar, 200000.0f);
    EXPECT_NEAR(c.yaw, float(M_PI / 2), 1e-6f);
    EXPECT_NEAR(c.pitch, float(M_PI / 4), 1e-6f);
}

TEST(BuildCamera, CommandLineCameraOverridesAndIgnoresTheShake) {
    ViewValues view;
    view.target = {100.0f, 0.0f, 0.0f};
    view.fov = 60.0f;
    ShakeValues shake;
    shake.values = {10.0f, 10.0f, 10.0f, 0.1f, 0.1f, 0.1f, 0.5f};
    // Target at the eye keeps the game camera's yaw and pitch; a field of
    // view and near plane of 0 keep the game's.
    std::array<float, 11> values{500.0f, 0.0f, 0.0f, 500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    render::Camera c = buildCamera(view, 60.0f, values, shake, shake, 1.0);
    EXPECT_EQ(c.position, glm::vec3(500.0f, 0.0f, 0.0f));
    EXPECT_NEAR(c.yaw, 0.0f, 1e-6f);
    EXPECT_EQ(c.fovDeg, 60.0f);
    EXPECT_EQ(c.zNear, 5.0f);
    values[4] = 100.0f;
    values[9] = 30.0f;
    values[10] = 2.0f;
    c = buildCamera(view, 60.0f, values, shake, shake, 1.0);
    EXPECT_NEAR(c.yaw, float(M_PI / 2), 1e-6f);
    EXPECT_EQ(c.fovDeg, 30.0f);
    EXPECT_EQ(c.zNear, 2.0f);
}

TEST(BuildCamera, ShakeMovesAlongTheViewAxesAndKeepsTheFieldOfViewBounded) {
    ViewValues view;
    view.target = {100.0f, 0.0f, 0.0f}; // forward +X, right -Y, up +Z
    view.fov = 60.0f;
    ShakeValues offsets;
    offsets.values = {2.0f, 3.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const render::Camera moved = buildCamera(view, 60.0f, std::nullopt, {}, offsets, 0.5);
    EXPECT_NEAR(moved.position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(moved.position.y, -1.0f, 1e-5f);
    EXPECT_NEAR(moved.position.z, -1.5f, 1e-5f); // the second offset points down from the view
    EXPECT_NEAR(moved.yaw, 0.0f, 1e-5f);

    ShakeValues wide;
    wide.values[6] = 3.0f;
    EXPECT_NEAR(buildCamera(view, 60.0f, std::nullopt, wide, wide, 0.0).fovDeg, 3.0415928f * 57.29578f, 1e-3f);
    ShakeValues narrow;
    narrow.values[6] = -3.0f;
    EXPECT_NEAR(buildCamera(view, 60.0f, std::nullopt, narrow, narrow, 0.0).fovDeg, 0.1f * 57.29578f, 1e-4f);

    // A yaw about the down axis turns the view in yaw only, clockwise seen
    // from above.
    ShakeValues turn;
    turn.values[4] = 0.25f;
    const render::Camera turned = buildCamera(view, 60.0f, std::nullopt, turn, turn, 0.0);
    EXPECT_NEAR(turned.yaw, -0.25f, 1e-4f);
    EXPECT_NEAR(turned.pitch, 0.0f, 1e-5f);
    EXPECT_EQ(turned.fovDeg, 60.0f * 0.017453292f * 57.29578f);
}

TEST(WaterColour, AutoFollowsTheChapterAndTheLinePrintsOnChange) {
    const struct {
        int setting, chapter, preset;
    } cases[] = {{0, 0, 6}, {0, 2, 2}, {0, 8, 5}, {0, 9, 0}, {0, -1, 0}, {1, 2, 0}, {3, 5, 2}, {7, 0, 6}, {8, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(chooseWaterColor(c.setting, c.chapter), c.preset) << c.setting << " " << c.chapter;

    WaterColourMemory memory;
    EXPECT_EQ(waterColourLine(memory, false, 2, 0, 2), "");
    const std::string first = waterColourLine(memory, true, 2, 0, 2);
    EXPECT_EQ(first.rfind("qz-game: water colour coral_lagoon (setting auto, chapter 2): extinction/m ", 0), 0u)
        << first;
    EXPECT_EQ(first.back(), '\n');
    EXPECT_EQ(waterColourLine(memory, true, 2, 0, 2), "");
    EXPECT_EQ(waterColourLine(memory, false, 4, 0, 4), "");
    EXPECT_NE(waterColourLine(memory, true, 4, 0, 4), "");
    EXPECT_EQ(waterColourLine(memory, true, 0, 1, 4).rfind("qz-game: water colour original (setting original", 0), 0u);
}

TEST(DebugLines, ShotsTargetsAndGrappleInOrder) {
    std::vector<render::LineSegment> lines;
    std::vector<RecentShot> shots{{{0, 0, 0}, {1, 0, 0}, true, 100}, {{0, 0, 0}, {2, 0, 0}, false, 87}};
    game::DummyTarget alive, dead;
    dead.health_ = 0.0f;
    game::DummyTarget nan;
    nan.health_ = std::nanf("");
    const game::DummyTarget* targets[] = {&alive, &dead, &nan};
    const render::LineSegment collision[] = {{{0, 0, 0}, {0, 0, 9}, 7u}};
    const glm::vec3 rope[] = {{10, 0, 0}, {20, 0, 0}};
    DebugLineInputs in;
    in.collision = collision;
    in.targets = targets;
    in.grapple = true;
    in.playerPosition = {30.0f, 0.0f, 0.0f};
    in.ropePoints = rope;
    in.anchor = {0.0f, 0.0f, 0.0f};
    buildDebugLines(lines, shots, 112, in);

    // The shot of tick 87 is older than 12 ticks: dropped from the list too.
    ASSERT_EQ(shots.size(), 1u);
    ASSERT_EQ(lines.size(), 1u + 1u + 3u * 41u + 3u);
    EXPECT_EQ(lines[0].colour, 7u);
    EXPECT_EQ(lines[1].colour, 0xff00ffffu);
    EXPECT_EQ(lines[2].colour, 0xff3030ffu);
    EXPECT_EQ(lines[2 + 41].colour, 0xff808080u);
    EXPECT_EQ(lines[2 + 82].colour, 0xff808080u);
    const size_t g = 2 + 123;
    EXPECT_EQ(lines[g].from, glm::vec3(30.0f, 0.0f, 400.0f));
    EXPECT_EQ(lines[g].to, rope[1]);
    EXPECT_EQ(lines[g + 1].to, rope[0]);
    EXPECT_EQ(lines[g + 2].to, in.anchor);

    // A shot is kept up to 12 ticks after its own; the list is rebuilt anew.
    buildDebugLines(lines, shots, 113, {});
    EXPECT_TRUE(shots.empty());
    EXPECT_TRUE(lines.empty());
}

TEST(DebugLines, TargetOutlineHasRingsUprightsAndAxis) {
    game::DummyTarget target;
    target.position_ = {100.0f, 0.0f, 0.0f};
    std::vector<render::LineSegment> lines;
    targetLines(target, lines);
    ASSERT_EQ(lines.size(), 41u);
    // i = 0: rings at r, h/2 and h - r, then the upright.
    EXPECT_NEAR(lines[0].from.x, 200.0f, 1e-3f);
    EXPECT_EQ(lines[0].from.z, 100.0f);
    EXPECT_EQ(lines[1].from.z, 250.0f);
    EXPECT_EQ(lines[2].from.z, 400.0f);
    EXPECT_EQ(lines[3].from.z, 100.0f);
    EXPECT_EQ(lines[3].to.z, 400.0f);
    EXPECT_EQ(lines[40].from, target.position_);
    EXPECT_EQ(lines[40].to, glm::vec3(100.0f, 0.0f, 500.0f));
}

TEST(FrameValues, FadeTimeAndLights) {
    EXPECT_EQ(game::screenFade(-1.0f, 0.25f), 0.25f);
    EXPECT_EQ(game::screenFade(1.5f, 0.25f), 0.5f);
    EXPECT_EQ(game::screenFade(9.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(frameTime(120, 0.5), 120.5f / 60.0f);

    // The gear's spot (0), omni (1) and grenade flash (2): the flashlight
    // places its omni light, and its spot only where the unit casts it.
    EXPECT_TRUE(frameLights({}, {}).empty());
    std::vector<scene::Light> base(3);
    for (scene::Light& light : base) light.position = glm::vec3(1e9f);
    base[2].colour = {1.0f, 0.5f, 0.25f};
    FlashInputs in;
    in.flashlight = std::pair{glm::vec3(1, 2, 3), glm::vec3(0, -1, 0)};
    in.explosion = glm::vec3(7, 8, 9);
    in.explosionAge = 0.0;
    std::vector<scene::Light> lights = frameLights(base, in);
    EXPECT_EQ(lights[0].position, glm::vec3(1e9f)) << "no spot in this unit";
    EXPECT_EQ(lights[1].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(lights[1].axisZ, glm::vec3(0, -1, 0));
    EXPECT_EQ(lights[2].position, glm::vec3(7, 8, 9));
    EXPECT_EQ(lights[2].colour, base[2].colour);
    in.spot = true;
    lights = frameLights(base, in);
    EXPECT_EQ(lights[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(lights[0].axisZ, glm::vec3(0, -1, 0));
    in.explosionAge = 9.0;
    EXPECT_FLOAT_EQ(frameLights(base, in)[2].colour.x, 0.5f);
    in.explosionAge = 18.0;
    lights = frameLights(base, in);
    EXPECT_EQ(lights[2].position, base[2].position);
    EXPECT_EQ(lights[2].colour, base[2].colour);
    // Fewer lights than that: what is there is placed, nothing more.
    EXPECT_EQ(frameLights(std::span(base).first(1), in).size(), 1u);
}

TEST(FrameValues, GraphicsSettingsReachTheFrameOptions) {
    ResolvedGraphics g;
    g.msaaSamples = 4;
    g.shadows = true;
    g.fsr = true;
    g.water = 1;
    g.rtQuality = 4;
    g.tonemap = 1;
    g.antiLag = true;
    render::FrameOptions o;
    applyGraphics(o, g);
    EXPECT_TRUE(o.antiLag);
    EXPECT_EQ(o.msaa, 4);
    EXPECT_TRUE(o.sunShadows);
    EXPECT_EQ(o.upscaler, 1);
    EXPECT_EQ(o.water, 1);
    EXPECT_EQ(o.raysPerPixel, 4);
    EXPECT_EQ(o.tonemap, 1);
}

} // namespace
} // namespace qz::app
