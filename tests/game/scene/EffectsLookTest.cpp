// Unit looks blended near the look volumes of the current unit.

#include "SceneFixtures.h"
#include "game/scene/EffectsView.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

scene::Environment environment(float v) {
    scene::Environment e;
    e.present = true;
    e.fogColor = glm::vec3(v);
    e.fogNear = 10.0f * v;
    e.fogFar = 100.0f * v;
    e.scaledColor = glm::vec3(v, 0.0f, 1.0f);
    e.splits = {v, v, v, v};
    e.value56 = 2.0f * v;
    e.waterFogColor = glm::vec3(0.5f * v);
    e.waterFogNear = v;
    e.waterFogFar = 3.0f * v;
    e.sunValue100 = 7.0f; // not a blended field
    return e;
}

/// A look volume of `unit` on the plane x = 20, y and z in -5..5.
formats::StreamPortal volume(const std::string& unit, float width) {
    formats::StreamPortal p;
    p.unitName = unit;
    p.value136 = width;
    p.boxLow = {19, -5, -5};
    p.boxHigh = {21, 5, 5};
    p.corners = {glm::vec3{20, -5, -5}, glm::vec3{20, 5, -5}, glm::vec3{20, 5, 5}, glm::vec3{20, -5, 5}};
    p.normal = {1, 0, 0};
    return p;
}

struct EffectsLookTest : ::testing::Test {
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    std::map<std::string, EffectsView::UnitLook> looks;
    EffectsView::LookLookup lookup = [this](const std::string& name) -> const EffectsView::UnitLook* {
        const auto it = looks.find(name);
        return it == looks.end() ? nullptr : &it->second;
    };
    scene::Environment out;

    void SetUp() override {
        looks["a"].env = environment(1.0f);
        looks["b"].env = environment(3.0f);
        fixtures::addUnit(*world, "a", glm::vec3(0.0f), nullptr);
        world->units().setCurrentForTest(0);
    }
    void at(glm::vec3 p) { world->player().current.position = p; }
};

TEST_F(EffectsLookTest, DeepInsideAUnitItsOwnLook) {
    at({0, 0, 0});
    world->units().loadedForTest()[0].portals = {volume("b", 10.0f)};
    fixtures::addUnit(*world, "b", glm::vec3(40, 0, 0), nullptr);
    EffectsView::resolveLook(*world, lookup, out);
    EXPECT_TRUE(out.present);
    EXPECT_EQ(out.fogColor, glm::vec3(1.0f));
    EXPECT_EQ(out.fogFar, 100.0f);
    EXPECT_EQ(out.sunValue100, 2.2f); // only the blended fields are written
}

TEST_F(EffectsLookTest, OnTheBorderHalfTheNeighboursLook) {
    fixtures::addUnit(*world, "b", glm::vec3(40, 0, 0), nullptr);
    world->units().loadedForTest()[0].portals = {volume("b", 10.0f)};
    at({20, 0, 0});
    EffectsView::resolveLook(*world, lookup, out);
    EXPECT_EQ(out.fogColor, glm::vec3(2.0f));
    EXPECT_FLOAT_EQ(out.fogNear, 20.0f);
    EXPECT_FLOAT_EQ(out.fogFar, 200.0f);
    EXPECT_EQ(out.scaledColor, glm::vec3(2.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(out.splits[3], 2.0f);
    EXPECT_FLOAT_EQ(out.value56, 4.0f);
    EXPECT_EQ(out.waterFogColor, glm::vec3(1.0f));
    EXPECT_FLOAT_EQ(out.waterFogFar, 6.0f);

    // 5 units away: weight (10 - 5) / 10 against the base 1.
    at({25, 0, 0});
    EffectsView::resolveLook(*world, lookup, out);
    EXPECT_FLOAT_EQ(out.fogNear, (10.0f + 0.5f * 30.0f) / 1.5f);
}

TEST_F(EffectsLookTest, VolumesThatDoNotCount) {
    at({20, 0, 0});
    world->units().loadedForTest()[0].portals = {volume("b", 10.0f)}; // b is not loaded
    EffectsView::resolveLook(*world, lookup, out);
    EXPECT_FLOAT_EQ(out.fogNear, 10.0f);

    fixtures::addUnit(*world, "b", glm::vec3(40, 0, 0), nullptr);
    world->units().loadedForTest()[0].portals = {volume("b", 0.0f)};
    EffectsView::resolveLook(*world, lookup, out);
    EXPECT_FLOAT_EQ(out.fogNear, 10.0f);

    looks.erase("a"); // no own look
    EffectsView::resolveLook(*world, lookup, out);
    EXPECT_FALSE(out.present);

    world->units().setCurrentForTest(5);
    EXPECT_THROW(EffectsView::resolveLook(*world, lookup, out), std::out_of_range);
}

TEST_F(EffectsLookTest, AtMostSixteenVolumesBlend) {
    fixtures::addUnit(*world, "b", glm::vec3(40, 0, 0), nullptr);
    fixtures::addUnit(*world, "c", glm::vec3(80, 0, 0), nullptr);
    looks["c"].env = environment(100.0f);
    world->units().loadedForTest()[0].portals.assign(16, volume("b", 10.0f));
    world->units().loadedForTest()[0].portals.push_back(volume("c", 10.0f));
    at({20, 0, 0});
    EffectsView::resolveLook(*world, lookup, out);
    EXPECT_FLOAT_EQ(out.fogNear, (10.0f + 16 * 30.0f) / 17.0f); // c's look never counts
}

} // namespace
} // namespace qz::app
