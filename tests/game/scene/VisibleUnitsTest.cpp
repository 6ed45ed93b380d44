#include "game/scene/VisibleUnits.h"

#include "render/camera/Camera.h"

#include "SceneFixtures.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

const glm::vec4 kEmpty(1.0f, 1.0f, -1.0f, -1.0f);
const glm::vec4 kFull(-1.0f, -1.0f, 1.0f, 1.0f);

/// A portal of the unit at local x = `x`, facing back along -x.
formats::StreamPortal portalTo(const std::string& unit, float x) {
    formats::StreamPortal p;
    p.unitName = unit;
    p.corners = {glm::vec3(x, -50.0f, -50.0f), glm::vec3(x, 50.0f, -50.0f), glm::vec3(x, 50.0f, 50.0f),
                 glm::vec3(x, -50.0f, 50.0f)};
    p.normal = glm::vec3(-1.0f, 0.0f, 0.0f);
    return p;
}

struct VisibleUnitsTest : ::testing::Test {
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    render::Camera camera;
    std::vector<uint64_t> handles = {11, 22, 33};
    void SetUp() override {
        camera.fovDeg = 60.0f;
        camera.zNear = 1.0f;
        camera.zFar = 10000.0f;
        fixtures::addUnit(*world, "a", glm::vec3(0.0f), nullptr).portals = {portalTo("b", 100.0f),
                                                                             portalTo("not_loaded", 200.0f)};
        fixtures::addUnit(*world, "b", glm::vec3(0.0f), nullptr);
        fixtures::addUnit(*world, "c", glm::vec3(0.0f), nullptr);
    }
    std::vector<UnitView> views(const std::string& unit, size_t count = 3) {
        return visibleUnits(*world, handles.data(), count, unit, camera, 16.0f / 9.0f);
    }
};

TEST_F(VisibleUnitsTest, HandleCountAndCameraUnitMustMatch) {
    EXPECT_TRUE(views("a", 2).empty());
    EXPECT_TRUE(views("elsewhere").empty());
}

TEST_F(VisibleUnitsTest, PortalsLeadFromTheCameraUnit) {
    const std::vector<UnitView> v = views("a");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].handle, 11u);
    EXPECT_EQ(v[0].rect, kFull);
    EXPECT_EQ(v[1].handle, 22u);
    EXPECT_LT(v[1].rect.x, v[1].rect.z); // seen through the portal
    EXPECT_LT(v[1].rect.y, v[1].rect.w);
    EXPECT_GT(v[1].rect.x, -1.0f);
    EXPECT_LT(v[1].rect.z, 1.0f);
    EXPECT_EQ(v[2].rect, kEmpty); // loaded, but no portal leads there
}

TEST_F(VisibleUnitsTest, OneUnitWithTheCameraInside) {
    world->units().loadedForTest().resize(1);
    const std::vector<UnitView> v = visibleUnits(*world, handles.data(), 1, "a", camera, 1.0f);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].rect, kFull);
}

} // namespace
} // namespace qz::app
