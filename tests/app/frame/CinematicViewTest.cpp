#include "app/frame/CinematicView.h"

#include "FrameFakes.h"
#include "app/frame/SceneRefresh.h"
#include "game/world/World.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

class CinematicViewTest : public testing::Test {
protected:
    fixtures::Install install;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    RenderSceneState scene;
    EffectsView effects;
    Options options;

    CinematicView make(CinematicLookInputs look = {}) {
        return makeCinematicView(install.set(), *world, scene, effects, options, std::move(look));
    }
};

/// Every graphics field away from its default.
ResolvedGraphics unusualGraphics() {
    ResolvedGraphics g;
    g.msaaSamples = 4;
    g.shadows = true;
    g.fxaa = true;
    g.hdr = true;
    g.rtMode = 2;
    g.rtQuality = 4;
    g.originalShaders = false;
    g.water = 1;
    g.brightness = 1.5f;
    g.waterDetailHigh = true;
    g.atmosphere = 3;
    g.lightShafts = false;
    g.weather = 2;
    g.fsr = true;
    g.fsrQuality = 3;
    g.sharpness = 0.9f;
    g.frameGeneration = true;
    g.rtLights = true;
    g.rtReflections = true;
    g.rtAo = true;
    g.rtGi = true;
    g.antiLag = true;
    g.originalShadows = true;
    g.waterColor = 4;
    g.tonemap = 1;
    g.oceanFft = false;
    return g;
}

TEST_F(CinematicViewTest, TakesOnlyTheSharedGraphicsFieldsAndKeepsEveryOtherDefault) {
    options.resolvedGraphics = unusualGraphics();
    const CinematicView view = make();
    const render::FrameOptions& f = view.frame;
    // Taken from the settings.
    EXPECT_EQ(f.msaa, 4);
    EXPECT_TRUE(f.sunShadows);
    EXPECT_TRUE(f.originalShadows);
    EXPECT_TRUE(f.fxaa);
    EXPECT_TRUE(f.hdr);
    EXPECT_FALSE(f.originalShaders);
    EXPECT_EQ(f.rtMode, 2);
    EXPECT_EQ(f.raysPerPixel, 4);
    EXPECT_TRUE(f.rtLights);
    EXPECT_TRUE(f.rtReflections);
    EXPECT_TRUE(f.rtAo);
    EXPECT_TRUE(f.rtGi);
    EXPECT_EQ(f.brightness, 1.5f);
    EXPECT_EQ(f.tonemap, 1);
    // Left at the defaults: the game's own water, no atmosphere, no upscaling.
    const render::FrameOptions d;
    EXPECT_EQ(f.water, d.water);
    EXPECT_EQ(f.waterDetail, d.waterDetail);
    EXPECT_EQ(f.oceanFft, d.oceanFft);
    EXPECT_EQ(f.waterColor, d.waterColor);
    EXPECT_EQ(f.atmosphere, d.atmosphere);
    EXPECT_EQ(f.lightShafts, d.lightShafts);
    EXPECT_EQ(f.weather, d.weather);
    EXPECT_EQ(f.weatherAmount, d.weatherAmount);
    EXPECT_EQ(f.upscaler, d.upscaler);
    EXPECT_EQ(f.fsrQuality, d.fsrQuality);
    EXPECT_EQ(f.sharpness, d.sharpness);
    EXPECT_EQ(f.frameGeneration, d.frameGeneration);
    EXPECT_EQ(f.antiLag, d.antiLag);
    EXPECT_EQ(f.lighting, d.lighting);
    EXPECT_EQ(f.cullBackFaces, d.cullBackFaces);
    EXPECT_EQ(f.waterDebug, d.waterDebug);
    EXPECT_EQ(f.time, d.time);
    EXPECT_EQ(f.screenFade, d.screenFade);
    EXPECT_TRUE(f.overlayLines.empty() && f.lineSegments.empty() && f.lights.empty() && f.meshFades.empty());
    EXPECT_EQ(f.look, nullptr);
    EXPECT_EQ(f.lookOverride, nullptr);
}

TEST_F(CinematicViewTest, RefersToTheGameAndCopiesTheGearLists) {
    scene.playerMeshes = {0, 1};
    scene.streamed.weaponMeshes = {4, 5};
    scene.streamed.grenadeMeshes = {6};
    scene.streamed.unitMeshRanges = {{0, 3}, {3, 2}};
    options.noOverlay = true;
    options.renderHz = 30.0;
    render::UnderwaterLook under;
    under.fogEnd = 900.0f;
    CinematicView view = make({.underwater = under});
    EXPECT_EQ(view.archives, &install.set());
    EXPECT_EQ(view.world, world.get());
    EXPECT_EQ(view.scene, &scene.scene);
    EXPECT_EQ(view.playerMeshes, &scene.playerMeshes);
    EXPECT_EQ(view.effects, &effects);
    scene.streamed.weaponMeshes.clear(); // a copy, not a view of the lists
    EXPECT_EQ(view.weaponMeshes, (std::vector<size_t>{4, 5}));
    EXPECT_EQ(view.grenadeMeshes, (std::vector<size_t>{6}));
    EXPECT_FALSE(view.overlay);
    EXPECT_EQ(view.renderHz, 30.0);
    // One handle per unit mesh range, naming it.
    EXPECT_EQ(view.unitHandles, (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(view.unitMeshes, (std::vector<UnitMeshRange>{{0, 3}, {3, 2}}));
    ASSERT_TRUE(view.look);
    EXPECT_EQ(view.look->fogEnd, 900.0f);

    options.noOverlay = false;
    EXPECT_TRUE(make().overlay);
    EXPECT_FALSE(make().look);
}

TEST_F(CinematicViewTest, TheFarPlaneTakesTheLookDistanceOnlyWithTheOriginalPreset) {
    const struct {
        const char* preset;
        float distance;
        float zFar;
    } cases[] = {
        {"original", 45000.0f, 45000.0f},
        {"original", 0.0f, 200000.0f},
        {"original", -5.0f, 200000.0f},
        {"enhanced", 45000.0f, 200000.0f},
        {"original", 350000.0f, 350000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(c.distance));
        options.graphics.preset = c.preset;
        EXPECT_EQ(make({.drawDistance = c.distance}).zFar, c.zFar);
    }
}

TEST_F(CinematicViewTest, TheLookInputsAreWhatTheEffectsViewHoldsNow) {
    // A pool unit with a look: the camera under water or above it.
    fixtures::addUnit(*world, "pool", glm::vec3(0.0f), nullptr);
    formats::MarkupItem pool;
    pool.kind = 10;
    pool.points = {{-1000.0f, -1000.0f, -500.0f}, {1000.0f, 1000.0f, 0.0f}};
    world->units().collision().markups = {pool};
    world->player().current.waterIndex = 0;
    EffectsView::UnitLook& poolLook = effects.unitLooks_["pool"];
    poolLook.env.present = true;
    poolLook.env.fogColor = {0.25f, 0.5f, 0.75f};
    poolLook.env.fogNear = 2000.0f;
    poolLook.env.fogFar = 20000.0f;
    poolLook.env.waterFogColor = {0.0f, 0.25f, 0.5f};
    poolLook.env.waterFogNear = 100.0f;
    poolLook.env.waterFogFar = 1500.0f;
    poolLook.baseFilter = std::make_shared<fx::FilterResource>();
    poolLook.underWaterFilter = std::make_shared<fx::FilterResource>();
    effects.lookOverride.drawDistance = 7000.0f;
    options.graphics.preset = "original";
    options.resolvedGraphics.effects = true;
    std::vector<std::string> warnings;
    const auto drawFrameAt = [&](float cameraZ) {
        render::Camera camera;
        camera.position = {0.0f, 0.0f, cameraZ};
        render::FrameOptions frame;
        testing::internal::CaptureStderr(); // the water change lines
        effects.updateLook(*world, camera, frame, 1.0f, 1.0f / 60.0f, true, warnings);
        testing::internal::GetCapturedStderr();
    };

    drawFrameAt(50.0f);
    CinematicView above = make(cinematicLook(effects, *world, warnings));
    EXPECT_EQ(above.zFar, 7000.0f);
    EXPECT_FALSE(above.look);
    // The shade of the unit's look above water: its fog and base filter.
    EXPECT_TRUE(above.hasLook);
    EXPECT_EQ(above.lookBase, (std::array<float, 5>{0.25f, 0.5f, 0.75f, 2000.0f, 20000.0f}));
    EXPECT_EQ(above.lookFilter, poolLook.baseFilter);

    drawFrameAt(-250.0f);
    effects.look.fogEnd = 1234.0f;
    effects.lookOverride.environment.present = false; // the tie resolves the world's look again
    CinematicView under = make(cinematicLook(effects, *world, warnings));
    ASSERT_TRUE(under.look);
    EXPECT_EQ(under.look->fogEnd, 1234.0f);
    EXPECT_TRUE(under.hasLook);
    EXPECT_EQ(under.lookBase, (std::array<float, 5>{0.0f, 0.25f, 0.5f, 100.0f, 1500.0f}));
    EXPECT_EQ(under.lookFilter, poolLook.underWaterFilter);
    EXPECT_TRUE(effects.lookOverride.environment.present);
    EXPECT_TRUE(warnings.empty());

    // The frame callback hands over the effects view's cinematic lists, and
    // keeps the cinematic's own screen filter (its depth of field).
    ASSERT_TRUE(under.frameCallback);
    render::FrameOptions frame;
    under.frameCallback(render::Camera{}, 0.5f, frame);
    EXPECT_EQ(frame.screenFilter, nullptr) << "no filter runs";
    EXPECT_EQ(frame.particleBatches.size(), 0u);
    const render::ScreenFilter depthOfField;
    frame.screenFilter = &depthOfField;
    under.frameCallback(render::Camera{}, 0.5f, frame);
    EXPECT_EQ(frame.screenFilter, &depthOfField);
}

TEST_F(CinematicViewTest, DepthOfFieldAndTheEffectsCallbackFollowTheSettings) {
    const struct {
        bool cineDof, effects, dof;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cineDof) + std::to_string(c.effects));
        options.resolvedGraphics.cineDof = c.cineDof;
        options.resolvedGraphics.effects = c.effects;
        int ties = 0, fills = 0;
        CinematicLookInputs look;
        look.tieEffects = [&](game::World& w) {
            EXPECT_EQ(&w, world.get());
            ++ties;
        };
        look.effectsFrame = [&](const render::Camera& camera, float seconds, render::FrameOptions& frame) {
            EXPECT_EQ(camera.zFar, 1234.0f);
            EXPECT_EQ(seconds, 0.25f);
            frame.time = 7.0f;
            ++fills;
        };
        CinematicView view = make(look);
        EXPECT_EQ(view.depthOfField, c.dof);
        EXPECT_EQ(ties, c.effects ? 1 : 0);
        ASSERT_EQ(bool(view.frameCallback), c.effects);
        if (!c.effects) continue;
        render::Camera camera;
        camera.zFar = 1234.0f;
        render::FrameOptions frame;
        view.frameCallback(camera, 0.25f, frame);
        EXPECT_EQ(fills, 1);
        EXPECT_EQ(frame.time, 7.0f);
    }
    // Effects on with no effects lists built yet: a callback that does nothing.
    options.resolvedGraphics.effects = true;
    CinematicView view = make();
    ASSERT_TRUE(view.frameCallback);
    render::FrameOptions frame;
    view.frameCallback(render::Camera{}, 0.1f, frame);
    EXPECT_EQ(frame.time, 0.0f);
}

} // namespace
} // namespace qz::app
