// The pure decisions of the Vulkan frame recorder, checked without a device.
#include "render/vk/frame/VkFrameDecisions.h"

#include "render/ScreenFilter.h"
#include "render/translated/LightTextures.h"

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace qz::render::vk {
namespace {

constexpr VkSampleCountFlags kCounts1248 =
    VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_2_BIT | VK_SAMPLE_COUNT_4_BIT | VK_SAMPLE_COUNT_8_BIT;

TEST(FrameDecisions, SampleCountReducesToSupportedPowerOfTwo) {
    struct Case {
        int32_t msaa;
        VkSampleCountFlags supported;
        bool fsr;
        VkSampleCountFlagBits expected;
    };
    const Case cases[] = {
        {3, kCounts1248, false, VK_SAMPLE_COUNT_2_BIT},
        {16, kCounts1248, false, VK_SAMPLE_COUNT_8_BIT},
        {8, kCounts1248, true, VK_SAMPLE_COUNT_1_BIT},
        {0, kCounts1248, false, VK_SAMPLE_COUNT_1_BIT},
        {-5, kCounts1248, false, VK_SAMPLE_COUNT_1_BIT},
        {7, kCounts1248, false, VK_SAMPLE_COUNT_4_BIT},
        // Missing counts fall to the next lower one that exists.
        {8, VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT, false, VK_SAMPLE_COUNT_4_BIT},
        {4, VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_2_BIT, false, VK_SAMPLE_COUNT_2_BIT},
        // 1 always qualifies, even when the device reports nothing.
        {8, 0, false, VK_SAMPLE_COUNT_1_BIT},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(frameSampleCount(c.msaa, c.supported, c.fsr), c.expected)
            << "msaa " << c.msaa << " supported " << c.supported << " fsr " << c.fsr;
    }
}

TEST(FrameDecisions, SceneFormatFollowsHdr) {
    EXPECT_EQ(frameSceneFormat(true), VK_FORMAT_R16G16B16A16_SFLOAT);
    EXPECT_EQ(frameSceneFormat(false), VK_FORMAT_R8G8B8A8_UNORM);
}

TEST(FrameDecisions, TemporalKeyDetectsEachOptionAndNaN) {
    FrameOptions base;
    const TemporalKey key = temporalKey(base);
    EXPECT_FALSE(temporalKeyChanged(key, temporalKey(base)));

    // Each of the fourteen values changes the key on its own.
    auto changed = [&](auto edit) {
        FrameOptions o = base;
        edit(o);
        return temporalKeyChanged(key, temporalKey(o));
    };
    EXPECT_TRUE(changed([](FrameOptions& o) { o.rtMode = 1; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.raysPerPixel = 5; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.rtLights = true; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.rtReflections = true; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.rtAo = true; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.rtGi = true; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.originalShaders = true; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.water = 1; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.oceanFft = !o.oceanFft; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.atmosphere = 2; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.lightShafts = !o.lightShafts; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.sunShadows = true; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.hdr = true; }));
    EXPECT_TRUE(changed([](FrameOptions& o) { o.brightness = 1.25f; }));
    // Options outside the fourteen leave the histories alone.
    EXPECT_FALSE(changed([](FrameOptions& o) { o.msaa = 4; }));
    EXPECT_FALSE(changed([](FrameOptions& o) { o.screenFade = 0.5f; }));

    // NaN never equals itself: a NaN brightness resets every frame.
    FrameOptions nan = base;
    nan.brightness = std::numeric_limits<float>::quiet_NaN();
    const TemporalKey nanKey = temporalKey(nan);
    EXPECT_TRUE(temporalKeyChanged(nanKey, nanKey));
    EXPECT_TRUE(temporalKeyChanged(key, nanKey));
    // A zero-initialised previous key differs from the defaults (brightness 1).
    EXPECT_TRUE(temporalKeyChanged(TemporalKey{}, key));
}

TEST(FrameDecisions, ClipCorrectionMapsGlDepthToZeroOne) {
    const glm::mat4 m = clipCorrection();
    const glm::vec4 nearPoint = m * glm::vec4(0.3f, -0.2f, -2.0f, 2.0f);  // z/w = -1
    const glm::vec4 farPoint = m * glm::vec4(0.3f, -0.2f, 2.0f, 2.0f);    // z/w = +1
    EXPECT_FLOAT_EQ(nearPoint.z / nearPoint.w, 0.0f);
    EXPECT_FLOAT_EQ(farPoint.z / farPoint.w, 1.0f);
    // x, y and w pass unchanged.
    EXPECT_FLOAT_EQ(nearPoint.x, 0.3f);
    EXPECT_FLOAT_EQ(nearPoint.y, -0.2f);
    EXPECT_FLOAT_EQ(nearPoint.w, 2.0f);
}

TEST(FrameDecisions, RampRowIdentityAndCurve) {
    const RampRow identity = rampRow(nullptr);
    for (uint32_t x = 0; x < 256; ++x) EXPECT_EQ(identity[x], x | (x << 8) | 0xFF000000u) << x;

    ShadeParams shade;
    for (size_t x = 0; x < 256; ++x) shade.curve[x] = uint8_t(255 - x);
    const RampRow curved = rampRow(&shade);
    EXPECT_EQ(curved[0], 255u | (0u << 8) | 0xFF000000u);
    EXPECT_EQ(curved[200], 55u | (200u << 8) | 0xFF000000u);
    EXPECT_NE(curved, identity);
}

TEST(FrameDecisions, RampImageReplacesRowNinetySixOnly) {
    scene::Environment env;
    ShadeParams shade;
    shade.curve.fill(7);
    const std::vector<uint8_t> base = lightRampImage(env);
    const std::vector<uint8_t> image = rampImageWithRow(env, rampRow(&shade));
    ASSERT_EQ(image.size(), size_t(kRampImageWidth) * kRampImageHeight * 4);
    ASSERT_EQ(base.size(), image.size());
    const size_t rowBytes = size_t(kRampImageWidth) * 4;
    for (size_t y = 0; y < size_t(kRampImageHeight); ++y) {
        const bool same = std::equal(base.begin() + y * rowBytes, base.begin() + (y + 1) * rowBytes,
                                     image.begin() + y * rowBytes);
        EXPECT_EQ(same, y != size_t(kRampRows)) << "row " << y;
    }
    const uint8_t* row = image.data() + kRampRows * rowBytes;
    EXPECT_EQ(row[4 * 10 + 0], 7);
    EXPECT_EQ(row[4 * 10 + 1], 10);
    EXPECT_EQ(row[4 * 10 + 2], 0);
    EXPECT_EQ(row[4 * 10 + 3], 255);
}

TEST(FrameDecisions, FrameTimeClamped) {
    using namespace std::chrono;
    const steady_clock::time_point now = steady_clock::now();
    EXPECT_FLOAT_EQ(frameTimeMs(std::nullopt, now), kFirstFrameMs);
    EXPECT_NEAR(frameTimeMs(now - milliseconds(20), now), 20.0f, 1e-3f);
    EXPECT_FLOAT_EQ(frameTimeMs(now, now), 0.1f);
    EXPECT_FLOAT_EQ(frameTimeMs(now + milliseconds(5), now), 0.1f);  // clock going backwards
    EXPECT_FLOAT_EQ(frameTimeMs(now - seconds(30), now), 1000.0f);
}

TEST(FrameDecisions, FrameLightsOverwriteOnlyStoredLights) {
    std::vector<scene::Light> stored(2);
    stored[0].radius = 1.0f;
    stored[1].radius = 2.0f;
    std::vector<scene::Light> frame(3);
    frame[0].radius = 10.0f;
    frame[1].radius = 20.0f;
    frame[2].radius = 30.0f;
    applyFrameLights(stored, frame);
    ASSERT_EQ(stored.size(), 2u);  // the third is ignored
    EXPECT_EQ(stored[0].radius, 10.0f);
    EXPECT_EQ(stored[1].radius, 20.0f);

    std::vector<scene::Light> one(1);
    one[0].radius = 5.0f;
    applyFrameLights(stored, one);
    EXPECT_EQ(stored[0].radius, 5.0f);
    EXPECT_EQ(stored[1].radius, 20.0f);
}

TEST(FrameDecisions, EnvironmentOverrideKeepsPresenceAndSun) {
    scene::Environment env;
    env.present = true;
    env.hasSun = true;
    env.sunAxisZ = glm::vec3(0.0f, 0.0f, -1.0f);
    env.fogNear = 10.0f;
    scene::Environment look;
    look.present = true;
    look.hasSun = false;
    look.sunAxisZ = glm::vec3(1.0f, 0.0f, 0.0f);
    look.fogColor = glm::vec3(0.5f);
    look.fogNear = 3.0f;
    look.fogFar = 9.0f;
    look.scaledColor = glm::vec3(0.25f);
    look.waterPass[7] = 42.0f;

    applyEnvironmentOverride(env, look);
    EXPECT_TRUE(env.present);
    EXPECT_TRUE(env.hasSun);
    EXPECT_EQ(env.sunAxisZ, glm::vec3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(env.fogColor, glm::vec3(0.5f));
    EXPECT_EQ(env.fogNear, 3.0f);
    EXPECT_EQ(env.fogFar, 9.0f);
    EXPECT_EQ(env.scaledColor, glm::vec3(0.25f));
    EXPECT_EQ(env.waterPass[7], 42.0f);

    // A disabled override, or a scene without environment, changes nothing.
    scene::Environment none;
    applyEnvironmentOverride(none, look);
    EXPECT_EQ(none.fogNear, 0.0f);
    scene::Environment kept = env;
    look.present = false;
    look.fogNear = 99.0f;
    applyEnvironmentOverride(kept, look);
    EXPECT_EQ(kept.fogNear, 3.0f);
}

TEST(FrameDecisions, FollowOffsetMovesByTheDifference) {
    GpuMesh mesh;
    mesh.model[3] = glm::vec4(1.0f, 2.0f, 3.0f, 1.0f);
    mesh.sphere = glm::vec4(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_TRUE(followOffset(mesh, glm::vec3(10.0f, 0.0f, 0.0f)));
    EXPECT_EQ(mesh.model[3], glm::vec4(11.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(mesh.sphere, glm::vec4(11.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_FALSE(followOffset(mesh, glm::vec3(10.0f, 0.0f, 0.0f)));  // already there
    // Unsetting the anchor returns the mesh to its uploaded place.
    EXPECT_TRUE(followOffset(mesh, glm::vec3(0.0f)));
    EXPECT_EQ(mesh.model[3], glm::vec4(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(mesh.sphere, glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
}

TEST(FrameDecisions, SceneCopyNeeded) {
    EXPECT_FALSE(sceneCopyNeeded({}));
    SceneCopyInputs in;
    in.waterEnhanced = true;
    EXPECT_TRUE(sceneCopyNeeded(in));
    in = {};
    in.atmosphere = 0.5f;  // not above 0.5
    EXPECT_FALSE(sceneCopyNeeded(in));
    in.atmosphere = 0.51f;
    EXPECT_TRUE(sceneCopyNeeded(in));
    in = {};
    in.weather = 1.0f;
    EXPECT_TRUE(sceneCopyNeeded(in));
    in = {};
    in.underwater = 0.01f;
    EXPECT_TRUE(sceneCopyNeeded(in));
    in = {};
    in.translated = true;
    EXPECT_TRUE(sceneCopyNeeded(in));

    ParticleBatch plain;
    ParticleBatch soft;
    soft.softScale = 0.2f;
    ParticleBatch distorting;
    distorting.distortion = 1.0f;
    const ParticleBatch plainOnly[] = {plain};
    const ParticleBatch withSoft[] = {plain, soft};
    const ParticleBatch withDistortion[] = {distorting};
    in = {};
    in.particles = plainOnly;
    EXPECT_FALSE(sceneCopyNeeded(in));
    in.particles = withSoft;
    EXPECT_TRUE(sceneCopyNeeded(in));
    in.particles = withDistortion;
    EXPECT_TRUE(sceneCopyNeeded(in));

    ScreenFilter filter;
    filter.alphaA = 0.5f;  // active
    in = {};
    in.filter = &filter;
    EXPECT_FALSE(sceneCopyNeeded(in));
    filter.dof = 1;
    EXPECT_TRUE(sceneCopyNeeded(in));
}

TEST(FrameDecisions, ShadowLightMaskAndRays) {
    std::vector<scene::Light> lights(70);
    for (scene::Light& l : lights) {
        l.shadow = 1;
        l.colour = glm::vec3(1.0f);
    }
    lights[1].shadow = 0;                       // no shadow flag
    lights[2].colour = glm::vec3(0.0f);         // black
    lights[3].colour = glm::vec3(1.0f, -2.0f, 0.5f); // sums below 0
    const uint64_t mask = shadowLightMask(lights);
    EXPECT_EQ(mask & 0xFu, 0x1u);
    EXPECT_NE(mask & (uint64_t(1) << 63), 0u);  // light 63 counts, 64 and later cannot
    EXPECT_EQ(shadowLightMask({}), 0u);

    EXPECT_EQ(localShadowRays(0), 1u);
    EXPECT_EQ(localShadowRays(3), 1u);
    EXPECT_EQ(localShadowRays(9), 4u);
    EXPECT_EQ(localShadowRays(64), 32u);
    EXPECT_EQ(localShadowRays(1000), 32u);
    EXPECT_EQ(localShadowRays(-7), 1u);
}

TEST(FrameDecisions, GpuIntervalsInMilliseconds) {
    std::array<uint64_t, kGpuTimestamps> ticks{};
    for (size_t i = 0; i < ticks.size(); ++i) ticks[i] = 1000 + i * i * 1000000;
    const std::array<double, 11> ms = gpuIntervals(ticks, 2.0f);
    for (size_t i = 0; i < ms.size(); ++i) {
        const double expected = double((i + 1) * (i + 1) - i * i) * 1e6 * 2.0 * 1e-6;
        EXPECT_DOUBLE_EQ(ms[i], expected) << i;
    }
}

TEST(FrameDecisions, FsrStepsWithoutAStampLastNothing) {
    // Stamps 1 (frame generation) and 2, 3 (the generated image) not written.
    std::array<uint64_t, 2 * kFsrTimestamps> const results{500, 1, 77, 0, 88, 0, 99, 0, 900, 1};
    std::array<uint64_t, kFsrStepStamps> const stamps = fsrStepStamps(100, results, 1000);
    EXPECT_EQ(stamps, (std::array<uint64_t, kFsrStepStamps>{100, 500, 500, 500, 500, 900, 1000}));
    const std::array<double, 6> ms = fsrStepIntervals(stamps, 1e6f);
    EXPECT_EQ(ms, (std::array<double, 6>{400.0, 0.0, 0.0, 0.0, 400.0, 100.0}));
}

TEST(FrameDecisions, FeedbackOnlyForActiveFilterWithFeedbackTerms) {
    EXPECT_FALSE(filterKeepsFeedback(nullptr));
    ScreenFilter filter;
    EXPECT_FALSE(filterKeepsFeedback(&filter));  // inactive
    filter.alphaA = 0.5f;
    EXPECT_FALSE(filterKeepsFeedback(&filter));  // active, no feedback terms
    filter.feedbackAmount = 0.1f;
    EXPECT_TRUE(filterKeepsFeedback(&filter));
    filter.feedbackAmount = 0.0f;
    filter.feedbackKeep = 0.9f;
    EXPECT_TRUE(filterKeepsFeedback(&filter));
}

}  // namespace
}  // namespace qz::render::vk
