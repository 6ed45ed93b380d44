#include "app/frame/SubjectShot.h"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace qz::app {
namespace {

render::Image flat(int32_t w, int32_t h, uint8_t value) {
    return {w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3, value)};
}

TEST(SubjectShot, ChangedShareCountsPixelsBeyondEightInAnyChannel) {
    const render::Image base = flat(10, 10, 100);
    render::Image other = base;
    other.rgb[0] = 109;      // pixel 0: red off by 9, counted
    other.rgb[3 * 1 + 2] = 92; // pixel 1: blue off by 8, not counted
    other.rgb[3 * 2 + 1] = 0;  // pixel 2: green off by 100, counted
    EXPECT_DOUBLE_EQ(changedShare(base, other), 0.02);
    EXPECT_DOUBLE_EQ(changedShare(base, base), 0.0);
    // Sizes that differ, or nothing drawn, measure nothing.
    EXPECT_DOUBLE_EQ(changedShare(base, flat(5, 20, 0)), 0.0);
    EXPECT_DOUBLE_EQ(changedShare(render::Image{}, render::Image{}), 0.0);
}

TEST(SubjectShot, TheViewStandsBesideThePlayerAboveTheSubjectLookingAtIt) {
    const glm::vec3 centre{1000.0f, 0.0f, 100.0f};
    const glm::vec2 west{std::cos(glm::radians(250.0f)), std::sin(glm::radians(250.0f))};
    const struct {
        const char* what;
        glm::vec3 player;
        glm::vec3 eye;
        float radius;
        glm::vec3 target;
        float distance;
        glm::vec2 side; ///< the eye's horizontal direction from the target
    } cases[] = {
        // The player far west of the subject: the subject alone, the eye 70
        // degrees on from west.
        {"far", {-500.0f, 0.0f, 0.0f}, {0.0f, 500.0f, 0.0f}, 50.0f, centre, 300.0f, west},
        // A large subject: 3.2 radii away.
        {"large", {-500.0f, 0.0f, 0.0f}, {0.0f, 500.0f, 0.0f}, 200.0f, centre, 640.0f, west},
        // The player near: a third of the way toward them, 1.2 spans away.
        {"near", {400.0f, 0.0f, 0.0f}, {0.0f, 500.0f, 0.0f}, 50.0f, {800.0f, 0.0f, 100.0f}, 720.0f, west},
        // The player on the subject (a bike): the game camera's side instead.
        {"riding", {1000.0f, 10.0f, 100.0f}, {1000.0f, 800.0f, 0.0f}, 50.0f, centre, 300.0f,
         {std::cos(glm::radians(160.0f)), std::sin(glm::radians(160.0f))}},
    };
    for (const auto& c : cases) {
        const ViewValues v = subjectView({centre, c.radius}, c.player, c.eye);
        EXPECT_NEAR(glm::distance(v.target, c.target), 0.0f, 1e-3f) << c.what;
        const glm::vec3 d = v.eye - v.target;
        EXPECT_NEAR(glm::length(d), c.distance, 1e-3f) << c.what;
        EXPECT_NEAR(std::asin(d.z / glm::length(d)), glm::radians(25.0f), 1e-5f) << c.what;
        const glm::vec2 side = glm::normalize(glm::vec2(d));
        EXPECT_NEAR(side.x, c.side.x, 1e-5f) << c.what;
        EXPECT_NEAR(side.y, c.side.y, 1e-5f) << c.what;
    }
}

} // namespace
} // namespace qz::app
