// Glows, lights, screen filters, trails and bolts of the effect runtime.

#include "RuntimeFixtures.h"

#include <gtest/gtest.h>

namespace qz::fx::test {
namespace {

GlowDef glow() {
    GlowDef g;
    g.kind = 1;
    return g;
}

TEST(EffectGlows, GrowAnimateAndPointAlongTheirAxis) {
    ObjectFx o;
    GlowDef growing = glow();
    growing.lifeFrames = 10;
    growing.startScale[0] = 2.0f;
    growing.endScale[0] = 4.0f;
    growing.endScale[1] = 4.0f; // start scale Y 0: no growth
    GlowDef animated = glow();
    animated.frameRate = 3;
    animated.frames = {1, 2, 3, 4};
    GlowDef axis = glow();
    axis.axisMode = -2;
    axis.axisFrom = axis.axisTo = 1;
    GlowDef wrongKind = glow();
    wrongKind.kind = 2;
    o.glows_ = {growing, animated, axis, wrongKind};
    o.segmentMatrices_ = {glm::mat4(1.0f), at(glm::vec3(0, 0, 5))};
    const auto fx = share(o);

    Runtime rt;
    for (uint16_t i = 0; i < 3; ++i) ASSERT_TRUE(rt.runCommand(fx, command(6, i), glm::mat4(1.0f), 4, false));
    EXPECT_FALSE(rt.runCommand(fx, command(6, 3), glm::mat4(1.0f), 4, false));
    EXPECT_FLOAT_EQ(rt.glows()[0].growX, 0.05f);
    EXPECT_FLOAT_EQ(rt.glows()[0].growY, 0.0f);
    EXPECT_EQ(rt.glows()[1].life, -1);
    EXPECT_EQ(rt.glows()[2].axis, glm::vec3(0, -1, 0));
    EXPECT_EQ(rt.glows()[2].axisOrigin, glm::vec3(0, 0, 5));

    std::vector<int> frames;
    for (int t = 1; t <= 24; ++t) {
        rt.tick(glm::vec3(0.0f));
        if (t == 19) {
            EXPECT_NEAR(rt.glows()[0].scaleX, 1.95f, 1e-5);
            EXPECT_EQ(rt.glows()[0].life, 1);
        }
        if (t == 20) EXPECT_EQ(rt.glows().size(), 2u); // life 20 ticks: gone, at scale 2
        frames.push_back(rt.glows()[t < 20 ? 1 : 0].frame);
    }
    EXPECT_EQ(frames[4], 0);
    EXPECT_EQ(frames[5], 1);  // age 6
    EXPECT_EQ(frames[11], 2); // age 12
    EXPECT_EQ(frames[23], 0); // age 24 wraps from 3
    EXPECT_EQ(rt.glows().size(), 2u);

    Runtime ownerless;
    GlowDef endless = glow();
    ObjectFx e;
    e.glows_ = {endless};
    ownerless.runCommand(share(e), command(6), glm::mat4(1.0f), -1, false);
    EXPECT_EQ(ownerless.glows()[0].life, 60);
}

TEST(EffectLights, BrightnessColourAndRadiusOverLife) {
    ObjectFx o;
    LightDef fadeIn;
    fadeIn.lifeFrames = 20;
    fadeIn.fadeInFrames = 5;
    fadeIn.startColour = glm::vec3(1, 0.5f, 0);
    fadeIn.startRadius = 100.0f;
    fadeIn.endRadius = 200.0f;
    LightDef fadeOut;
    fadeOut.lifeFrames2 = -1; // endless
    fadeOut.fadeOutFrames = 4;
    fadeOut.startColour = glm::vec3(1);
    fadeOut.endColour = glm::vec3(0, 0, 1);
    fadeOut.startRadius = 50.0f;
    fadeOut.endRadius = 80.0f;
    scene::Light sceneLight;
    sceneLight.radius = 321.0f;
    LightDef fromScene;
    fromScene.lifeFrames = 10;
    fromScene.sceneLight = sceneLight;
    o.lights_ = {fadeIn, fadeOut, fromScene};
    const auto fx = share(o);

    Runtime rt;
    for (uint16_t i = 0; i < 3; ++i) ASSERT_TRUE(rt.runCommand(fx, command(17, i), glm::mat4(1.0f), 3, false));
    for (int t = 0; t < 5; ++t) rt.tick(glm::vec3(0.0f));
    std::vector<FxLight> lights;
    rt.collectLights(lights);
    ASSERT_EQ(lights.size(), 3u);
    // Age 5 of 40 ticks: brightness 0.5, life fraction 5 / 40; black end colour keeps the start colour.
    EXPECT_NEAR(lights[0].colour.x, 0.5, 1e-6);
    EXPECT_NEAR(lights[0].colour.y, 0.25, 1e-6);
    EXPECT_NEAR(lights[0].radius, 100.0 * (1 - 0.125) + 200.0 * 0.125, 1e-4);
    EXPECT_EQ(lights[0].templateLight, nullptr);
    EXPECT_EQ(lights[0].persistent, 0);
    // Endless: life fraction 0, start colour and radius.
    EXPECT_EQ(lights[1].colour, glm::vec3(1));
    EXPECT_FLOAT_EQ(lights[1].radius, 50.0f);
    EXPECT_EQ(lights[1].persistent, 1);
    EXPECT_FLOAT_EQ(lights[2].radius, 321.0f);
    EXPECT_EQ(lights[2].templateLight, &*fx->lights_[2].sceneLight);

    rt.stopEffects(3, -1, false);
    rt.tick(glm::vec3(0.0f));
    rt.tick(glm::vec3(0.0f));
    rt.collectLights(lights);
    ASSERT_EQ(lights.size(), 1u); // without fade-out frames the others went at once
    EXPECT_NEAR(lights[0].colour.x, 6.0 / 8.0, 1e-6); // countdown 6 of 8
}

TEST(EffectFilters, LifeFromFadeInHoldAndFadeOut) {
    ObjectFx o;
    FilterDef f;
    f.colour = 0x80FFFFFFu;
    f.fadeInFrames = 3;
    f.holdFrames = 10;
    f.fadeOutFrames = 5;
    FilterDef empty;
    empty.colour = 0xFF000000u; // no resource and no colour
    o.filters_ = {f, empty};
    const auto fx = share(o);
    Runtime rt;
    ASSERT_TRUE(rt.runCommand(fx, command(11, 0), at(glm::vec3(1, 2, 3)), 1, false));
    EXPECT_FALSE(rt.runCommand(fx, command(11, 1), glm::mat4(1.0f), 1, false));
    EXPECT_EQ(rt.filters()[0].life, 26);
    EXPECT_EQ(rt.filters()[0].position, glm::vec3(1, 2, 3));
    for (int t = 0; t < 35; ++t) rt.tick(glm::vec3(0.0f));
    EXPECT_EQ(rt.filters().size(), 1u);
    rt.tick(glm::vec3(0.0f));
    EXPECT_TRUE(rt.filters().empty());
}

TEST(EffectTrails, LeaveFadingQuadsWhileTheOwnerIsPosed) {
    ObjectFx o;
    TrailDef d;
    d.lifeFrames = -1;
    d.segmentA = 0;
    d.segmentB = 1;
    d.fade = 0.25f;
    d.segmentFrames = 6;
    o.trails_ = {d};
    o.segmentMatrices_ = {glm::mat4(1.0f), at(glm::vec3(0, 0, 10))};
    const auto fx = share(o);
    Runtime rt;
    ASSERT_TRUE(rt.runCommand(fx, command(5, 0, 0, 1), glm::mat4(1.0f), 6, false));
    rt.tick(glm::vec3(0.0f)); // the start recorded the pose: first tick, no quad
    EXPECT_TRUE(rt.trailSegments().empty());
    for (int t = 0; t < 3; ++t) {
        rt.setOwnerPose(6, at(glm::vec3(float(t + 1), 0, 0)));
        rt.tick(glm::vec3(0.0f));
    }
    ASSERT_EQ(rt.trailSegments().size(), 3u);
    const TrailSegment& s = rt.trailSegments().back();
    EXPECT_FLOAT_EQ(s.fadeStep, 0.0625f);
    EXPECT_EQ(s.life, 12);
    EXPECT_EQ(s.previousA, glm::vec3(2, 0, 0));
    EXPECT_EQ(s.currentB, glm::vec3(3, 0, 10));
    EXPECT_FLOAT_EQ(s.fadeNew, 0.25f);
    rt.tick(glm::vec3(0.0f)); // no pose: the trail goes, its quads stay
    EXPECT_TRUE(rt.trails().empty());
    EXPECT_EQ(rt.trailSegments().size(), 3u);
    for (int t = 0; t < 12; ++t) rt.tick(glm::vec3(0.0f));
    EXPECT_TRUE(rt.trailSegments().empty());
}

TEST(EffectBolts, JitterDrawsOnlyForSetAmplitudes) {
    ObjectFx o;
    BoltDef plain;
    plain.lifeFrames = 5;
    plain.offsetB = glm::vec3(0, 0, 100);
    BoltDef jittered = plain;
    jittered.jitterA = 2.0f;
    jittered.jitterB = 3.0f;
    BoltDef dead = plain;
    dead.lifeFrames = 0;
    o.bolts_ = {plain, jittered, dead};
    const auto fx = share(o);
    Runtime rt;
    ASSERT_TRUE(rt.runCommand(fx, command(9, 0), glm::mat4(1.0f), 1, false));
    EXPECT_EQ(rt.randomState(), 12345u);
    ASSERT_TRUE(rt.runCommand(fx, command(25, 1), glm::mat4(1.0f), 1, false));
    EXPECT_FALSE(rt.runCommand(fx, command(9, 2), glm::mat4(1.0f), 1, false));
    ReferenceLcg lcg;
    const double a1 = lcg.signedValue(), a2 = lcg.signedValue(), a3 = lcg.signedValue();
    const double b1 = lcg.signedValue(), b2 = lcg.signedValue(), b3 = lcg.signedValue();
    const Bolt& b = rt.bolts()[1];
    EXPECT_NEAR(b.jitterA.x, a3 * 2, 1e-6);
    EXPECT_NEAR(b.jitterA.z, a1 * 2, 1e-6);
    EXPECT_NEAR(b.jitterB.y, b2 * 3, 1e-6);
    EXPECT_NEAR(b.pointB.z, 100 + b1 * 3, 1e-4);
    (void)a2;
    (void)b3;
    EXPECT_EQ(rt.bolts()[0].life, 10);
    rt.setOwnerPose(1, at(glm::vec3(5, 0, 0)));
    rt.tick(glm::vec3(0.0f));
    EXPECT_EQ(rt.bolts()[0].pointA, glm::vec3(5, 0, 0));
    EXPECT_EQ(rt.bolts()[0].pointB, glm::vec3(5, 0, 100));
}

} // namespace
} // namespace qz::fx::test
