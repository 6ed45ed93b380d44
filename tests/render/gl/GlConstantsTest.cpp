#include "GlTestWindow.h"

#include "render/translated/ShaderBlocks.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace qz::render {
namespace {

TEST(GlConstantsRampRow, IdentityWithoutShadeAndTheShadeRampInRed) {
    const std::array<uint8_t, 1024> identity = GlRenderer::rampRowFor(nullptr);
    ShadeParams shade;
    for (int x = 0; x < 256; ++x) shade.curve[size_t(x)] = uint8_t(255 - x);
    const std::array<uint8_t, 1024> ramp = GlRenderer::rampRowFor(&shade);
    for (int x = 0; x < 256; ++x) {
        SCOPED_TRACE(x);
        const size_t i = size_t(4 * x);
        EXPECT_EQ(identity[i], x);
        EXPECT_EQ(identity[i + 1], x);
        EXPECT_EQ(identity[i + 2], 0);
        EXPECT_EQ(identity[i + 3], 255);
        EXPECT_EQ(ramp[i], 255 - x);
        EXPECT_EQ(ramp[i + 1], x);
        EXPECT_EQ(ramp[i + 2], 0);
        EXPECT_EQ(ramp[i + 3], 255);
    }
}

TEST(GlConstantsSlotStride, RoundsTheBlockUpToTheAlignment) {
    const std::pair<int32_t, uint64_t> cases[] = {{1, 256}, {16, 256}, {256, 256}, {300, 300},
                                                  {512, 512}, {0, 256}};
    for (const auto& [alignment, stride] : cases)
        EXPECT_EQ(GlRenderer::objectSlotStride(alignment), stride) << "alignment " << alignment;
}

// --- Per-draw slot staging --------------------------------------------------

const QzObject& slot(const std::vector<uint8_t>& staging, uint64_t index, uint64_t stride) {
    return *reinterpret_cast<const QzObject*>(staging.data() + index * stride);
}

bool allZero(const std::vector<uint8_t>& staging, uint64_t from, uint64_t count) {
    for (uint64_t i = from; i < from + count; ++i)
        if (staging[i] != 0) return false;
    return true;
}

/// True when one of the six light slots of `set` names light `index`.
bool hasLight(const glm::uvec2& set, uint32_t index) {
    for (int b = 0; b < 6; ++b) {
        const uint32_t word = b < 4 ? set.x : set.y;
        if (((word >> (8 * (b % 4))) & 0xFFu) == index) return true;
    }
    return false;
}

scene::Light light(glm::vec3 position, float radius) {
    scene::Light l;
    l.position = position;
    l.radius = radius;
    return l;
}

void expectColumns(const std::array<glm::vec4, 8>& v, const glm::mat4& mvp, const glm::mat4& model) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(v[size_t(c)][r], mvp[c][r], 1e-4f * (1.0f + std::abs(mvp[c][r])));
            EXPECT_FLOAT_EQ(v[size_t(4 + c)][r], model[c][r]);
        }
}

/// Two meshes: mesh 0 at the origin with two box groups (slots 4 and 5), lit
/// by light 0 only, with a reflection height; mesh 1 moved and scaled, in a
/// water volume, with irradiance entry 5 and no reflection.
struct GlConstantsSlots : ::testing::Test {
    GlConstantsSlots() {
        environment.lights = {light({0, 0, 0}, 50.0f), light({1000, 0, 0}, 50.0f)};
        meshes.resize(2);
        GlMesh& m0 = meshes[0];
        m0.sphere = {0, 0, 0, 10};
        m0.boxGroups = {{{glm::vec3(-1), glm::vec3(1)}},
                        {{glm::vec3(999, -1, -1), glm::vec3(1001, 1, 1)}}};
        m0.firstGroupSlot = 4;
        m0.reflectionHeight = 10.0f;
        GlMesh& m1 = meshes[1];
        m1.model = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(5000, 6, 7)), glm::vec3(2.0f));
        m1.sphere = {5000, 6, 7, 3};
        WaterVolume water;
        water.min = {4990, 0, -100};
        water.max = {4998, 10, 0}; // holds the centre only once grown by the radius
        for (size_t i = 0; i < 16; ++i) water.waves[i] = float(i + 1);
        volumes = {water};

        in.meshes = meshes;
        in.environment = &environment;
        in.viewProj = glm::perspective(1.0f, 1.5f, 1.0f, 1000.0f) *
                      glm::lookAt(glm::vec3(0, -100, 50), glm::vec3(0), glm::vec3(0, 0, 1));
        in.eye = {0, -100, 50};
        in.fades = fades;
        in.irradiance = irradiance;
        in.waterVolumes = volumes;
        in.slotCount = 6;
        in.stride = 256;

        mirror.valid = true;
        mirror.mirror.textureMatrix = {glm::vec4(1, 2, 3, 4), glm::vec4(5, 6, 7, 8), glm::vec4(9, 10, 11, 12)};
    }

    scene::Environment environment;
    std::vector<GlMesh> meshes;
    std::vector<WaterVolume> volumes;
    std::vector<float> fades{0.25f}; // mesh 1 is not covered and keeps 1
    std::vector<int32_t> irradiance{0, 5};
    MirrorRecord mirror;
    GlRenderer::SlotInputs in;
    std::vector<uint8_t> staging;
};

TEST_F(GlConstantsSlots, MeshSlotsCarryMatricesLightsFadeWavesAndIrradiance) {
    GlRenderer::stageObjectSlots(in, staging);
    ASSERT_EQ(staging.size(), 6u * 256u);

    const QzObject& s0 = slot(staging, 0, 256);
    expectColumns(s0.v, in.viewProj * meshes[0].model, meshes[0].model);
    EXPECT_FLOAT_EQ(s0.opacity, 0.25f);
    EXPECT_TRUE(hasLight(s0.lightSet, 0));
    EXPECT_FALSE(hasLight(s0.lightSet, 1));
    EXPECT_EQ(s0.irradiance, 0u);
    for (const glm::vec4& row : s0.waves) EXPECT_EQ(row, glm::vec4(0.0f));

    const QzObject& s1 = slot(staging, 1, 256);
    expectColumns(s1.v, in.viewProj * meshes[1].model, meshes[1].model);
    EXPECT_FLOAT_EQ(s1.opacity, 1.0f);
    EXPECT_FALSE(hasLight(s1.lightSet, 0));
    EXPECT_FALSE(hasLight(s1.lightSet, 1));
    EXPECT_EQ(s1.irradiance, 5u);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(s1.waves[size_t(r)], glm::vec4(float(4 * r + 1), float(4 * r + 2), float(4 * r + 3),
                                                 float(4 * r + 4)));
    for (const glm::vec4& column : s1.inst) EXPECT_EQ(column, glm::vec4(0.0f));
}

TEST_F(GlConstantsSlots, BoxGroupSlotsCopyTheMeshSlotWithTheirOwnLights) {
    GlRenderer::stageObjectSlots(in, staging);
    const QzObject& s0 = slot(staging, 0, 256);
    const QzObject& g0 = slot(staging, 4, 256);
    const QzObject& g1 = slot(staging, 5, 256);
    for (const QzObject* g : {&g0, &g1}) {
        EXPECT_FLOAT_EQ(g->opacity, 0.25f);
        EXPECT_EQ(std::memcmp(g->v.data(), s0.v.data(), sizeof s0.v), 0);
        EXPECT_EQ(g->irradiance, s0.irradiance);
    }
    EXPECT_TRUE(hasLight(g0.lightSet, 0));
    EXPECT_FALSE(hasLight(g0.lightSet, 1));
    EXPECT_TRUE(hasLight(g1.lightSet, 1));
    EXPECT_FALSE(hasLight(g1.lightSet, 0));

    // Groups past the slot count are dropped, not written past the end.
    meshes[0].firstGroupSlot = 5;
    GlRenderer::stageObjectSlots(in, staging);
    ASSERT_EQ(staging.size(), 6u * 256u);
    EXPECT_TRUE(allZero(staging, 4 * 256, 256));
    EXPECT_TRUE(hasLight(slot(staging, 5, 256).lightSet, 0));
}

TEST_F(GlConstantsSlots, MirroredSlotsOnlyForMeshesWithAReflectionHeight) {
    in.mirror = &mirror;
    GlRenderer::stageObjectSlots(in, staging);
    const QzObject& s0 = slot(staging, 0, 256);
    const QzObject& m0 = slot(staging, 2, 256);
    EXPECT_EQ(std::memcmp(&m0, &s0, offsetof(QzObject, inst)), 0);
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(m0.inst[c], mirror.mirror.textureMatrix[c]);
    EXPECT_EQ(std::memcmp(&m0.waves, &s0.waves, sizeof s0.waves), 0);
    EXPECT_TRUE(allZero(staging, 3 * 256, 256)) << "mesh 1 has no reflection height";

    // The staging is zeroed on every call: without a mirror the slots are empty again.
    in.mirror = nullptr;
    GlRenderer::stageObjectSlots(in, staging);
    EXPECT_TRUE(allZero(staging, 2 * 256, 2 * 256));
}

TEST_F(GlConstantsSlots, WiderStrideSpacesTheSlotsAndLeavesThePaddingZero) {
    in.stride = 512;
    in.mirror = &mirror;
    GlRenderer::stageObjectSlots(in, staging);
    ASSERT_EQ(staging.size(), 6u * 512u);
    for (uint64_t k = 0; k < 6; ++k) EXPECT_TRUE(allZero(staging, k * 512 + 256, 256)) << "slot " << k;
    EXPECT_EQ(slot(staging, 1, 512).irradiance, 5u);
    EXPECT_EQ(slot(staging, 2, 512).inst[0], mirror.mirror.textureMatrix[0]);
    EXPECT_TRUE(hasLight(slot(staging, 5, 512).lightSet, 1));
}

// --- The renderer's buffers and the light-ramp row ---------------------------

std::array<uint8_t, 3 * 1024> rampRows95to97(uint32_t texture) {
    std::array<uint8_t, 3 * 1024> rows{};
    glGetTextureSubImage(texture, 0, 0, 95, 0, 256, 3, 1, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(rows.size()),
                         rows.data());
    return rows;
}

TEST(GlConstants, WritesTheRampRowOnChangeAndTheFrameBlock) {
    QZ_GL_TEST_RENDERER(r);
    const GlResources& gl = *r->resources();
    Camera camera;
    camera.fovDeg = 60.0f;
    camera.zNear = 1.0f;
    camera.zFar = 1000.0f;
    const std::array<uint8_t, 3 * 1024> before = rampRows95to97(gl.lightRampTexture.get());
    ShadeParams shade;
    for (int x = 0; x < 256; ++x) shade.curve[size_t(x)] = uint8_t(x / 2);
    FrameOptions shaded;
    shaded.shade = &shade;

    r->prepareOriginalConstants(camera, {40, 20}, shaded, nullptr);
    std::array<uint8_t, 3 * 1024> rows = rampRows95to97(gl.lightRampTexture.get());
    const std::array<uint8_t, 1024> expected = GlRenderer::rampRowFor(&shade);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rows.begin() + 1024));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 1024, rows.begin())) << "row 95 changed";
    EXPECT_TRUE(std::equal(before.begin() + 2048, before.end(), rows.begin() + 2048)) << "row 97 changed";

    // The frame block went to binding 0 with the frame's screen registers.
    GLint bound = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ(uint32_t(bound), gl.frameBlockBuffer.get());
    glm::vec4 screen(0.0f);
    glGetNamedBufferSubData(gl.frameBlockBuffer.get(), offsetof(QzFrame, screen), sizeof screen, &screen);
    EXPECT_EQ(screen, glm::vec4(40.0f, 20.0f, 1.0f / 40.0f, 1.0f / 20.0f));

    // An unchanged ramp is not written again (a row poked in between stays).
    std::array<uint8_t, 1024> poke{};
    poke.fill(7);
    glTextureSubImage2D(gl.lightRampTexture.get(), 0, 0, 96, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, poke.data());
    r->prepareOriginalConstants(camera, {40, 20}, shaded, nullptr);
    rows = rampRows95to97(gl.lightRampTexture.get());
    EXPECT_TRUE(std::equal(poke.begin(), poke.end(), rows.begin() + 1024));

    // A frame without shade writes the identity row back.
    r->prepareOriginalConstants(camera, {40, 20}, FrameOptions{}, nullptr);
    rows = rampRows95to97(gl.lightRampTexture.get());
    const std::array<uint8_t, 1024> identity = GlRenderer::rampRowFor(nullptr);
    EXPECT_TRUE(std::equal(identity.begin(), identity.end(), rows.begin() + 1024));
}

} // namespace
} // namespace qz::render
