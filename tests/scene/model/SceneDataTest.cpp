#include "scene/model/SceneData.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

namespace qz::scene {
namespace {

// The vertex is read as 18 raw words by the shaders: check the words a
// default vertex carries, not the member names.
TEST(Vertex, DefaultWords) {
    Vertex v;
    uint32_t words[18];
    static_assert(sizeof words == sizeof v);
    std::memcpy(words, &v, sizeof v);
    const float one = 1.0f;
    uint32_t oneBits;
    std::memcpy(&oneBits, &one, 4);
    for (int w = 0; w < 18; ++w) {
        uint32_t expected = 0;
        if (w == 5) expected = oneBits;      // normal z
        if (w == 8) expected = 0xFFFFFFFFu;  // opaque white for the generic shaders
        EXPECT_EQ(words[w], expected) << "word " << w;
    }
}

TEST(Mesh, Defaults) {
    Mesh m;
    EXPECT_EQ(m.skeleton, -1);
    EXPECT_TRUE(m.skinWeights.empty());
    EXPECT_EQ(m.substituteTexture, 1u);
    EXPECT_EQ(m.uid, 0u);
    EXPECT_EQ(m.transform, glm::mat4(1.0f));
    EXPECT_EQ(m.lodNear, 0.0f);
    EXPECT_EQ(m.lodFar, FLT_MAX);
    SubMesh s;
    EXPECT_EQ(s.lightSet, -1);
    EXPECT_EQ(s.layer, 0);
}

TEST(Mesh, LodRange) {
    Mesh always;
    EXPECT_TRUE(always.inLodRange(0.0f));
    EXPECT_TRUE(always.inLodRange(1e30f));

    Mesh ranged;
    ranged.lodNear = 10.0f;
    ranged.lodFar = 50.0f;
    EXPECT_FALSE(ranged.inLodRange(9.99f));
    EXPECT_TRUE(ranged.inLodRange(10.0f));
    EXPECT_TRUE(ranged.inLodRange(50.0f));
    EXPECT_FALSE(ranged.inLodRange(50.01f));

    Mesh nearOnly; // a far limit of FLT_MAX with a near limit still tests the near one
    nearOnly.lodNear = 5.0f;
    EXPECT_FALSE(nearOnly.inLodRange(4.0f));
    EXPECT_TRUE(nearOnly.inLodRange(6.0f));
}

TEST(Texture, FaceBytes) {
    struct Case {
        uint8_t format;
        uint32_t w, h;
        uint64_t bytes;
    };
    const Case cases[] = {
        {texture_format::kRgba8, 3, 5, 60},  {texture_format::kBgra8, 1, 1, 4},
        {texture_format::kDxt1, 1, 1, 8},    {texture_format::kDxt1, 5, 4, 16},
        {texture_format::kDxt3, 4, 4, 16},   {texture_format::kDxt5, 9, 9, 144},
        {texture_format::kDxt5, 0xFFFFFFFFu, 4, uint64_t(0x40000000) * 16},
    };
    for (const Case& c : cases) EXPECT_EQ(faceBytes(c.format, c.w, c.h), c.bytes) << int(c.format) << " " << c.w;
}

TEST(SceneData, FreshSceneCarriesEnvironmentDefaults) {
    const SceneData scene;
    const Environment& e = scene.environment;
    EXPECT_FALSE(e.present);
    EXPECT_FALSE(e.hasSun);
    EXPECT_EQ(e.splits, (std::array<float, 4>{0.015625f, 0.0625f, 0.25f, 1.0f}));
    EXPECT_EQ(e.sunParams, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(e.sunValue96, 1.0f / 65536.0f);
    EXPECT_EQ(e.sunValue100, 2.2f);
    EXPECT_TRUE(e.lights.empty());
    EXPECT_TRUE(e.probes.empty());
    EXPECT_FALSE(scene.flag);
    EXPECT_TRUE(scene.warnings.empty());
}

TEST(SceneData, CopyIsDeepAndMoveTransfers) {
    SceneData a;
    a.meshes.resize(2);
    a.meshes[0].vertices.resize(3);
    a.environment.lights.resize(1);
    a.environment.lights[0].ramp.assign(256, 7);
    a.warnings.push_back("pc-w\\x.drm: bad");

    SceneData copy = a;
    copy.meshes[0].vertices[0].position.x = 5.0f;
    copy.environment.lights[0].ramp[0] = 9;
    EXPECT_EQ(a.meshes[0].vertices[0].position.x, 0.0f);
    EXPECT_EQ(a.environment.lights[0].ramp[0], 7);

    SceneData moved = std::move(a);
    EXPECT_EQ(moved.meshes.size(), 2u);
    EXPECT_EQ(moved.warnings.size(), 1u);
}

TEST(Light, Defaults) {
    const Light l;
    EXPECT_EQ(l.groups, 0xFFFFFFFFu);
    EXPECT_EQ(l.enabled, 1);
    EXPECT_EQ(l.cookie, 0u);
    EXPECT_EQ(l.cookieParams, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(l.curve.empty());
}

} // namespace
} // namespace qz::scene
