#include "app/frame/FrameDraw.h"

#include "FrameFakes.h"
#include "QuietInputs.h"
#include "game/scene/Gear.h"
#include "game/world/World.h"
#include "settings/Options.h"
#include "support/collision/CollisionMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qz::app {
namespace {

using fixtures::FrameRenderer;
using fixtures::Lines;

TEST(FrameDrawn, DrawLastDrawsOnlyTheLimitFrame) {
    const struct {
        bool drawLast, selfTest;
        int frames, index;
        bool drawn;
    } cases[] = {{false, false, 100, 1, true}, {false, true, 0, 5, true},  {true, false, 100, 99, false},
                 {true, false, 100, 100, true}, {true, false, 0, 1, true}, {true, true, 0, 1, false},
                 {true, true, 100, 100, false}};
    for (const auto& c : cases)
        EXPECT_EQ(frameDrawn(c.drawLast, c.selfTest, c.frames, c.index), c.drawn)
            << c.drawLast << c.selfTest << " " << c.frames << " " << c.index;
}

class FrameDrawTest : public testing::Test {
protected:
    fixtures::Install install;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    FrameRenderer renderer;
    RenderSceneState scene;
    Options options;
    FrameState state;
    EffectsView effects;
    Lines log;
    int windowReads = 0;
    std::vector<render::Viewport> ended;
    bool endResult = true;

    FrameOutcome frame(std::function<void(FrameInputs&)> more = {}) {
        FrameInputs in = fixtures::quietFrame(*world, renderer, scene, options, state, effects, install.set());
        in.ticksThisFrame = 1;
        in.windowPixels = [this] {
            ++windowReads;
            return render::Viewport{640 + windowReads, 360};
        };
        in.endRun = [this](render::Viewport v) {
            ended.push_back(v);
            return endResult;
        };
        in.refresh.log = log.sink();
        in.log = log.sink();
        if (more) more(in);
        return drawFrame(in);
    }
};

TEST_F(FrameDrawTest, DrawsAndPresentsEveryFrameWithoutLimits) {
    EXPECT_EQ(frame(), FrameOutcome::Presented);
    EXPECT_EQ(frame(), FrameOutcome::Presented);
    EXPECT_EQ(renderer.uploads, 1);
    EXPECT_EQ(renderer.draws, 2);
    EXPECT_EQ(renderer.presents, 2);
    EXPECT_EQ(state.frameIndex, 3);
    EXPECT_EQ(state.ticksRun, 2u);
    // The viewport is the second window reading of the frame.
    EXPECT_EQ(renderer.viewport.width, 640 + 4);
    EXPECT_EQ(renderer.camera.zFar, 200000.0f);
}

TEST_F(FrameDrawTest, DrawLastSkipsUntilTheLimitFrameWhichEndsTheRun) {
    options.drawLast = true;
    options.frames = 3;
    EXPECT_EQ(frame(), FrameOutcome::Skipped);
    EXPECT_EQ(frame(), FrameOutcome::Skipped);
    EXPECT_EQ(renderer.draws, 0);
    EXPECT_EQ(windowReads, 0);
    EXPECT_EQ(renderer.uploads, 1); // skipped frames still refresh the scene
    EXPECT_EQ(frame(), FrameOutcome::Ended);
    EXPECT_EQ(renderer.draws, 1);
    EXPECT_EQ(renderer.presents, 1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].width, renderer.viewport.width);
}

TEST_F(FrameDrawTest, AFailedEndOfRunIsNotPresented) {
    options.frames = 1;
    endResult = false;
    EXPECT_EQ(frame(), FrameOutcome::EndFailed);
    EXPECT_EQ(renderer.draws, 1);
    EXPECT_EQ(renderer.presents, 0);
}

TEST_F(FrameDrawTest, WorldWarningsWaitForARebuild) {
    frame();
    world->outbox().warn("queued");
    frame();
    EXPECT_EQ(log.count("qz-game: warning: queued"), 0u);
    EXPECT_EQ(world->outbox().messages().size(), 1u);
    world->units().setGenerationForTest(world->units().generation() + 1);
    frame();
    EXPECT_EQ(log.count("qz-game: warning: queued\n"), 1u);
    EXPECT_TRUE(world->outbox().messages().empty());
}

TEST_F(FrameDrawTest, TheFrontEndGetsNoDebugLines) {
    state.recentShots.push_back({{0, 0, 0}, {1, 0, 0}, false, 0});
    frame();
    EXPECT_EQ(renderer.lineCount, 1u);
    FrameInputs in = fixtures::quietFrame(*world, renderer, scene, options, state, effects, install.set());
    in.inFrontEnd = true;
    in.log = log.sink();
    in.refresh.log = log.sink();
    drawFrame(in);
    EXPECT_EQ(renderer.lineCount, 0u);
}

TEST_F(FrameDrawTest, AFinishedSelfTestStopsTheFrameBeforeDrawing) {
    FrameInputs in = fixtures::quietFrame(*world, renderer, scene, options, state, effects, install.set());
    in.selfTestRunning = true;
    in.selfTestDone = true;
    in.refresh.log = log.sink();
    EXPECT_EQ(drawFrame(in), FrameOutcome::SelfTestEnd);
    EXPECT_EQ(renderer.draws, 0);
    EXPECT_EQ(renderer.presents, 0);
}

TEST_F(FrameDrawTest, AStepShotDrawsTheFrameFirstEvenAtTheSelfTestEnd) {
    // A step that ends mid-run: drawn, shot, presented. The last step: the
    // frame is drawn and shot, then the run ends without presenting it.
    // "--draw-last" skips a self-test's frames, but not a shot's.
    options.drawLast = true;
    for (const bool last : {false, true}) {
        FrameInputs in = fixtures::quietFrame(*world, renderer, scene, options, state, effects, install.set());
        in.selfTestRunning = true;
        in.selfTestDone = last;
        in.stepShotDue = true;
        int drawsAtShot = -1;
        in.stepShot = [&](render::Viewport) { drawsAtShot = renderer.draws; };
        in.refresh.log = log.sink();
        const int draws = renderer.draws, presents = renderer.presents;
        EXPECT_EQ(drawFrame(in), last ? FrameOutcome::SelfTestEnd : FrameOutcome::Presented) << last;
        EXPECT_EQ(drawsAtShot, draws + 1) << last;
        EXPECT_EQ(renderer.presents, presents + (last ? 0 : 1)) << last;
    }
}

TEST_F(FrameDrawTest, RainFadesUnderARoofWithTheShelter) {
    // A roof 1000 units above the camera, which "--camera" puts at the origin.
    world = std::make_unique<game::World>(
        testkit::meshOf({{glm::vec3(-5000, -5000, 1000), glm::vec3(5000, -5000, 1000), glm::vec3(0, 5000, 1000)}}),
        nullptr, game::Spawn{}, game::PlayerTuning{});
    options.camera = std::array<float, 11>{0, 0, 0, 100, 0, 0, 0, 0, 1, 0, 0};
    options.resolvedGraphics.weather = 2;
    auto third = [](FrameInputs& in) { in.frameSeconds = 1.0f / 3.0f; };
    frame(third);
    EXPECT_EQ(renderer.weather, 1);
    EXPECT_NEAR(renderer.weatherAmount, 0.8f * std::exp(-1.0f), 1e-5f);
    frame(third);
    EXPECT_NEAR(renderer.weatherAmount, 0.8f * std::exp(-2.0f), 1e-5f);
    // Out from under it the amount comes back the same way.
    options.camera = std::array<float, 11>{0, 9000, 0, 100, 9000, 0, 0, 0, 1, 0, 0};
    frame(third);
    const float shelter = 1.0f - std::exp(-2.0f);
    EXPECT_NEAR(renderer.weatherAmount, 0.8f * (1.0f - shelter * std::exp(-1.0f)), 1e-5f);
    options.resolvedGraphics.weather = 3;
    frame(third);
    EXPECT_EQ(renderer.weather, 2);
}

TEST_F(FrameDrawTest, OneLayerOfRainTheRenderersOrTheEffectsStreaks) {
    // Falling drops of the game's own precipitation ahead of the camera:
    // their streaks are drawn only while the renderer draws no weather.
    options.camera = std::array<float, 11>{0, 0, 0, 100, 0, 0, 0, 0, 1, 0, 0};
    options.resolvedGraphics.effects = true;
    fx::WeatherParams params;
    params.bandTextures[0] = 11, params.bandTextures[1] = 12, params.bandTextures[2] = 13;
    params.bandThresholds[0] = 0.1f, params.bandThresholds[1] = 0.3f, params.bandThresholds[2] = 0.6f;
    params.bandThresholds[3] = 0.8f;
    params.minWidth = 1.0f;
    params.width = 2.0f;
    params.streak = 3.0f;
    params.nearLimit = 10.0f;
    params.fadeDistance = 1000.0f;
    params.baseColour = 0xAA112233u;
    params.valid = true;
    PrecipitationState& rain = effects.precipitation_;
    rain.params = &params;
    for (int i = 0; i < 4; ++i) rain.drops[size_t(i)] = {.x = 500, .y = 10 * i, .z = 100, .vz = -40, .life = 5};
    rain.liveCount = 4;
    rain.intensity = 1024;
    const struct {
        int setting;
        uint8_t weather; ///< the renderer's
        bool streaks;
    } cases[] = {{0, 0, true}, {1, 0, true}, {2, 1, false}, {3, 2, false}, {0, 0, true}};
    for (const auto& c : cases) {
        options.resolvedGraphics.weather = c.setting;
        frame();
        EXPECT_EQ(renderer.weather, c.weather) << c.setting;
        const bool streaks = std::any_of(renderer.particleBatches.begin(), renderer.particleBatches.end(),
                                         [](const render::ParticleBatch& b) { return b.texture >= 11 && b.texture <= 13; });
        EXPECT_EQ(streaks, c.streaks) << c.setting;
    }
}

TEST_F(FrameDrawTest, TheListenerStandsBetweenThePlayerAndTheEye) {
    world->cameras().cameraForTest().position =
        world->cameras().previousCameraForTest().position = {0.0f, 0.0f, 200.0f};
    world->cameras().cameraForTest().target = world->cameras().previousCameraForTest().target = {0.0f, 100.0f, 200.0f};
    world->player().current.position = world->previousPlayerForTest().position = {0.0f, 0.0f, 0.0f};
    std::optional<std::array<float, 9>> listener;
    frame([&](FrameInputs& in) {
        in.audioRunning = true;
        in.setListener = [&](const std::array<float, 9>& l) { listener = l; };
    });
    ASSERT_TRUE(listener);
    EXPECT_EQ(*listener, (std::array<float, 9>{0, 0, 100, 0, 1, 0, 0, 0, 1}));
}

TEST_F(FrameDrawTest, ThePadsGetTheWorldsMotorsUntilAMenuScreenIsOnTop) {
    options.controls.vibration = true;
    world->feedback().rumble().pulse(0, 1.0f, 0.5f);
    world->feedback().rumble().tick(1.0f / 60.0f);
    std::vector<game::RumbleSend> sends;
    uint64_t now = 0;
    auto step = [&](bool menu) {
        now += 16'000'000ull;
        frame([&](FrameInputs& in) {
            in.nowNs = now;
            in.menuBlocksRumble = menu;
            in.rumble = [&](const game::RumbleSend& s) { sends.push_back(s); };
        });
    };
    step(false);
    step(false); // unchanged and only 16 ms later: nothing is sent
    step(true);
    step(true);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0], (game::RumbleSend{32768, 0, 250}));
    EXPECT_EQ(sends[1], (game::RumbleSend{0, 0, 0}));
}

// The frame fades to black over the player's first three seconds dead, or
// as far as the scripts' screen fade, whichever is darker.
TEST_F(FrameDrawTest, TheFadeIsTheDeathTimersOrTheScriptsWhicheverIsDarker) {
    const struct {
        float deathTime, scriptFade, fade;
    } cases[] = {{-1.0f, 0.0f, 0.0f}, {-1.0f, 0.25f, 0.25f}, {0.0f, 0.0f, 0.0f},
                 {1.5f, 0.25f, 0.5f}, {1.5f, 0.75f, 0.75f}, {4.0f, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        world->combat().state().deathTime = c.deathTime;
        world->script().gameState().fade.current = c.scriptFade;
        frame();
        EXPECT_FLOAT_EQ(renderer.screenFade, c.fade) << c.deathTime << " " << c.scriptFade;
    }
}

TEST_F(FrameDrawTest, TheGrappleLineRunsFromTheHandThroughTheRopesBendsToTheAnchorWhileItIsOut) {
    game::PlayerState& p = world->player().current;
    p.position = world->previousPlayerForTest().position = {-6300.0f, 40.0f, 350.0f};
    p.grappleTarget = 501;
    p.state = game::player_state::kGrappleSwing;
    p.grappleAnchor = {-6000.0f, 0.0f, 1500.0f};
    p.ropeBendCount = 2;
    p.ropeBends[0] = {-6100.0f, 20.0f, 1300.0f};
    p.ropeBends[1] = {-6200.0f, 30.0f, 1000.0f};
    frame();
    const glm::vec3 hand(-6300.0f, 40.0f, 750.0f);
    const std::vector<std::pair<glm::vec3, glm::vec3>> chain = {
        {hand, p.ropeBends[1]}, {p.ropeBends[1], p.ropeBends[0]}, {p.ropeBends[0], p.grappleAnchor}};
    ASSERT_EQ(renderer.lines.size(), chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(renderer.lines[i].from, chain[i].first) << i;
        EXPECT_EQ(renderer.lines[i].to, chain[i].second) << i;
        EXPECT_EQ(renderer.lines[i].colour, 0xff60a0c0u) << i;
    }
    // Without bends it is one segment from the hand to the anchor.
    p.ropeBendCount = 0;
    frame();
    ASSERT_EQ(renderer.lines.size(), 1u);
    EXPECT_EQ(renderer.lines[0].from, hand);
    EXPECT_EQ(renderer.lines[0].to, p.grappleAnchor);
    // A step's frame tells where it drew the line: the pixels of the hand
    // and the anchor as the frame's camera sees them.
    std::vector<std::optional<glm::vec2>> drawn;
    const auto shot = [&](FrameInputs& in) {
        in.stepShotDue = true;
        in.grappleDrawn = [&](std::span<const std::optional<glm::vec2>> pixels) {
            drawn.assign(pixels.begin(), pixels.end());
        };
    };
    world->cameras().cameraForTest().position = world->cameras().previousCameraForTest().position = {-7500, 0, 900};
    world->cameras().cameraForTest().target = world->cameras().previousCameraForTest().target = {-6000, 0, 900};
    frame(shot);
    ASSERT_EQ(drawn.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::optional<glm::vec2> expected =
            pixelOf(renderer.camera, renderer.viewport, i == 0 ? hand : p.grappleAnchor);
        ASSERT_TRUE(drawn[i] && expected) << i;
        EXPECT_EQ(*drawn[i], *expected) << i;
    }
    // Put away, the grapple draws no line and the frame tells of none.
    p.grappleTarget = 0;
    p.state = game::player_state::kIdle;
    drawn.clear();
    frame(shot);
    EXPECT_TRUE(renderer.lines.empty());
    EXPECT_TRUE(drawn.empty());
}

TEST_F(FrameDrawTest, TheGearLightsArePlacedForTheFrameAheadOfTheEffectSlots) {
    // The flashlight's omni light (1) hangs from the drawn pose, its spot
    // (0) too where the current unit casts it; the grenade flash (2) stands
    // at the last explosion. The gear keeps the placed copy, the loaded
    // lights stay as loaded.
    GearMeshes gear;
    gear.lights.resize(3);
    for (scene::Light& light : gear.lights) light.position = glm::vec3(1e9f);
    gear.lights[2].colour = {2.0f, 1.0f, 0.5f};
    game::LoadedUnit unit;
    unit.name = "lit";
    world->units().loadedForTest() = {unit};
    world->player().current.yaw = world->previousPlayerForTest().yaw = -float(M_PI / 2); // model heading 0
    world->player().current.position = world->previousPlayerForTest().position = {100.0f, 0.0f, 0.0f};
    const auto withGear = [&](FrameInputs& in) { in.gear = &gear; };
    frame(withGear);
    ASSERT_EQ(renderer.lightCount, 3u + 4u); // the gear's, then the effects' four slots
    EXPECT_EQ(renderer.lights[1].position, glm::vec3(1e9f)) << "the flashlight is off";
    world->flashlight().set(true);
    state.explosion = glm::vec3(5.0f, 6.0f, 7.0f);
    state.explosionTick = world->ticks();
    frame(withGear);
    EXPECT_NEAR(renderer.lights[1].position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(renderer.lights[1].position.y, -25.0f, 1e-3f);
    EXPECT_NEAR(renderer.lights[1].axisZ.y, -1.0f, 1e-5f);
    EXPECT_EQ(renderer.lights[0].position, glm::vec3(1e9f)) << "no spot in this unit";
    EXPECT_EQ(renderer.lights[2].position, *state.explosion);
    EXPECT_EQ(renderer.lights[2].colour, gear.lights[2].colour) << "full strength in the explosion's tick";
    EXPECT_EQ(gear.workingLights[1].position, renderer.lights[1].position);
    EXPECT_EQ(gear.lights[1].position, glm::vec3(1e9f));
    world->units().loadedForTest()[0].flashlightSpot = true;
    frame(withGear);
    EXPECT_EQ(renderer.lights[0].position, renderer.lights[1].position) << "the spot where the unit casts it";
    // Without gear lights the frame has only the effects' slots.
    frame();
    EXPECT_EQ(renderer.lightCount, 4u);
}

} // namespace
} // namespace qz::app
