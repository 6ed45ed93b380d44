#include "app/frame/SubjectShot.h"

#include "support/collision/CollisionMeshes.h"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace qz::app {
namespace {

render::Image flat(int32_t w, int32_t h, uint8_t value) {
    return {w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3, value)};
}

TEST(SubjectShot, ChangedPixelsCountPixelsBeyondEightInAnyChannelAndBoundThem) {
    const render::Image base = flat(10, 10, 100);
    render::Image other = base;
    other.rgb[3 * (10 * 2 + 3)] = 109;     // (3, 2): red off by 9, counted
    other.rgb[3 * (10 * 9 + 9) + 2] = 92;  // (9, 9): blue off by 8, not counted
    other.rgb[3 * (10 * 6 + 7) + 1] = 0;   // (7, 6): green off by 100, counted
    const ChangedPixels changed = changedPixels(base, other);
    EXPECT_DOUBLE_EQ(changed.share, 0.02);
    EXPECT_EQ(changed.box, (std::array<int32_t, 4>{3, 2, 7, 6}));
    EXPECT_DOUBLE_EQ(changedPixels(base, base).share, 0.0);
    // Sizes that differ, or nothing drawn, measure nothing.
    EXPECT_DOUBLE_EQ(changedPixels(base, flat(5, 20, 0)).share, 0.0);
    EXPECT_DOUBLE_EQ(changedPixels(render::Image{}, render::Image{}).share, 0.0);

    // The box grown by 2 % of the width (0.2 pixels here) holds a pixel.
    const render::Viewport v{10, 10};
    EXPECT_TRUE(withinChanged(changed, v, {3.0f, 2.0f}));
    EXPECT_TRUE(withinChanged(changed, v, {8.1f, 7.1f}));
    EXPECT_FALSE(withinChanged(changed, v, {2.7f, 4.0f}));
    EXPECT_FALSE(withinChanged(changed, v, {5.0f, 7.3f}));
    EXPECT_FALSE(withinChanged(changedPixels(base, base), v, {3.0f, 2.0f}));
}

TEST(SubjectShot, APointLooksAtItsPixelFromTheTopLeft) {
    render::Camera camera;
    camera.position = {0.0f, 0.0f, 0.0f};
    camera.fovDeg = 90.0f;
    camera.zNear = 1.0f;
    camera.zFar = 1000.0f;
    camera.lookAt({100.0f, 0.0f, 0.0f}); // along +x, z up
    const render::Viewport v{200, 100};
    const auto at = [&](glm::vec3 p) { return pixelOf(camera, v, p).value_or(glm::vec2(-1.0f)); };
    EXPECT_NEAR(glm::distance(at({100.0f, 0.0f, 0.0f}), glm::vec2(100.0f, 50.0f)), 0.0f, 1e-3f);
    // Up is toward row 0; +y (left of a view along +x) toward column 0.
    EXPECT_NEAR(glm::distance(at({100.0f, 0.0f, 100.0f}), glm::vec2(100.0f, 0.0f)), 0.0f, 1e-2f);
    EXPECT_NEAR(glm::distance(at({100.0f, 200.0f, 0.0f}), glm::vec2(0.0f, 50.0f)), 0.0f, 1e-2f);
    EXPECT_FALSE(pixelOf(camera, v, {-100.0f, 0.0f, 0.0f}));
}

TEST(SubjectShot, TheViewStandsBesideThePlayerAboveTheSubjectLookingAtIt) {
    const glm::vec3 centre{1000.0f, 0.0f, 100.0f};
    const glm::vec2 south{0.0f, -1.0f};
    const struct {
        const char* what;
        glm::vec3 player;
        glm::vec3 eye;
        float radius;
        glm::vec3 target;
        float distance;
        glm::vec2 side; ///< the eye's horizontal direction from the target
    } cases[] = {
        // The player far west of the subject: the subject alone, the eye 90
        // degrees on from west.
        {"far", {-500.0f, 0.0f, 0.0f}, {0.0f, 500.0f, 0.0f}, 50.0f, centre, 300.0f, south},
        // A large subject: 3.2 radii away.
        {"large", {-500.0f, 0.0f, 0.0f}, {0.0f, 500.0f, 0.0f}, 200.0f, centre, 640.0f, south},
        // The player near: a third of the way toward them, 0.8 spans away.
        {"near", {400.0f, 0.0f, 0.0f}, {0.0f, 500.0f, 0.0f}, 50.0f, {800.0f, 0.0f, 100.0f}, 480.0f, south},
        // The player on the subject (a bike): the game camera's side instead.
        {"riding", {1000.0f, 10.0f, 100.0f}, {1000.0f, 800.0f, 0.0f}, 50.0f, centre, 300.0f,
         {-1.0f, 0.0f}},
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

TEST(SubjectShot, ASubjectDownAPitIsSeenOverItsWall) {
    // A pit 400 deep with its west wall under a floor at z 0 (wall and floor
    // as one-sided faces, which a ray meets from either side), a subject on
    // its bottom: from 25 degrees the eye sits under the floor, outside the
    // wall; the framing rises until the sight clears the wall's top. On
    // open ground it stays at 25 degrees.
    const std::vector<std::array<glm::vec3, 3>> pit = {
        {glm::vec3(-2000, -2000, 0), glm::vec3(-200, -2000, 0), glm::vec3(-200, 2000, 0)},
        {glm::vec3(-2000, -2000, 0), glm::vec3(-200, 2000, 0), glm::vec3(-2000, 2000, 0)},
        {glm::vec3(-200, -200, -400), glm::vec3(-200, 200, -400), glm::vec3(-200, 200, 0)},
        {glm::vec3(-200, -200, -400), glm::vec3(-200, 200, 0), glm::vec3(-200, -200, 0)},
    };
    const collision::CollisionMesh walled = testkit::meshOf(pit);
    const collision::CollisionMesh open = testkit::meshOf(std::span(pit).first(0));
    const SubjectPlace place{glm::vec3(0.0f, 0.0f, -380.0f), 150.0f};
    // The player on the subject, the game camera north of it: the eye on
    // the west (its side turned 90 degrees), across the wall and the floor.
    const glm::vec3 player(10.0f, 0.0f, -380.0f), eye(0.0f, 500.0f, -200.0f);
    const auto riseOf = [](const ViewValues& v) {
        const glm::vec3 d = v.eye - v.target;
        return glm::degrees(std::asin(d.z / glm::length(d)));
    };
    EXPECT_NEAR(riseOf(framedView(open, place, player, eye)), 25.0f, 1e-3f);
    const ViewValues over = framedView(walled, place, player, eye);
    EXPECT_GT(riseOf(over), 25.0f + 1.0f);
    const glm::vec3 along = over.target - over.eye;
    EXPECT_FALSE(walled.raycastDefault(over.eye, glm::normalize(along), glm::length(along) - 0.25f * place.radius).hit);
}

} // namespace
} // namespace qz::app
