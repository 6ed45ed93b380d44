// The level map screen's camera as the front-end ticks move it, and the
// icons the map is drawn with.
#include "app/game/MapView.h"

#include "game/world/player/PlayerState.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace qz::app {
namespace {

TEST(MapView, TurnsMovesAlongTheNewHeadingRisesWithTheKeysAndTilts) {
    // Double-precision reference of one tick: the turn first, then the move
    // along the turned heading, then the height keys, then the tilt.
    struct Case {
        float right, forward, lookY;
        bool h, g;
    };
    const Case cases[] = {{0, 0, 0, false, false},    {1, 0, 0, false, false},      {0, 1, 0, false, false},
                          {-0.5f, 1, 0, true, false}, {0.25f, -1, 0, false, true},  {1, 1, 0, true, true},
                          {0, 0, 2.5f, false, false}, {0, 0, -1.25f, false, false}, {0.5f, 0.5f, 1, true, false}};
    for (const Case& c : cases) {
        CameraPose view{100.0f, -50.0f, 2000.0f, 0.3f, -0.2f};
        game::Actions actions;
        actions.right = c.right;
        actions.forward = c.forward;
        actions.lookY = c.lookY;
        InputState input;
        input.keys[11] = c.h; // H
        input.keys[10] = c.g; // G
        moveMapView(view, actions, input);

        const double pi = 3.14159265358979;
        const double heading = 0.3 - pi / 2 * c.right / 60;
        const double step = c.forward * 2500.0 / 60;
        EXPECT_NEAR(view.yaw, heading, 1e-6) << c.right;
        EXPECT_NEAR(view.x, 100 + std::cos(heading) * step, 1e-3) << c.right;
        EXPECT_NEAR(view.y, -50 + std::sin(heading) * step, 1e-3) << c.right;
        EXPECT_NEAR(view.z, 2000 + (int(c.h) - int(c.g)) * 2500.0 / 60, 1e-3) << c.h << c.g;
        EXPECT_NEAR(view.pitch, -0.2 + pi / 2 * c.lookY / 2.5 / 60, 1e-6) << c.lookY;
    }

    // Sixty ticks at full right deflection make a quarter turn clockwise,
    // sixty at full look stick a quarter turn up, which the limit stops
    // short of the vertical, both ways.
    CameraPose view;
    game::Actions right;
    right.right = 1.0f;
    for (int i = 0; i < 60; ++i) moveMapView(view, right, InputState{});
    EXPECT_NEAR(view.yaw, -1.5707963, 1e-5);
    EXPECT_EQ(view.x, 0.0f);
    EXPECT_EQ(view.y, 0.0f);
    game::Actions up;
    up.lookY = 2.5f;
    for (int i = 0; i < 60; ++i) moveMapView(view, up, InputState{});
    EXPECT_EQ(view.pitch, kMapPitchLimit);
    game::Actions down;
    down.lookY = -2.5f;
    for (int i = 0; i < 200; ++i) moveMapView(view, down, InputState{});
    EXPECT_EQ(view.pitch, -kMapPitchLimit);
    EXPECT_NEAR(view.yaw, -1.5707963, 1e-5) << "tilting does not turn";
}

TEST(MapView, OpensBehindThePlayerAndMovesOnFromThereWhileOnTop) {
    // The player at (1000, -400, 50) with heading pi/2: the view's yaw is
    // atan2(-cos, sin) = 0, so it stands 2200 cos 25 = 1993.8771 back along
    // -x, 300 + 2200 sin 25 = 1229.7602 above the feet, tilted 25 down.
    game::PlayerState player;
    player.position = {1000.0f, -400.0f, 50.0f};
    player.yaw = 1.5707964f;
    CameraPose view{5.0f, 6.0f, 7.0f, 1.0f, 0.2f};
    const CameraPose before = view;
    // Not on top: the view is left alone.
    tickMapScreen(view, screen::kPda, screen::kPauseMenu, player, game::Actions{}, InputState{});
    EXPECT_EQ(view.x, before.x);
    EXPECT_EQ(view.yaw, before.yaw);

    tickMapScreen(view, screen::kMapView, screen::kPda, player, game::Actions{}, InputState{});
    EXPECT_NEAR(view.x, -993.8771f, 1e-3f);
    EXPECT_NEAR(view.y, -400.0f, 1e-3f);
    EXPECT_NEAR(view.z, 1279.7602f, 1e-3f);
    EXPECT_NEAR(view.yaw, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(view.pitch, -0.43633232f);

    // Staying on top, the view moves from where it is, wherever the player
    // is now: a tick forward at full stick goes 2500 / 60 along +x.
    player.position = {-7000.0f, 3000.0f, 900.0f};
    game::Actions forward;
    forward.forward = 1.0f;
    tickMapScreen(view, screen::kMapView, screen::kMapView, player, forward, InputState{});
    EXPECT_NEAR(view.x, -993.8771f + 2500.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(view.y, -400.0f, 1e-3f);
    EXPECT_NEAR(view.z, 1279.7602f, 1e-3f);

    // Coming back to the map screen starts again behind the player, and
    // that first tick's input already moves it.
    tickMapScreen(view, screen::kMapView, screen::kPda, player, forward, InputState{});
    EXPECT_NEAR(view.x, -7000.0f - 1993.8771f + 2500.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(view.y, 3000.0f, 1e-3f);
    EXPECT_NEAR(view.z, 900.0f + 1229.7602f, 1e-3f);
}

TEST(MapView, ThePlayerAndEveryMotorcycleShowInTheirColours) {
    // A flat arrowhead pointing along +x, its centroid 300 units ahead of
    // its origin; seen from 4000 units up, looking almost straight down
    // with the view's heading along +x: world +x is up the picture, +y to
    // its left.
    MapMesh arrow;
    arrow.positions = {{900, 0, 0}, {0, 200, 0}, {0, -200, 0}};
    arrow.triangles = {{0, 1, 2}};
    const MapViewpoint view{{0, 0, 4000}, 0.0f, -kMapPitchLimit};
    const auto bikeAt = [](float x, float y) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0)); };
    const std::vector<glm::mat4> bikes = {bikeAt(1000, -800), bikeAt(1000, 800)};

    // The player at x -1000 turned to face +y: below the centre, its
    // arrow reaching left.
    MapCanvas canvas;
    const std::vector<MapIcon> icons = mapIcons(&arrow, {-1000, 0, 0}, 1.5707964f, &arrow, bikes);
    ASSERT_EQ(icons.size(), 3u);
    renderLevelMap(canvas, 128, 128, view, {}, icons);
    struct Seen {
        int count = 0;
        double x = 0, y = 0;
    } player, bikeLeft, bikeRight;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint8_t* p = &canvas.pixels[size_t(y * 128 + x) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            Seen& s = p[0] > p[2] ? player : x < 64 ? bikeLeft : bikeRight;
            ++s.count;
            s.x += x;
            s.y += y;
        }
    for (Seen* s : {&player, &bikeLeft, &bikeRight}) {
        ASSERT_GT(s->count, 20);
        s->x /= s->count;
        s->y /= s->count;
    }
    EXPECT_GT(player.y, 64.0) << "the player stands behind the view's centre";
    EXPECT_LT(player.x, 60.0) << "turned to +y, the player's arrow reaches left of its position";
    EXPECT_LT(bikeLeft.y, 64.0);
    EXPECT_LT(bikeRight.y, 64.0);
    EXPECT_NEAR(bikeLeft.x + bikeRight.x, 128.0, 4.0) << "the two bikes stand either side of the centre line";

    // Models that are missing draw no icons.
    EXPECT_TRUE(mapIcons(nullptr, {}, 0.0f, nullptr, bikes).empty());
    EXPECT_EQ(mapIcons(&arrow, {}, 0.0f, nullptr, bikes).size(), 1u);
    EXPECT_EQ(mapIcons(nullptr, {}, 0.0f, &arrow, bikes).size(), 2u);
}

} // namespace
} // namespace qz::app
