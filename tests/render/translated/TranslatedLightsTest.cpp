#include "render/translated/TranslatedLights.h"
#include "scene/model/Environment.h"
#include "scene/model/Mesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qz::render {
namespace {

using original::fillLights;
using original::kNoLights;
using original::lightSet;

constexpr float kPi = 3.14159265f;

void expectRow(const glm::vec4& row, const glm::vec4& expected, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(row[i], expected[i], 1e-5f) << what << "." << i;
}

std::unique_ptr<QzFrame> table(const scene::Environment& env, float time,
                               std::vector<int32_t> rows, std::vector<uint32_t> cookies = {}) {
    auto block = std::make_unique<QzFrame>();
    block->lights.fill(glm::vec4(3.0f)); // overwritten
    fillLights(*block, env, glm::vec3(0.0f), time, rows, cookies);
    return block;
}

TEST(FillLights, PointLightRows) {
    scene::Environment env;
    scene::Light l;
    l.position = glm::vec3(100, 0, 0);
    l.axisZ = glm::vec3(0, 0, -1);
    l.colour = glm::vec3(2.0f, 1.0f, 0.5f);
    l.radius = 50.0f;
    env.lights = {l, l};
    env.lights[1].radius = 0.5f; // reach counts as at least 1
    const auto b = table(env, 0.0f, {3, -1});
    const glm::vec4* r = b->lights.data();
    expectRow(r[0], {100, 0, 0, 1}, "R0");
    expectRow(r[1], {0, 0, -1, 0}, "R1");
    expectRow(r[2], {1.0f / 50, 0, 0, 3.5f / 128}, "R2");
    expectRow(r[3], {0, 1, -51, 0}, "R3");
    expectRow(r[4], {2, 1, 0.5f, 1.25f}, "R4");
    expectRow(r[5], {0, 0, 0, 0}, "R5");
    expectRow(r[6], {0, 0, 0, 0}, "R6");
    expectRow(r[7], {0, 0, 0, 1}, "R7");
    expectRow(r[8], {-1, 0, 0, 0}, "R8");
    expectRow(r[9 + 2], {1, 0, 0, 0.5f / 128}, "second light: reach 1, ramp row -1 reads row 0");
    expectRow(r[9 + 3], {0, 1, -2, 0}, "second light R3");
    for (size_t i = 18; i < b->lights.size(); ++i) EXPECT_EQ(b->lights[i], glm::vec4(0.0f)) << i;
}

TEST(FillLights, SpotConeFlickerAndInfluence) {
    scene::Environment env;
    scene::Light spot;
    spot.kind = 1;
    spot.position = glm::vec3(0, 0, 100);
    spot.axisZ = glm::vec3(0, 0, -1);
    spot.colour = glm::vec3(1.0f);
    spot.radius = 200.0f;
    spot.params = {kPi / 3, kPi / 2, 10.0f}; // inner 60, outer 90 degrees, cone start 10
    spot.rampScale = 2.0f;                    // flicker period, seconds
    for (int i = 0; i < 256; ++i) spot.curve.push_back(float(i));
    scene::Light off = spot;
    off.enabled = 0;
    env.lights = {spot, off};
    const auto b = table(env, 0.5f, {0, 0});
    const glm::vec4* r = b->lights.data();
    const float cIn = std::cos(kPi / 6), cOut = std::cos(kPi / 4), den = cIn - cOut;
    expectRow(r[0], {0, 0, 110, 1}, "apex 10 behind the light");
    expectRow(r[2], {1.0f / 200, 0, -10.0f / 200, 0.5f / 128}, "R2");
    expectRow(r[3], {1.0f / den, -cOut / den, 10, 0}, "R3");
    // t = 0.25 of the period: 255 t = 63.75 between curve[63] and curve[64].
    expectRow(r[4], {63.75f, 63.75f, 63.75f, 63.75f}, "R4");
    // A disabled light keeps its rows with no intensity.
    expectRow(r[9 + 0], {0, 0, 110, 1}, "disabled R0");
    expectRow(r[9 + 4], {0, 0, 0, 0}, "disabled R4");
}

TEST(FillLights, CookieRows) {
    scene::Environment env;
    scene::Light l;
    l.kind = 1;
    l.axisZ = glm::vec3(1, 0, 0);
    l.colour = glm::vec3(1.0f);
    l.radius = 100.0f;
    l.params = {kPi / 3, kPi / 2, 0.0f};
    l.cookie = 42;
    env.lights = {l, l};
    // Light 1 has stored axes, spins a quarter turn a second and scrolls.
    env.lights[1].axisX = glm::vec3(0, 1, 0);
    env.lights[1].axisY = glm::vec3(0, 0, 1);
    env.lights[1].cookieParams = {1.0f, 90.0f, 0.25f, 0.0f};
    const auto b = table(env, 1.0f, {0, 0}, {9, 42});
    const glm::vec4* r = b->lights.data();
    // Derived axes for direction +X: up (0, 1, 0), right (0, 0, 1); s = 0.5 / 100.
    expectRow(r[7], {0.01f, 0, 0, 0}, "R7");
    expectRow(r[8], {1, 0, 0, 0}, "layer 1 of the cookie list");
    expectRow(r[5], {0.005f, 0.005f, 0, 0}, "R5");
    expectRow(r[6], {0.005f, 0, 0.005f, 0}, "R6");
    // Turned by 90 degrees: up becomes right, right becomes -up; u scrolls by 0.25.
    expectRow(r[9 + 5], {0.75f * 0.01f, 0, 0.005f, 0}, "spun R5");
    expectRow(r[9 + 6], {0.005f, -0.005f, 0, 0}, "spun R6");
    // A cookie id missing from the frame's list means no cookie.
    const auto none = table(env, 1.0f, {0, 0}, {9});
    expectRow(none->lights[8], {-1, 0, 0, 0}, "no layer");
    expectRow(none->lights[7], {0, 0, 0, 1}, "no cookie R7");
}

TEST(FillLights, OnlyTheFirst64) {
    scene::Environment env;
    scene::Light l;
    l.colour = glm::vec3(1.0f);
    env.lights.assign(70, l);
    const auto b = table(env, 0.0f, std::vector<int32_t>(70, 0));
    EXPECT_NE(b->lights[63 * 9 + 4], glm::vec4(0.0f));
    EXPECT_EQ(b->lights.size(), 64u * 9u);
}

/// A light at `x` on the X axis reaching 10 units.
scene::Light near(float x) {
    scene::Light l;
    l.position = glm::vec3(x, 0, 0);
    l.radius = 10.0f;
    return l;
}

scene::Light cookieSpot(float x) {
    scene::Light l = near(x);
    l.kind = 1;
    l.cookie = 5;
    return l;
}

uint64_t slots(std::initializer_list<int> bytes) {
    uint64_t set = kNoLights;
    int i = 0;
    for (int b : bytes) {
        set &= ~(uint64_t(0xFF) << (8 * i));
        set |= uint64_t(uint8_t(b)) << (8 * i);
        ++i;
    }
    return set;
}

TEST(LightSet, SlotAssignment) {
    struct Case {
        const char* what;
        std::vector<scene::Light> lights;
        uint64_t expected;
    };
    std::vector<scene::Light> seven(7, near(0));
    scene::Light shadow = near(0);
    shadow.shadow = 1;
    scene::Light shadowCookie = cookieSpot(0);
    shadowCookie.shadow = 1;
    const Case cases[] = {
        {"no lights", {}, kNoLights},
        {"seven ordinary lights", seven, slots({3, 4, 5, 0, 1, 2})},
        {"three cookie spots", {cookieSpot(0), cookieSpot(0), cookieSpot(0)}, slots({0, 1, 2})},
        {"cookie, shadow, ordinary", {cookieSpot(0), shadow, near(0)}, slots({0, 1, 255, 2})},
        {"shadows fill the first group", {shadow, shadow, shadow, shadow},
         slots({0, 1, 2, 3})},
        {"a shadow cookie spot takes a cookie slot",
         {cookieSpot(0), cookieSpot(0), shadowCookie, near(0)}, slots({0, 1, 2, 3})},
        {"out of reach and behind", {near(25), near(-19), near(21)}, slots({255, 255, 255, 1})},
    };
    for (const Case& c : cases) {
        scene::Environment env;
        env.lights = c.lights;
        EXPECT_EQ(lightSet(env, 1u, glm::vec3(0.0f), 10.0f, std::nullopt), c.expected)
            << c.what << std::hex << " got " << lightSet(env, 1u, glm::vec3(0.0f), 10.0f, std::nullopt);
    }
}

TEST(LightSet, GroupsInfluenceAndTheFirst64) {
    scene::Environment env;
    scene::Light other = near(0);
    other.groups = 0x2;
    scene::Light disabled = near(0);
    disabled.enabled = 0;
    env.lights = {other, disabled};
    EXPECT_EQ(lightSet(env, 0x1, glm::vec3(0.0f), 1.0f, std::nullopt), slots({255, 255, 255, 1}));
    EXPECT_EQ(lightSet(env, 0x3, glm::vec3(0.0f), 1.0f, glm::vec3(0.0f)), slots({255, 255, 255, 0}));
    env.lights.assign(64, near(1000));
    env.lights.push_back(near(0));
    EXPECT_EQ(lightSet(env, 0x1, glm::vec3(0.0f), 1.0f, std::nullopt), kNoLights);
}

TEST(LightSet, Boxes) {
    scene::Environment env;
    env.lights = {near(-20), near(-8), near(35)};
    // Two boxes around x = -1 and x = 40, turned half round about Z: world
    // boxes 0..2 and -41..-39 along X.
    const std::vector<scene::Box> boxes = {{glm::vec3(-2, -1, -1), glm::vec3(0, 1, 1)},
                                           {glm::vec3(39, -1, -1), glm::vec3(41, 1, 1)}};
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), kPi, glm::vec3(0, 0, 1));
    // Light 0 lies inside the union but reaches neither box; light 1 reaches
    // the box at 0..2; light 2 reaches nothing.
    EXPECT_EQ(lightSet(env, boxes, turn, 1u, std::nullopt), slots({255, 255, 255, 1}));
    EXPECT_EQ(lightSet(env, std::span<const scene::Box>{}, turn, 1u, std::nullopt), kNoLights);
    // Untransformed, light 1 reaches the box at -2..0 and light 2 the one at
    // 39..41; light 0 is 18 units from the union.
    EXPECT_EQ(lightSet(env, boxes, glm::mat4(1.0f), 1u, std::nullopt), slots({255, 255, 255, 1, 2}));
}

} // namespace
} // namespace qz::render
