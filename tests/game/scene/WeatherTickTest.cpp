// The weather step on a one-unit world whose precipitation heights are 0
// everywhere: the rain amount and its report, spawning limits, the
// lightning countdown and the flash patterns.
#include "game/scene/EffectsView.h"
#include "scene/UnitLevel.h"

#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "support/level/LevelUnitGeneral.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qz::app {
namespace {

struct WeatherWorld {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archives;
    game::AnimLibrary library;
    std::unique_ptr<game::World> world =
        std::make_unique<game::World>(collision::CollisionMesh{}, &library, game::Spawn{}, game::PlayerTuning{});
    EffectsView view;
    render::Camera camera;
    fx::WeatherParams params;

    WeatherWorld() {
        testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\unused.drm", {0}}});
        archives = std::make_unique<vrx::BigfileSet>(dir.path(), 1);
        view.library_.emplace(archives.get());
        game::LoadedUnit unit;
        unit.name = "u";
        formats::HeightGrid& g = unit.ceiling;
        g.top.fill(0);
        g.blocks.assign(1, {});
        g.blocks[0].fill(0);
        g.cells.assign(64, 0);
        unit.ceiling.flags = 2; // bit 1: reported to the scripts
        world->units().loadedForTest() = {unit};
        camera.position = {0, 0, 500};
        camera.fovDeg = 60.0f;
        params.valid = true;
        params.flags = 2; // lightning flashes
    }
    uint16_t tick() { return view.weatherTick(*world, camera); }
    void rain(float percent, int minSeconds = 2, int maxSeconds = 4) {
        script::Weather& w = world->script().gameState().weather;
        w.first = percent;
        w.a = minSeconds;
        w.b = maxSeconds;
    }
};

TEST(WeatherTick, RainAmountFollowsTheScriptAndItsEndIsReported) {
    WeatherWorld t;
    EffectsView bare;
    EXPECT_EQ(bare.weatherTick(*t.world, t.camera), 0); // no effect library yet
    t.rain(9);
    EXPECT_EQ(t.tick(), 0x0101); // reported, bit 1 of the unit's flags
    EXPECT_EQ(t.view.precipitation_.intensity, 92);
    EXPECT_EQ(t.view.precipitation_.effectName, "rainfx");
    t.rain(100);
    t.tick();
    EXPECT_EQ(t.view.precipitation_.intensity, 1024);
    EXPECT_FALSE(t.view.precipitation_.justStarted);
    t.rain(0);
    EXPECT_EQ(t.tick(), 0x0100); // stopped: reported as 0
    EXPECT_EQ(t.view.precipitation_.ramp, 0);
    EXPECT_EQ(t.view.precipitation_.liveCount, 0u); // no weather object: nothing spawned
}

TEST(WeatherTick, DropsSpawn32ATickUpTo512AndFallToTheGround) {
    WeatherWorld t;
    t.rain(100, 0, 0); // no lightning
    t.tick();          // takes the weather object (none here)
    t.view.precipitation_.params = &t.params;
    t.tick();
    const uint64_t first = t.view.precipitation_.liveCount;
    EXPECT_GT(first, 0u);
    EXPECT_LE(first, 32u);
    for (int i = 0; i < 40; ++i) {
        t.tick();
        ASSERT_LE(t.view.precipitation_.liveCount, 512u);
    }
    uint64_t live = 0;
    for (const PrecipitationState::Drop& d : t.view.precipitation_.drops) {
        if (d.life == 0) continue;
        ++live;
        EXPECT_GT(d.z, d.floor);
        EXPECT_LT(d.vz, 0);
    }
    EXPECT_EQ(live, t.view.precipitation_.liveCount);
    EXPECT_EQ(t.view.precipitation_.ramp, 16 * 41); // not on the tick without a weather object
    EXPECT_EQ(t.view.precipitation_.flashPattern, 0);
}

// The drops spread across the width of the last drawn frame; before the
// first one the view takes a 16:9 frame.
TEST(WeatherTick, BeforeTheFirstFrameTheRainSpreadsAsOnAWideScreen) {
    const auto drops = [](float aspect) {
        WeatherWorld t;
        if (aspect > 0.0f) {
            render::FrameOptions options;
            std::vector<std::string> warnings;
            t.view.updateLook(*t.world, t.camera, options, aspect, 1.0f / 60.0f, false, warnings);
        }
        t.rain(100, 0, 0);
        t.tick();
        t.view.precipitation_.params = &t.params;
        t.tick();
        std::vector<std::array<int32_t, 3>> at;
        for (const PrecipitationState::Drop& d : t.view.precipitation_.drops)
            if (d.life != 0) at.push_back({d.x, d.y, d.z});
        return at;
    };
    const auto first = drops(0.0f);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, drops(16.0f / 9.0f));
    EXPECT_NE(first, drops(4.0f / 3.0f));
}

TEST(WeatherTick, LightningCountsDownWithinTheIntervalAndFlashesPlayTheirPattern) {
    WeatherWorld t;
    t.rain(100, 2, 4);
    t.tick();
    t.view.precipitation_.params = &t.params;
    t.tick(); // the countdown is 0: a flash starts
    PrecipitationState& s = t.view.precipitation_;
    EXPECT_GE(s.lightningCountdown, 60);
    EXPECT_LE(s.lightningCountdown, 120);
    EXPECT_GE(s.flashPattern, 1);
    EXPECT_LE(s.flashPattern, 6);
    EXPECT_TRUE(s.flashOn);
    int flashes = 1;
    for (int i = 0; i < 60 * 20; ++i) {
        const int before = s.flashPattern;
        t.tick();
        if (before == 0 && s.flashPattern != 0) ++flashes;
        ASSERT_LE(s.flashIntensity, 4000.0f / 4096.0f);
    }
    // 20 s with a flash every 2-4 s (60-120 thirtieths, counted down on
    // every other tick).
    EXPECT_GE(flashes, 20 / 4);
    EXPECT_LE(flashes, 20 / 2 + 1);
}

} // namespace
} // namespace qz::app

namespace qz::app {
namespace {

TEST(WeatherSourcesScan, TheStrongestKindWinsAndListsOnlyItsEmitters) {
    testkit::LevelUnitRecord u;
    const auto intro = [](uint16_t object, float x) {
        testkit::IntroRecord r;
        r.objectId = object;
        r.position = {x, 2.0f, 3.0f};
        return r;
    };
    u.introsA = {intro(1, 10), intro(2, 20), intro(3, 30), intro(1, 40), intro(9, 50)};
    const formats::Level level = scene::loadUnitLevel(vrx::parseDrm(testkit::writeDrm(testkit::composeLevelUnit(u).file)));
    const std::map<uint16_t, std::string> names = {{1, "rainfx"}, {2, "fx_snow_falling_light"}, {3, "lamp"}};
    WeatherSources w = weatherSources(names, level);
    EXPECT_EQ(w.kind, 1);
    EXPECT_EQ(w.intensity, 0.8f);
    ASSERT_EQ(w.sources.size(), 2u);
    EXPECT_EQ(w.sources[0].name, "rainfx");
    EXPECT_EQ(w.sources[1].position, glm::vec2(40, 2));
    EXPECT_EQ(w.sources[1].z, 3.0f);
    // A blizzard outweighs the rain.
    const std::map<uint16_t, std::string> snowy = {{1, "rainfx"}, {3, "fx_snow_blizzard_02"}};
    w = weatherSources(snowy, level);
    EXPECT_EQ(w.kind, 2);
    EXPECT_EQ(w.intensity, 1.0f);
    ASSERT_EQ(w.sources.size(), 1u);
    EXPECT_EQ(w.sources[0].position, glm::vec2(30, 2));
    EXPECT_EQ(weatherSources({}, level).kind, 0);
}

TEST(WeatherSourcesBoxes, TheEmittersEffectsGiveReachAndDrop) {
    // Reach: the farthest any of its particle emitters emits; drop: how far
    // its particles fall in a life (1 frame = 2 ticks; velocity halved and
    // acceleration quartered per tick, as the runtime moves them).
    fx::ObjectFx effects;
    fx::ParticleDef near;
    near.farDistance = 800.0f;
    near.lifeFrames = 10;
    near.velocity = {0.0f, 0.0f, -10.0f}; // 20 ticks of -5: 100
    fx::ParticleDef far;
    far.farDistance = 1500.0f;
    far.lifeFrames = 4;
    far.lifeSpread = 1;
    far.acceleration = {0.0f, 0.0f, -4.0f}; // 10 ticks of -1 more each: 45
    effects.particles_ = {near, far};
    WeatherSource source;
    fillWeatherBox(effects, source);
    EXPECT_EQ(source.reach, 1500.0f);
    EXPECT_FLOAT_EQ(source.drop, 100.0f);
    WeatherSource rising;
    fx::ParticleDef up;
    up.velocity = {0.0f, 0.0f, 10.0f};
    effects.particles_ = {up};
    fillWeatherBox(effects, rising);
    EXPECT_EQ(rising.reach, 0.0f);
    EXPECT_EQ(rising.drop, 0.0f) << "particles that rise drop nothing";
}

TEST(WeatherSourcesBoxes, TheAmountFallsOffTowardTheEdgeOfTheNearestBoxHoldingTheCamera) {
    // Two rain boxes of a unit placed at (1000, 0, 0): one of reach 1000 at
    // unit-local (0, 0, 500), 200 deep; one of reach 500 at (3000, 0, 0).
    EffectsView view;
    game::LoadedUnit unit;
    unit.name = "rainy";
    unit.offset = {1000.0f, 0.0f, 0.0f};
    WeatherSources& w = view.unitWeather_["rainy"];
    w.kind = 1;
    w.intensity = 0.8f;
    w.sources = {{"rainfx", {0.0f, 0.0f}, 500.0f, 1000.0f, 200.0f}, {"rainfx", {3000.0f, 0.0f}, 0.0f, 500.0f, 0.0f}};
    const struct {
        const char* where;
        glm::vec3 camera; ///< world space
        float amount;
    } cases[] = {
        {"at the first centre", {1000, 0, 500}, 0.8f},
        {"within 80 % of its reach", {1800, 0, 400}, 0.8f},
        {"in its fade", {1000, 900, 500}, 0.8f * 0.5f},
        {"at its edge", {2000, 0, 500}, 0.0f},
        {"below its depth", {1000, 0, 299}, 0.0f},
        {"above its top", {1000, 0, 1501}, 0.0f},
        {"in the second box's fade", {4000, 450, 0}, 0.8f * 0.5f},
        {"between the boxes", {2800, 0, 0}, 0.0f},
    };
    for (const auto& c : cases) {
        const std::optional<std::pair<int, float>> at = view.autoWeather(unit, c.camera);
        ASSERT_TRUE(at) << c.where;
        EXPECT_EQ(at->first, 1) << c.where;
        EXPECT_NEAR(at->second, c.amount, 1e-5f) << c.where;
    }
    // A box without a reach rains everywhere in the unit; no emitter, no weather.
    w.sources.push_back({"rainfx", {9000.0f, 0.0f}, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(view.autoWeather(unit, {2800, 0, 0})->second, 0.8f);
    view.unitWeather_["dry"] = {};
    unit.name = "dry";
    EXPECT_FALSE(view.autoWeather(unit, {0, 0, 0}));
}

} // namespace
} // namespace qz::app
