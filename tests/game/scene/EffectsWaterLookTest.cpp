// The camera's water state: the water filters weighted over the unit's fade
// distances, the under-water emitters following the player, the light rays
// drawn under water and the sky following the camera.

#include "SceneFixtures.h"
#include "fx/RuntimeFixtures.h"
#include "game/scene/EffectsView.h"
#include "render/camera/Camera.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qz::app {
namespace {

constexpr float kUnderFade = 100.0f, kOutFade = 200.0f;

struct EffectsWaterLookTest : ::testing::Test {
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    EffectsView view;
    render::FrameOptions options;
    std::vector<std::string> warnings;
    std::shared_ptr<fx::FilterResource> surface = std::make_shared<fx::FilterResource>();
    std::shared_ptr<fx::FilterResource> under = std::make_shared<fx::FilterResource>();
    std::shared_ptr<fx::FilterResource> base = std::make_shared<fx::FilterResource>();

    void SetUp() override {
        fixtures::addUnit(*world, "pool", glm::vec3(0.0f), nullptr);
        formats::MarkupItem volume; // a still pool: box (-1000, -1000, -500) .. (1000, 1000, 0)
        volume.kind = 10;
        volume.points = {{-1000.0f, -1000.0f, -500.0f}, {1000.0f, 1000.0f, 0.0f}};
        world->units().collision().markups = {volume};
        world->player().current.waterIndex = 0;
        EffectsView::UnitLook& look = view.unitLooks_["pool"];
        look.env.present = true;
        look.env.value144 = kUnderFade;
        look.env.value140 = kOutFade;
        look.surfaceFilter = surface;
        look.underWaterFilter = under;
        look.baseFilter = base;
    }
    void look(glm::vec3 cameraAt) {
        render::Camera camera;
        camera.position = cameraAt;
        std::fflush(stderr);
        testing::internal::CaptureStderr(); // the change lines
        view.updateLook(*world, camera, options, 1.0f, 1.0f / 60.0f, true, warnings);
        testing::internal::GetCapturedStderr();
    }
    std::vector<std::pair<const fx::FilterResource*, float>> filters() const {
        std::vector<std::pair<const fx::FilterResource*, float>> out;
        for (const fx::WeightedFilter& f : view.extraFilters_) out.emplace_back(f.resource, f.weight);
        return out;
    }
};

TEST_F(EffectsWaterLookTest, WaterFiltersFadeOverTheUnitsDistances) {
    using List = std::vector<std::pair<const fx::FilterResource*, float>>;
    const struct {
        const char* what;
        float cameraZ;
        List filters;
    } cases[] = {
        {"50 above, out-of-water fade 200", 50.0f, {{surface.get(), 0.75f}, {base.get(), 0.25f}}},
        {"past the fade", 300.0f, {{surface.get(), 0.0f}, {base.get(), 1.0f}}},
        {"25 under, under-water fade 100", -25.0f, {{surface.get(), 0.75f}, {under.get(), 0.25f}}},
        {"deep under", -400.0f, {{surface.get(), 0.0f}, {under.get(), 1.0f}}},
    };
    for (const auto& c : cases) {
        look({0.0f, 0.0f, c.cameraZ});
        EXPECT_EQ(filters(), c.filters) << c.what;
    }
    // No fade distance, or no volume: the base filter whole.
    view.unitLooks_["pool"].env.value144 = 0.0f;
    look({0.0f, 0.0f, -25.0f});
    EXPECT_EQ(filters(), (List{{base.get(), 1.0f}}));
    world->units().collision().markups.clear();
    world->player().current.waterIndex = -1;
    look({0.0f, 0.0f, 50.0f});
    EXPECT_EQ(filters(), (List{{base.get(), 1.0f}}));
}

TEST_F(EffectsWaterLookTest, UnderWaterEmittersTravelWithThePlayer) {
    fx::ObjectFx o;
    o.particles_ = {fx::test::particleDef(1.0f, -1)};
    const std::shared_ptr<const fx::ObjectFx> fx = fx::test::share(std::move(o));
    ASSERT_TRUE(view.runtime_.startEmitter(fx, 0, 0, 0, fx::test::at({5, 5, -100}), -3, false, {}));
    ASSERT_TRUE(view.runtime_.startEmitter(fx, 0, 0, 0, fx::test::at({5, 5, -100}), 9, false, {}));
    world->player().current.position = {0.0f, 0.0f, -100.0f};
    look({0.0f, 0.0f, -50.0f}); // goes under: moves from the last position (the origin) too
    world->player().current.position = {30.0f, -10.0f, -100.0f};
    look({0.0f, 0.0f, -50.0f});
    EXPECT_EQ(view.runtime_.emitters()[0].pointA, glm::vec3(35.0f, -5.0f, -200.0f));
    EXPECT_EQ(view.runtime_.emitters()[1].pointA, glm::vec3(5.0f, 5.0f, -100.0f)); // another owner
    // Out of water they stay where they are.
    world->player().current.position = {60.0f, -10.0f, -100.0f};
    look({0.0f, 0.0f, 50.0f});
    EXPECT_EQ(view.runtime_.emitters()[0].pointA, glm::vec3(35.0f, -5.0f, -200.0f));
}

TEST_F(EffectsWaterLookTest, RaysAreDrawnUnderWaterInTheVolumeHoldingTheCamera) {
    scene::Environment& env = view.unitLooks_["pool"].env;
    env.waterGridSize = 2;
    env.waterGrid.assign(4, 1);
    env.waterFlag240 = true;
    env.waterValue140 = 500.0f;
    env.waterValue80 = 300.0f;
    env.waterOrigin = {0.0f, 0.0f, 2000.0f};
    env.waterHeightA = -1000.0f;
    env.waterHeightB = 0.0f;
    render::WaterVolume elsewhere, pool;
    elsewhere.min = {5000.0f, 5000.0f, -500.0f};
    elsewhere.max = {6000.0f, 6000.0f, 0.0f};
    pool.min = {-1000.0f, -1000.0f, -500.0f};
    pool.max = {1000.0f, 1000.0f, 0.0f};
    const std::vector<render::WaterVolume> volumes{elsewhere, pool};
    options.waterVolumes = volumes;
    world->units().setEntryPosition({1.0f, 2.0f, 3.0f});
    world->player().current.position = {40.0f, 30.0f, -100.0f};

    look({0.0f, 0.0f, 50.0f}); // above the water: set up and animated, not drawn
    EXPECT_EQ(view.raysUnit_, "pool");
    EXPECT_EQ(view.rays_.phases.size(), 4u);
    EXPECT_EQ(view.look.rayWeight, 0.0f);
    EXPECT_TRUE(options.followSky);
    EXPECT_EQ(options.followAnchor, glm::vec3(1.0f, 2.0f, 3.0f));

    look({0.0f, 0.0f, -50.0f}); // under: drawn in the pool, centred on the player
    EXPECT_EQ(view.look.rayWeight, 1.0f);
    EXPECT_EQ(view.rays_.centre, glm::vec2(40.0f, 30.0f));
    EXPECT_NEAR(view.rays_.time, 2.0f / 60.0f, 1e-6);

    options.waterVolumes = std::span<const render::WaterVolume>(volumes).first(1); // no volume holds it
    look({0.0f, 0.0f, -50.0f});
    EXPECT_EQ(view.look.rayWeight, 0.0f);
}

} // namespace
} // namespace qz::app
