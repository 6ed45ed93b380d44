#include "render/GlRun.h"
#include "render/Glslang.h"
#include "render/WaterGlsl.h"
#include "support/render/Std140Layout.h"

#include "render/ScreenFilter.h"
#include "render/translated/FrameBlock.h"
#include "render/water/Ocean.h"
#include "render/water/Water.h"
#include "render/water/WaterBlock.h"
#include "scene/model/Environment.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace qz::render {
namespace {

void expectNear(const glm::vec4& a, const glm::vec4& b, float tolerance, const char* what = "") {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << what << " component " << i;
}

/// A volume with its box from `min` to `max`; `sea` gives it one sea wave.
WaterVolume volume(glm::vec3 min, glm::vec3 max, bool sea = false) {
    WaterVolume v;
    v.min = min;
    v.max = max;
    if (sea) v.waves = {0.01f, 0, 0, 0, 0.02f, 0, 0, 0, 0.5f, 0, 0, 0, 12.0f, 0, 0, 0};
    return v;
}

/// One frame's inputs with a camera, an environment with a sun and default
/// frame options.
struct Frame {
    Camera camera;
    scene::Environment env;
    FrameOptions options;
    std::vector<WaterVolume> volumes;
    glm::mat4 viewProj{1.0f};

    Frame() {
        camera.position = glm::vec3(100.0f, 200.0f, 300.0f);
        camera.fovDeg = 60.0f;
        camera.zNear = 10.0f;
        camera.zFar = 50000.0f;
        viewProj = camera.projection(16.0f / 9.0f) * camera.view();
        env.present = true;
        env.fogColor = glm::vec3(0.2f, 0.3f, 0.4f);
        env.fogNear = 500.0f;
        env.fogFar = 8000.0f;
        env.scaledColor = glm::vec3(0.1f, 0.2f, 0.3f);
        env.hasSun = true;
        env.sunAxisZ = glm::vec3(0.0f, 0.6f, -0.8f);
        env.sunColor = glm::vec3(0.9f, 0.8f, 0.7f);
    }

    WaterBlock make() {
        options.waterVolumes = volumes;
        WaterBlock block;
        makeWaterBlock(block, camera, 1280, 720, viewProj, env, options);
        return block;
    }
};

// The block as the shared source declares it; every member is read so that
// the reflection lists it.
TEST(WaterBlock, LayoutMatchesGlslStd140) {
    const std::string shader =
        "#version 460\n" + test::waterBlockDeclaration() +
        "layout(location = 0) flat in int index;\n"
        "layout(location = 0) out vec4 colour;\n"
        "void main() {\n"
        "    colour = w.viewProj[index & 3] + w.invViewProj[index & 3] + w.eye + w.screen + w.sunDir +\n"
        "             w.sunColor + w.fogColor + w.fogRange + w.ripple + w.rippleInfo + w.ambient + w.detail;\n"
        "    colour += w.lamps[index] + w.lampColor[index] + w.haze + w.mist + w.weather + w.volumes[index];\n"
        "    colour += w.filters[index] + vec4(w.filterLut[index]) + w.waterPass[index] + vec4(w.rays[index]);\n"
        "    colour += w.seaWaves[index & 3] + w.optics[index] + w.ocean[index];\n"
        "}\n";
    const test::GlslangResult r = test::compileGlsl("-q -G -o /dev/null", "water_block.frag", shader);
    ASSERT_EQ(r.status, 0) << r.output;
    const test::Reflection refl = test::parseReflection(r.output);
    const testkit::Std140Block water[] = {{"Water",
                                           sizeof(WaterBlock),
                                           {
                                               {"viewProj", offsetof(WaterBlock, viewProj)},
                                               {"invViewProj", offsetof(WaterBlock, invViewProj)},
                                               {"eye", offsetof(WaterBlock, eye)},
                                               {"screen", offsetof(WaterBlock, screen)},
                                               {"sunDir", offsetof(WaterBlock, sunDir)},
                                               {"sunColor", offsetof(WaterBlock, sunColor)},
                                               {"fogColor", offsetof(WaterBlock, fogColor)},
                                               {"fogRange", offsetof(WaterBlock, fogRange)},
                                               {"ripple", offsetof(WaterBlock, ripple)},
                                               {"rippleInfo", offsetof(WaterBlock, rippleInfo)},
                                               {"ambient", offsetof(WaterBlock, ambient)},
                                               {"detail", offsetof(WaterBlock, detail)},
                                               {"lamps", offsetof(WaterBlock, lamps)},
                                               {"lampColor", offsetof(WaterBlock, lampColor)},
                                               {"haze", offsetof(WaterBlock, haze)},
                                               {"mist", offsetof(WaterBlock, mist)},
                                               {"weather", offsetof(WaterBlock, weather)},
                                               {"volumes", offsetof(WaterBlock, volumes)},
                                               {"filters", offsetof(WaterBlock, filters)},
                                               {"filterLut", offsetof(WaterBlock, filterLut)},
                                               {"waterPass", offsetof(WaterBlock, waterPass)},
                                               {"rays", offsetof(WaterBlock, rays)},
                                               {"seaWaves", offsetof(WaterBlock, seaWaves)},
                                               {"optics", offsetof(WaterBlock, optics)},
                                               {"ocean", offsetof(WaterBlock, ocean)},
                                           }}};
    EXPECT_TRUE(testkit::std140Matches(refl.offsets, refl.blockSizes, water)) << r.output;
    EXPECT_EQ(sizeof(WaterBlock), 13808u);
}

// The block as a real driver reads it: member offsets, and the ray image
// and filter table bytes decoded by the shaders' own formula.
TEST(WaterBlock, DriverReadsMembersAndPackedBytes) {
    QZ_REQUIRE_GL();
    Frame f;
    UnderwaterLook look;
    look.rayWeight = 0.5f;
    for (size_t i = 0; i < look.rays.size(); ++i) look.rays[i] = uint8_t(i * 7 + 3);
    ScreenFilter filter;
    filter.noiseAlpha = 0.25f;
    filter.noiseColor = glm::vec3(0.1f, 0.2f, 0.3f);
    filter.noiseSeed = 0.75f;
    for (size_t i = 0; i < filter.lut.size(); ++i) filter.lut[i] = uint8_t(i * 13 + i / 256);
    f.options.look = &look;
    f.options.screenFilter = &filter;
    f.options.time = 12.5f;
    f.options.water = 1;
    f.options.waterColor = 3;
    f.volumes = {volume({0, 0, 0}, {1000, 1000, 250}, true), volume({-50, 0, 0}, {-10, 10, 5})};
    const WaterBlock block = f.make();

    test::GlRun run;
    test::GlUniformBlock ubo;
    ubo.binding = 4;
    ubo.bytes.resize(sizeof(WaterBlock));
    std::memcpy(ubo.bytes.data(), &block, sizeof(WaterBlock));
    run.blocks.push_back(ubo);
    const std::string cs =
        std::string("#version 460\nlayout(local_size_x = 1) in;\n") + test::kGlRunBuffers +
        test::waterBlockDeclaration() +
        "void put(int at, vec4 v) { for (int i = 0; i < 4; ++i) qzOut[at + i] = v[i]; }\n"
        "void main() {\n"
        "    put(0, w.viewProj[2]); put(4, w.eye); put(8, w.screen); put(12, w.detail);\n"
        "    put(16, w.volumes[3]); put(20, w.filters[8]); put(24, w.waterPass[2]);\n"
        "    put(28, w.seaWaves[3]); put(32, w.optics[2]); put(36, w.ocean[1]);\n"
        "    for (uint i = 0u; i < 2500u; ++i)\n"
        "        qzOut[40u + i] = float((w.rays[i >> 4][(i >> 2) & 3u] >> (8u * (i & 3u))) & 255u);\n"
        "    for (uint t = 0u; t < 2560u; ++t) {\n"
        "        uint texel = w.filterLut[t >> 2][t & 3u];\n"
        "        for (uint c = 0u; c < 4u; ++c)\n"
        "            qzOut[2540u + 4u * t + c] = float((texel >> (8u * c)) & 255u);\n"
        "    }\n"
        "}\n";
    const std::vector<float> out = test::runCompute(cs, run, 2540 + 10240);
    const glm::vec4 members[] = {block.viewProj[2], block.eye,         block.screen,
                                 block.detail,      block.volumes[3],  block.filters[8],
                                 block.waterPass[2], block.seaWaves[3], block.optics[2],
                                 block.ocean[1]};
    for (size_t m = 0; m < std::size(members); ++m)
        EXPECT_EQ(glm::vec4(out[4 * m], out[4 * m + 1], out[4 * m + 2], out[4 * m + 3]), members[m])
            << "member " << m;
    EXPECT_NE(block.ocean[1], glm::vec4(0.0f));
    EXPECT_NE(block.optics[2], glm::vec4(0.0f));
    for (size_t i = 0; i < look.rays.size(); ++i)
        ASSERT_EQ(out[40 + i], float(look.rays[i])) << "ray byte " << i;
    for (size_t i = 0; i < filter.lut.size(); ++i)
        ASSERT_EQ(out[2540 + i], float(filter.lut[i])) << "table byte " << i;
}

TEST(WaterBlock, FrameCameraAndViewport) {
    Frame f;
    f.options.time = 42.25f;
    WaterBlock block;
    std::memset(static_cast<void*>(&block), 0x5A, sizeof block); // everything not named is cleared
    f.options.waterVolumes = {};
    makeWaterBlock(block, f.camera, 1280, 720, f.viewProj, f.env, f.options);
    EXPECT_EQ(block.viewProj, f.viewProj);
    const glm::mat4 product = f.viewProj * block.invViewProj;
    for (int c = 0; c < 4; ++c) expectNear(product[c], glm::mat4(1.0f)[c], 1e-4f, "vp x inverse");
    EXPECT_EQ(block.eye, glm::vec4(100.0f, 200.0f, 300.0f, 42.25f));
    EXPECT_EQ(block.screen, glm::vec4(1280.0f, 720.0f, 1.0f / 1280.0f, 1.0f / 720.0f));
    EXPECT_EQ(block.sunDir, glm::vec4(towardSun(f.env), 1.0f));
    EXPECT_EQ(block.fogRange.z, 1.0f);
    EXPECT_EQ(block.fogRange.w, 1.0f);
    EXPECT_EQ(block.detail, glm::vec4(0.0f, 0.0f, 34.8f, 0.0f));
    EXPECT_EQ(block.ambient, glm::vec4(0.1f, 0.2f, 0.3f, 0.0f));
    EXPECT_EQ(block.waterPass[2], glm::vec4(0.0f)); // the reflection-hit gain is the back end's
    for (const glm::uvec4& r : block.rays) ASSERT_EQ(r, glm::uvec4(0u));
    for (const glm::vec4& l : block.lamps) EXPECT_EQ(l, glm::vec4(0.0f));
    EXPECT_EQ(block.haze, glm::vec4(0.0f));
    EXPECT_EQ(block.weather, glm::vec4(0.0f));

    // An empty viewport gives no infinite reciprocals.
    makeWaterBlock(block, f.camera, 0, -4, f.viewProj, f.env, f.options);
    EXPECT_EQ(block.screen, glm::vec4(0.0f, -4.0f, 0.0f, 0.0f));
}

TEST(WaterBlock, SunFogAndAmbientFromTheEnvironment) {
    struct Case {
        const char* what;
        bool present, sun;
        float fogNear, fogFar;
        glm::vec4 sunColor, fogColor, fogRange, ambient;
    };
    const glm::vec4 sunOn(0.9f, 0.8f, 0.7f, 0.8f), sunOff(1, 1, 1, 0);
    const glm::vec4 envFog(0.2f, 0.3f, 0.4f, 0), defaultFog(0.08f, 0.09f, 0.11f, 0);
    const glm::vec4 envAmbient(0.1f, 0.2f, 0.3f, 0), defaultAmbient(0.35f, 0.35f, 0.38f, 0);
    const Case cases[] = {
        {"sun and fog", true, true, 500, 8000, sunOn, envFog, {500, 8000, 1, 1}, envAmbient},
        {"sun off", true, false, 500, 8000, sunOff, envFog, {500, 8000, 1, 1}, envAmbient},
        {"fog end below start", true, true, 500, 200, sunOn, envFog, {500, 30000, 1, 1}, envAmbient},
        {"fog end equal to start", true, true, 500, 500, sunOn, envFog, {500, 30000, 1, 1}, envAmbient},
        {"no environment", false, true, 500, 8000, sunOff, defaultFog, {1000, 30000, 1, 1},
         defaultAmbient},
    };
    for (const Case& c : cases) {
        Frame f;
        f.env.present = c.present;
        f.env.hasSun = c.sun;
        f.env.fogNear = c.fogNear;
        f.env.fogFar = c.fogFar;
        const WaterBlock block = f.make();
        EXPECT_EQ(block.sunColor, c.sunColor) << c.what;
        EXPECT_EQ(block.fogColor, c.fogColor) << c.what;
        EXPECT_EQ(block.fogRange, c.fogRange) << c.what;
        EXPECT_EQ(block.ambient, c.ambient) << c.what;
        EXPECT_EQ(block.sunDir, glm::vec4(towardSun(f.env), 1.0f)) << c.what;
    }
}

TEST(WaterBlock, UnderwaterLook) {
    UnderwaterLook look;
    look.fogOverride = 1;
    look.fogColour = glm::vec3(0.0f, 0.25f, 0.5f);
    look.fogStart = 300.0f;
    look.fogEnd = 100.0f; // below start + 1
    look.passWeight = 0.7f;
    look.surfaceColour = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
    look.deepColour = glm::vec3(0.01f, 0.02f, 0.03f);
    look.fullFogDistance = 4000.0f;
    look.rayWeight = 0.6f;
    for (size_t i = 0; i < look.rays.size(); ++i) look.rays[i] = uint8_t(255 - i % 251);

    Frame f;
    f.volumes = {volume({0, 0, 0}, {1000, 1000, 400})}; // camera inside
    f.options.look = &look;
    WaterBlock block = f.make();
    EXPECT_EQ(block.fogColor, glm::vec4(0.0f, 0.25f, 0.5f, 1.0f)); // submerged flag kept
    EXPECT_EQ(block.fogRange, glm::vec4(300.0f, 301.0f, 1.0f, 1.0f));
    EXPECT_EQ(block.waterPass[0], look.surfaceColour);
    EXPECT_EQ(block.waterPass[1], glm::vec4(0.01f, 0.02f, 0.03f, 4000.0f));
    EXPECT_EQ(block.waterPass[2], glm::vec4(0.7f, 0.6f, 0.0f, 0.0f));
    for (size_t i = 0; i < look.rays.size(); ++i) {
        const uint32_t word = block.rays[i >> 4][int((i >> 2) & 3)];
        ASSERT_EQ((word >> (8 * (i & 3))) & 255u, look.rays[i]) << "byte " << i;
    }
    EXPECT_EQ(block.rays[156], glm::uvec4(block.rays[156].x, 0u, 0u, 0u)); // bytes 2500.. are zero

    // An override end above start + 1 stands; no fog distance and no ray
    // weight leave the water pass and the image zero; no override keeps the
    // environment's fog.
    look.fogEnd = 900.0f;
    look.fullFogDistance = 0.0f;
    look.rayWeight = 0.0f;
    block = f.make();
    EXPECT_EQ(block.fogRange, glm::vec4(300.0f, 900.0f, 1.0f, 1.0f));
    for (const glm::vec4& p : block.waterPass) EXPECT_EQ(p, glm::vec4(0.0f));
    for (const glm::uvec4& r : block.rays) ASSERT_EQ(r, glm::uvec4(0u));
    look.fogOverride = 0;
    block = f.make();
    EXPECT_EQ(block.fogColor, glm::vec4(0.2f, 0.3f, 0.4f, 1.0f));
    EXPECT_EQ(block.fogRange, glm::vec4(500.0f, 8000.0f, 1.0f, 1.0f));
}

TEST(WaterBlock, WithoutWaterVolumes) {
    Frame f;
    f.options.water = 1;
    f.options.atmosphere = 1;
    const WaterBlock block = f.make();
    EXPECT_EQ(block.fogColor.w, 0.0f);
    EXPECT_EQ(block.detail.w, 0.0f);
    EXPECT_EQ(block.seaWaves, glm::mat4(0.0f));
    EXPECT_EQ(block.ocean[0], glm::vec4(0.0f));
    EXPECT_EQ(block.ocean[1], glm::vec4(0.0f));
    for (const glm::vec4& v : block.volumes) EXPECT_EQ(v, glm::vec4(0.0f));
    EXPECT_EQ(block.haze.z, 300.0f - 250.0f);
    EXPECT_EQ(block.mist.z, 300.0f - 250.0f);
}

TEST(WaterBlock, NearestEightVolumesInDistanceOrder) {
    Frame f; // camera at (100, 200, 300)
    // Nine boxes whose nearest face lies 10 k units from the camera along
    // x (k = 0 .. 8), listed out of order; k = 0 touches the camera.
    const int listed[] = {5, 8, 2, 0, 7, 3, 6, 1, 4};
    for (int k : listed) {
        const float x0 = 100.0f + 10.0f * float(k);
        f.volumes.push_back(volume({x0, 150, 250}, {x0 + 5, 250, 300.0f + float(k)}));
    }
    f.options.atmosphere = 1;
    const WaterBlock block = f.make();
    EXPECT_EQ(block.detail.w, 8.0f);
    for (int k = 0; k < 8; ++k) {
        const float x0 = 100.0f + 10.0f * float(k);
        EXPECT_EQ(block.volumes[2 * k], glm::vec4(x0, 150, 250, 0)) << k;
        EXPECT_EQ(block.volumes[2 * k + 1], glm::vec4(x0 + 5, 250, 300.0f + float(k), 0)) << k;
    }
    // The camera on the corner edge of box k = 0 (its x face and its
    // surface) counts as inside; the haze base is that surface.
    EXPECT_EQ(block.fogColor.w, 1.0f);
    EXPECT_EQ(block.haze.z, 300.0f);

    // Diagonal distances: the nearest by Euclidean distance to the box wins,
    // ties keep list order; a camera below the nearest surface is the base.
    Frame g;
    g.camera.position = glm::vec3(0.0f, 0.0f, 0.0f);
    g.volumes = {volume({3, 4, -100}, {10, 10, 50}),     // 5 away
                 volume({4, -10, -100}, {10, -3, 40}),    // 5 away, listed second
                 volume({-10, -10, 2}, {-1, -1, 30})};    // sqrt(6) away
    g.options.atmosphere = 1;
    const WaterBlock b = g.make();
    EXPECT_EQ(b.detail.w, 3.0f);
    EXPECT_EQ(b.volumes[0], glm::vec4(-10, -10, 2, 0));
    EXPECT_EQ(b.volumes[2], glm::vec4(3, 4, -100, 0));
    EXPECT_EQ(b.volumes[4], glm::vec4(4, -10, -100, 0));
    EXPECT_EQ(b.fogColor.w, 0.0f);
    EXPECT_EQ(b.haze.z, 0.0f); // min(surface 30, camera 0)
}

TEST(WaterBlock, InsideTestIsInclusiveOnEveryAxis) {
    struct Case {
        glm::vec3 eye;
        float inside;
    };
    const Case cases[] = {
        {{0, 0, 0}, 1},      {{10, 20, 30}, 1},    {{10, 5, 15}, 1},     {{5, 20, 15}, 1},
        {{5, 5, 30}, 1},     {{10.01f, 5, 15}, 0}, {{5, -0.01f, 15}, 0}, {{5, 5, 30.01f}, 0},
    };
    for (const Case& c : cases) {
        Frame f;
        f.camera.position = c.eye;
        f.volumes = {volume({50, 50, 50}, {60, 60, 60}), volume({0, 0, 0}, {10, 20, 30})};
        EXPECT_EQ(f.make().fogColor.w, c.inside) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    }
}

TEST(WaterBlock, SeaWavesAtTheCameraWithMarginOne) {
    Frame f; // camera x = 100
    const WaterVolume sea = volume({-500, 0, 0}, {99.5f, 1000, 50}, true);
    f.volumes = {volume({0, 0, 0}, {1000, 1000, 50}), sea}; // the first is flat
    WaterBlock block = f.make();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(block.seaWaves[c], glm::vec4(sea.waves[4 * c], sea.waves[4 * c + 1],
                                               sea.waves[4 * c + 2], sea.waves[4 * c + 3]));
    f.volumes[1].max.x = 98.5f; // more than one unit away
    block = f.make();
    EXPECT_EQ(block.seaWaves, glm::mat4(0.0f));
}

TEST(WaterBlock, OceanTermsOnlyWithEnhancedWaterFftAndASea) {
    const ocean::Tables& tables = ocean::buildCascades();
    struct Case {
        const char* what;
        uint8_t water;
        bool fft, sea, detail;
        bool on;
    };
    const Case cases[] = {
        {"grid 128", 1, true, true, true, true},  {"grid 64", 1, true, true, false, true},
        {"game water", 0, true, true, true, false}, {"fft off", 1, false, true, true, false},
        {"no sea", 1, true, false, true, false},  {"water 2", 2, true, true, true, false},
    };
    for (const Case& c : cases) {
        Frame f;
        f.options.water = c.water;
        f.options.oceanFft = c.fft;
        f.options.waterDetail = c.detail;
        // The sea is far from the camera and not among the first listed.
        f.volumes = {volume({0, 0, 0}, {10, 10, 10}), volume({9000, 9000, 0}, {9100, 9100, 10}, c.sea)};
        const WaterBlock block = f.make();
        if (!c.on) {
            EXPECT_EQ(block.ocean[0], glm::vec4(0.0f)) << c.what;
            EXPECT_EQ(block.ocean[1], glm::vec4(0.0f)) << c.what;
            continue;
        }
        const ocean::GridParams& g = c.detail ? tables.grid128 : tables.grid64;
        const double rms = std::sqrt(double(g.heightSigma[0]) * g.heightSigma[0] +
                                     double(g.heightSigma[1]) * g.heightSigma[1]);
        EXPECT_EQ(block.ocean[0].x, 1.0f) << c.what;
        EXPECT_EQ(block.ocean[0].y, c.detail ? 0.0f : 1.0f) << c.what;
        EXPECT_EQ(block.ocean[0].z, c.detail ? 128.0f : 64.0f) << c.what;
        EXPECT_NEAR(block.ocean[0].w, rms, 1e-6 * rms) << c.what;
        EXPECT_GT(block.ocean[0].w, 0.0f) << c.what;
        expectNear(block.ocean[1], glm::vec4(240.0f * 290.0f, 28.0f * 290.0f, 11.3f * 290.0f, 1.0f),
                   0.01f, c.what);
    }
}

TEST(WaterBlock, OpticsOnlyWithEnhancedWaterAndAPreset) {
    for (const uint8_t preset : {uint8_t(0), uint8_t(1), uint8_t(6), uint8_t(7)}) {
        for (const uint8_t water : {uint8_t(0), uint8_t(1)}) {
            Frame f;
            f.options.water = water;
            f.options.waterColor = preset;
            const WaterBlock block = f.make();
            const WaterOptics o = water == 1 ? waterOptics(preset) : WaterOptics{};
            EXPECT_EQ(block.optics[0], o.extinction) << int(preset) << " " << int(water);
            EXPECT_EQ(block.optics[1], o.hue);
            EXPECT_EQ(block.optics[2], o.downwelling);
            EXPECT_EQ(block.optics[0].w, water == 1 && preset >= 1 && preset <= 6 ? 1.0f : 0.0f);
        }
    }
}

TEST(WaterBlock, DetailFlagAndDebugClamp) {
    const std::pair<int32_t, float> cases[] = {{-3, 0.0f}, {0, 0.0f}, {3, 3.0f}, {5, 5.0f}, {9, 5.0f}};
    for (const auto& [debug, expected] : cases) {
        Frame f;
        f.options.waterDebug = debug;
        f.options.waterDetail = debug % 2 != 0;
        const WaterBlock block = f.make();
        EXPECT_EQ(block.detail.y, expected) << debug;
        EXPECT_EQ(block.detail.x, debug % 2 != 0 ? 1.0f : 0.0f) << debug;
        EXPECT_EQ(block.detail.z, 34.8f);
    }
}

TEST(WaterBlock, NearestFourLampsWithWaterDetail) {
    Frame f; // camera at (100, 200, 300)
    auto light = [](float dx, float radius, float tag) {
        scene::Light l;
        l.position = glm::vec3(100.0f + dx, 200.0f, 300.0f);
        l.radius = radius;
        l.colour = glm::vec3(tag, 2.0f * tag, 3.0f * tag);
        return l;
    };
    // Distances 50, 10 (no radius), 30, 400, 20, -30 (a tie with 30: list
    // order) and 5 (radius below zero).
    f.env.lights = {light(50, 100, 1), light(10, 0, 2),   light(30, 100, 3), light(400, 100, 4),
                    light(20, 100, 5), light(-30, 100, 6), light(5, -1, 7)};
    WaterBlock block = f.make();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(block.lamps[i], glm::vec4(0.0f)) << "without water detail";
        EXPECT_EQ(block.lampColor[i], glm::vec4(0.0f));
    }
    f.options.waterDetail = true;
    block = f.make();
    const float expected[] = {5, 3, 6, 1}; // tags by distance 20, 30, 30, 50
    for (size_t i = 0; i < 4; ++i) {
        const scene::Light& l = f.env.lights[size_t(expected[i]) - 1];
        EXPECT_EQ(block.lamps[i], glm::vec4(l.position, l.radius)) << i;
        EXPECT_EQ(block.lampColor[i], glm::vec4(l.colour, 0.0f)) << i;
    }
    // Fewer than four usable lights leave the rest zero.
    f.env.lights.resize(2);
    block = f.make();
    EXPECT_EQ(block.lamps[0], glm::vec4(150, 200, 300, 100));
    EXPECT_EQ(block.lamps[1], glm::vec4(0.0f));
    EXPECT_EQ(block.lampColor[1], glm::vec4(0.0f));
}

TEST(WaterBlock, ScreenFilterNeutralOrCopied) {
    const glm::vec4 neutral5(1, 0, 0, 1), neutral7(1, 0, 0, 0);
    ScreenFilter idle; // inactive: everything default
    idle.lut.fill(0xAB);
    idle.feedbackZoomX = 3.0f;
    const ScreenFilter* const idleFilters[] = {nullptr, &idle};
    for (const ScreenFilter* filter : idleFilters) {
        Frame f;
        f.options.screenFilter = filter;
        const WaterBlock block = f.make();
        for (size_t i = 0; i < block.filters.size(); ++i)
            EXPECT_EQ(block.filters[i], i == 5 ? neutral5 : i == 7 ? neutral7 : glm::vec4(0.0f)) << i;
        for (const glm::uvec4& t : block.filterLut) ASSERT_EQ(t, glm::uvec4(0u));
    }

    ScreenFilter s;
    s.force = 1;
    s.dof = 0;
    s.finishMatrix = 1;
    s.alphaA = 0.1f;
    s.blurA = 0.2f;
    s.tintA = {0.3f, 0.4f, 0.5f};
    s.dofScale = 0.6f;
    s.dofBias = 0.7f;
    s.amountC = 0.8f;
    s.blurC = 0.9f;
    s.feedbackKeep = 0.95f;
    s.feedbackAmount = 1.1f;
    s.feedbackBlur = 1.2f;
    s.feedbackZoomX = 1.3f;
    s.feedbackZoomY = 1.4f;
    s.feedbackAngle = 1.5f;
    s.feedbackColor = {1.6f, 1.7f, 1.8f};
    s.addTint = {1.9f, 2.0f, 2.1f};
    s.alphaTint = {2.2f, 2.3f, 2.4f};
    s.alphaTintAmount = 2.5f;
    s.noiseAlpha = 2.6f;
    s.noiseCells = 2.7f;
    s.noiseColor = {2.8f, 2.9f, 3.0f};
    s.noiseSeed = 3.1f;
    for (size_t i = 0; i < s.lut.size(); ++i) s.lut[i] = uint8_t(i ^ (i >> 8));
    Frame f;
    f.options.screenFilter = &s;
    WaterBlock block = f.make();
    const glm::vec4 rows[9] = {
        {0.1f, 0.2f, 0.0f, 1.0f},   {0.3f, 0.4f, 0.5f, 1.0f},   {0.8f, 0.9f, 0.6f, 0.7f},
        {1.9f, 2.0f, 2.1f, 0.0f},   {2.2f, 2.3f, 2.4f, 2.5f},   {0.95f, 1.1f, 1.2f, 1.3f},
        {1.6f, 1.7f, 1.8f, 1.5f},   {1.4f, 2.6f, 2.7f, 0.0f},   {2.8f, 2.9f, 3.0f, 3.1f},
    };
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(block.filters[i], rows[i]) << i;
    for (size_t t = 0; t < 2560; ++t) {
        const uint32_t texel = block.filterLut[t >> 2][int(t & 3)];
        const uint32_t expected = uint32_t(s.lut[4 * t]) | uint32_t(s.lut[4 * t + 1]) << 8 |
                                  uint32_t(s.lut[4 * t + 2]) << 16 | uint32_t(s.lut[4 * t + 3]) << 24;
        ASSERT_EQ(texel, expected) << "texel " << t;
    }
    // The flags: dof on, force off.
    s.force = 0;
    s.dof = 1;
    s.finishMatrix = 0;
    block = f.make();
    EXPECT_EQ(block.filters[0], glm::vec4(0.1f, 0.2f, 1.0f, 0.0f));
    EXPECT_EQ(block.filters[1].w, 0.0f);
}

TEST(WaterBlock, RippleField) {
    struct Case {
        float cellSize;
        int32_t size;
        size_t count;
        float usable;
    };
    const Case cases[] = {
        {25.6f, 256, 65536, 1}, {25.6f, 256, 0, 0}, {0.0f, 256, 65536, 0},
        {-1.0f, 256, 65536, 0}, {25.6f, 0, 65536, 0},
    };
    for (const Case& c : cases) {
        Frame f;
        f.options.ripples.origin = glm::vec2(-300.0f, 450.0f);
        f.options.ripples.cellSize = c.cellSize;
        f.options.ripples.extra = 0.125f;
        f.options.ripples.size = c.size;
        f.options.ripples.count = c.count;
        const WaterBlock block = f.make();
        EXPECT_EQ(block.ripple, glm::vec4(-300.0f, 450.0f, c.cellSize, 0.125f));
        EXPECT_EQ(block.rippleInfo, glm::vec4(float(c.size), c.usable, 0.0f, 0.0f))
            << c.cellSize << " " << c.size << " " << c.count;
    }
}

TEST(WaterBlock, HazeAndMist) {
    struct Case {
        const char* what;
        uint8_t atmosphere;
        bool shafts, present, sun;
        float mode; // -1: atmosphere off, both rows zero
    };
    const Case cases[] = {
        {"off", 0, true, true, true, -1},
        {"level 1", 1, true, true, true, 1},
        {"level 2 with shafts", 2, true, true, true, 2},
        {"level 3 with shafts", 3, true, true, true, 2},
        {"level 2 without shafts", 2, false, true, true, 1},
        {"sun off", 2, true, true, false, 0},
        {"no environment", 2, true, false, true, 0},
    };
    for (const Case& c : cases) {
        Frame f;
        f.volumes = {volume({1000, 1000, 0}, {2000, 2000, 120})};
        f.options.atmosphere = c.atmosphere;
        f.options.lightShafts = c.shafts;
        f.env.present = c.present;
        f.env.hasSun = c.sun;
        const WaterBlock block = f.make();
        if (c.mode < 0) {
            EXPECT_EQ(block.haze, glm::vec4(0.0f)) << c.what;
            EXPECT_EQ(block.mist, glm::vec4(0.0f)) << c.what;
            continue;
        }
        EXPECT_EQ(block.haze, glm::vec4(1.0f / 60000.0f, 1.0f / 2200.0f, 120.0f, float(c.atmosphere)))
            << c.what;
        EXPECT_EQ(block.mist, glm::vec4(1.0f / 30000.0f, 1.0f / 300.0f, 120.0f, c.mode)) << c.what;
    }
}

TEST(WaterBlock, Weather) {
    struct Case {
        uint8_t kind;
        float amount;
        glm::vec4 expected;
    };
    const Case cases[] = {
        {0, 0.5f, glm::vec4(0.0f)},          {1, 0.0f, glm::vec4(0.0f)},
        {1, -0.2f, glm::vec4(0.0f)},         {1, 0.5f, {1.0f, 0.5f, 0.3f, -0.2f}},
        {2, 3.0f, {2.0f, 1.0f, 0.3f, -0.2f}}, {7, 0.5f, glm::vec4(0.0f)},
    };
    for (const Case& c : cases) {
        Frame f;
        f.options.weather = c.kind;
        f.options.weatherAmount = c.amount;
        f.options.wind = glm::vec2(0.3f, -0.2f);
        EXPECT_EQ(f.make().weather, c.expected) << int(c.kind) << " " << c.amount;
    }
}

} // namespace
} // namespace qz::render
