#include "render/translated/FrameBlock.h"
#include "render/translated/LightTextures.h"
#include "render/translated/TranslatedLights.h"
#include "scene/model/Environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qz::render {
namespace {

using original::fillFrameBlock;

Camera camera() {
    Camera cam;
    cam.position = glm::vec3(10.0f, 20.0f, 30.0f);
    cam.yaw = 0.5f;
    cam.pitch = 0.25f;
    cam.fovDeg = 60.0f;
    cam.zNear = 4.0f;
    cam.zFar = 2000.0f;
    return cam;
}

std::unique_ptr<QzFrame> fill(const scene::Environment* env, Viewport vp = {800, 400},
                              bool openGl = false, const UnderwaterLook* look = nullptr,
                              float time = 12.5f, const ShadeParams* shade = nullptr) {
    auto block = std::make_unique<QzFrame>();
    block->ps[100] = glm::vec4(5.0f); // cleared by the fill
    fillFrameBlock(*block, camera(), vp, env, openGl, look, time, {}, shade);
    return block;
}

TEST(FrameBlock, WithoutEnvironmentOnlyCameraTimeAndConstants) {
    const auto b = fill(nullptr);
    const Camera cam = camera();
    const glm::mat4 vp = cam.viewProjectionZeroOne(2.0f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(b->vs[12 + c], vp[c]);
    EXPECT_EQ(b->vs[21], glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(b->vs[22], glm::vec4(0.0f));
    EXPECT_EQ(b->vs[23], glm::vec4(12.5f, 1.0f / 30.0f, 0, 0));
    EXPECT_EQ(b->vs[24], glm::vec4(cam.position, 0));
    EXPECT_EQ(b->vs[85], glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(b->vs[86], glm::vec4(0, 1, 0, 0));
    EXPECT_EQ(b->vs[87], glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(b->vs[254], glm::vec4(1, 1, 0, 0));
    EXPECT_EQ(b->ps[0], glm::vec4(0.0f));
    EXPECT_EQ(b->ps[1], glm::vec4(cam.position, 0));
    EXPECT_EQ(b->ps[3], glm::vec4(0, 1, 0, 0));
    EXPECT_EQ(b->ps[15], glm::vec4(0.0f));
    EXPECT_EQ(b->ps[51], glm::vec4(0.5f / 800, 0.5f / 400, 1.0f / 800, 1.0f / 400));
    EXPECT_EQ(b->ps[53], b->vs[23]);
    EXPECT_EQ(b->ps[54], glm::vec4(0, 0, 0.75390625f, 0));
    EXPECT_FLOAT_EQ(b->ps[77].x, -(2000.0f - 4.0f) / (2000.0f * 4.0f));
    EXPECT_FLOAT_EQ(b->ps[77].y, 0.25f);
    EXPECT_EQ(b->ps[97], glm::vec4(cam.forward(), 0));
    for (int r = 140; r <= 146; ++r) EXPECT_EQ(b->ps[r], glm::vec4(0, 0, -1e9f, 1)) << r;
    EXPECT_EQ(b->ps[148], glm::vec4(1.0f));
    EXPECT_EQ(b->ps[149], glm::vec4(1.0f));
    EXPECT_EQ(b->bools, glm::uvec4(0u));
    EXPECT_EQ(b->screen, glm::vec4(800, 400, 1.0f / 800, 1.0f / 400));
    // Nothing else: every other register, the integer registers, the light
    // table and the irradiance entries are zero.
    int nonZero = 0;
    for (const glm::vec4& r : b->vs) nonZero += r != glm::vec4(0.0f);
    for (const glm::vec4& r : b->ps) nonZero += r != glm::vec4(0.0f);
    EXPECT_EQ(nonZero, 11 + 16);
    for (const glm::ivec4& r : b->vsI) EXPECT_EQ(r, glm::ivec4(0));
    for (const glm::vec4& r : b->lights) EXPECT_EQ(r, glm::vec4(0.0f));
    for (const glm::vec4& r : b->irradiance) EXPECT_EQ(r, glm::vec4(0.0f));
}

TEST(FrameBlock, ScreenRegistersAndTime) {
    const auto gl = fill(nullptr, {800, 400}, true, nullptr, 1234.5f);
    EXPECT_EQ(gl->ps[51], glm::vec4(0.5f / 800, 1.0f - 0.5f / 400, 1.0f / 800, -1.0f / 400));
    EXPECT_EQ(gl->vs[23].x, 234.5f);
    const auto flat = fill(nullptr, {640, 0});
    EXPECT_EQ(flat->screen, glm::vec4(640, 0, 1.0f / 640, 0));
    EXPECT_EQ(flat->ps[51], glm::vec4(0.5f / 640, 0, 1.0f / 640, 0));
    const glm::mat4 square = camera().viewProjectionZeroOne(1.0f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(flat->vs[12 + c], square[c]);
}

TEST(FrameBlock, FogSources) {
    scene::Environment env;
    env.present = true;
    env.fogColor = glm::vec3(0.1f, 0.2f, 0.3f);
    env.fogNear = 100.0f;
    env.fogFar = 500.0f;
    auto b = fill(&env);
    EXPECT_EQ(b->vs[22], glm::vec4(-100.0f / 400.0f, 1.0f / 400.0f, 0, 500.0f));
    EXPECT_EQ(b->ps[0], glm::vec4(0.1f, 0.2f, 0.3f, 0));
    // A tiny range counts as 1.
    env.fogFar = 100.25f;
    b = fill(&env);
    EXPECT_EQ(b->vs[22], glm::vec4(-100.0f, 1.0f, 0, 100.25f));
    // An environment without level settings has no fog.
    env.present = false;
    b = fill(&env);
    EXPECT_EQ(b->vs[22], glm::vec4(0.0f));
    env.present = true;
    env.fogFar = 500.0f;
    UnderwaterLook look;
    look.fogColour = glm::vec3(0, 0, 1);
    look.fogStart = 10.0f;
    look.fogEnd = 60.0f;
    b = fill(&env, {800, 400}, false, &look);
    EXPECT_EQ(b->ps[0], glm::vec4(0.1f, 0.2f, 0.3f, 0)) << "the look does not override";
    look.fogOverride = 1;
    b = fill(&env, {800, 400}, false, &look);
    EXPECT_EQ(b->vs[22], glm::vec4(-10.0f / 50.0f, 1.0f / 50.0f, 0, 60.0f));
    EXPECT_EQ(b->ps[0], glm::vec4(0, 0, 1, 0));
    ShadeParams shade;
    shade.colour = glm::vec3(1, 0, 0);
    shade.fogStart = 0.0f;
    shade.fogEnd = 2000.0f;
    b = fill(&env, {800, 400}, false, &look, 1.0f, &shade);
    EXPECT_EQ(b->vs[22], glm::vec4(0.0f, 1.0f / 2000.0f, 0, 2000.0f));
    EXPECT_EQ(b->ps[0], glm::vec4(1, 0, 0, 0));
    b = fill(nullptr, {800, 400}, false, nullptr, 1.0f, &shade);
    EXPECT_EQ(b->ps[0], glm::vec4(1, 0, 0, 0)) << "shade alone";
}

TEST(FrameBlock, AmbientSunAndSunCookie) {
    scene::Environment env;
    env.present = true;
    env.scaledColor = glm::vec3(0.2f, 0.3f, 0.4f);
    auto b = fill(&env);
    EXPECT_EQ(b->ps[15], glm::vec4(0.2f, 0.3f, 0.4f, 0));
    EXPECT_EQ(b->irradiance[6], glm::vec4(0.2f, 0.3f, 0.4f, 0));
    EXPECT_EQ(b->bools.y, 0u);
    EXPECT_EQ(b->ps[209], glm::vec4(0.0f));
    env.hasSun = true;
    env.sunAxisZ = glm::vec3(0.0f, 0.0f, -2.0f);
    env.sunColor = glm::vec3(1.0f, 0.5f, 0.25f);
    b = fill(&env);
    EXPECT_EQ(b->bools, glm::uvec4(0, 64, 0, 0));
    EXPECT_EQ(b->ps[209], glm::vec4(0, 0, -2, 0));
    EXPECT_FLOAT_EQ(b->ps[212].w, 0.3f + 0.3f + 0.025f);
    EXPECT_EQ(b->ps[176], glm::vec4(0.0f)) << "no cookie";
    // Cookie: scale 0.5 (s = 0.001), a quarter turn a second, scrolls 0.25
    // and 0.5 a second; after one second the axes are (b, -a).
    env.sunTextureId = 77;
    env.sunAxisX = glm::vec3(1, 0, 0);
    env.sunAxisY = glm::vec3(0, 1, 0);
    env.sunOrigin = glm::vec3(100, 200, 0);
    env.sunParams = {0.5f, 90.0f, 0.25f, 0.5f};
    b = fill(&env, {800, 400}, false, nullptr, 1.0f);
    const glm::vec4 expect176(0.0f, 0.001f, 0.0f, -0.2f + 0.5f + 0.25f);
    const glm::vec4 expect177(-0.001f, 0.0f, 0.0f, 0.1f + 0.5f + 0.5f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b->ps[176][i], expect176[i], 1e-6f) << i;
        EXPECT_NEAR(b->ps[177][i], expect177[i], 1e-6f) << i;
    }
}

TEST(FrameBlock, WritesTheLightTable) {
    scene::Environment env;
    for (int i = 0; i < 3; ++i) {
        scene::Light l;
        l.position = glm::vec3(float(i) * 100.0f, 0, 0);
        l.colour = glm::vec3(1.0f);
        l.radius = 50.0f;
        l.ramp.assign(256, uint8_t(i));
        env.lights.push_back(l);
    }
    const auto b = fill(&env);
    QzFrame reference;
    const std::vector<int32_t> rows = lightRampRows(env);
    original::fillLights(reference, env, camera().position, 12.5f, rows, {});
    EXPECT_EQ(b->lights, reference.lights);
    EXPECT_NE(b->lights[0], glm::vec4(0.0f));
}

TEST(TowardSun, DirectionOrDefault) {
    const glm::vec3 fallback = glm::normalize(glm::vec3(-0.4f, -0.5f, 0.75f));
    scene::Environment env;
    EXPECT_EQ(towardSun(env), fallback);
    env.present = env.hasSun = true;
    EXPECT_EQ(towardSun(env), fallback) << "zero direction";
    env.sunAxisZ = glm::vec3(0, 0, -3);
    EXPECT_EQ(towardSun(env), glm::vec3(0, 0, 1));
    env.hasSun = false;
    EXPECT_EQ(towardSun(env), fallback);
}

} // namespace
} // namespace qz::render
