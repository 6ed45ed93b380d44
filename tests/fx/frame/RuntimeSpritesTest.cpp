// The effect sprite lists.

#include "RuntimeFixtures.h"
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <gtest/gtest.h>

namespace qz::fx::test {
namespace {

render::Camera camera() {
    render::Camera c; // at the origin looking along +X
    c.fovDeg = 90.0f;
    return c;
}

ParticleDef textured(uint32_t texture) {
    ParticleDef d = particleDef(1.0f, 0, 100);
    d.texture = texture;
    d.keys[0].blend = 2; // additive
    return d;
}

/// A runtime holding one particle of each definition, each at its point.
Runtime withParticles(const std::vector<std::pair<ParticleDef, glm::vec3>>& list) {
    ObjectFx o;
    for (const auto& [def, where] : list) o.particles_.push_back(def);
    auto fx = share(o);
    Runtime rt;
    for (size_t i = 0; i < list.size(); ++i)
        rt.runCommand(fx, command(3, uint16_t(i)), at(list[i].second), 1, false);
    rt.tick(glm::vec3(0.0f));
    return rt;
}

TEST(EffectSprites, ParticlesNearerThan16AreNotDrawn) {
    Runtime rt = withParticles({{textured(5), {16, 0, 0}}, {textured(5), {15.9f, 0, 0}}});
    std::vector<render::ParticleVertex> vertices(3);
    std::vector<render::ParticleBatch> batches(2);
    rt.buildSprites(camera(), vertices, batches);
    ASSERT_EQ(vertices.size(), 6u);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture, 5u);
    EXPECT_EQ(batches[0].blend, 1);
    EXPECT_EQ(vertices[0].colour, 0xFF808080u);
    // Camera-facing: right is -Y for a camera looking along +X, up +Z; size 4.
    EXPECT_NEAR(vertices[0].position.y, 4.0f, 1e-5);
    EXPECT_NEAR(vertices[0].position.z, -4.0f, 1e-5);
    EXPECT_EQ(vertices[0].uv, glm::vec2(0, 1));
    EXPECT_EQ(vertices[2].uv, glm::vec2(1, 0));
}

TEST(EffectSprites, DepthBiasPullsTowardTheCamera) {
    ParticleDef biased = textured(5);
    biased.distanceBias = -100;
    Runtime rt = withParticles({{biased, {32, 0, 0}}});
    std::vector<render::ParticleVertex> vertices;
    std::vector<render::ParticleBatch> batches;
    rt.buildSprites(camera(), vertices, batches);
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_NEAR(vertices[0].position.x, 16.0f, 1e-4); // sort depth 16, pulled by 16 / 32
    EXPECT_NEAR(vertices[0].position.y, 2.0f, 1e-4);
}

TEST(EffectSprites, SortedFarToNearAndBatchedByTextureAndBlend) {
    ParticleDef alpha = textured(7);
    alpha.keys[0].blend = 1;
    Runtime rt = withParticles({{textured(5), {100, 0, 0}},
                                {textured(5), {300, 0, 0}},
                                {textured(6), {200, 0, 0}},
                                {alpha, {50, 0, 0}},
                                {textured(7), {40, 0, 0}}});
    std::vector<render::ParticleVertex> vertices;
    std::vector<render::ParticleBatch> batches;
    rt.buildSprites(camera(), vertices, batches);
    ASSERT_EQ(vertices.size(), 30u);
    for (size_t i = 1; i < 5; ++i) EXPECT_GT(vertices[6 * (i - 1)].position.x, vertices[6 * i].position.x);
    ASSERT_EQ(batches.size(), 5u); // 5 (300), 6 (200), 5 (100), 7 alpha (50), 7 additive (40)
    EXPECT_EQ(batches[0].texture, 5u);
    EXPECT_EQ(batches[1].texture, 6u);
    EXPECT_EQ(batches[3].blend, 0);
    EXPECT_EQ(batches[4].blend, 1);
    EXPECT_EQ(batches[4].firstVertex, 24u);

    Runtime pair = withParticles({{textured(5), {100, 0, 0}}, {textured(5), {90, 0, 0}}});
    pair.buildSprites(camera(), vertices, batches);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].vertexCount, 12u);
}

TEST(EffectSprites, FadedOrSizelessParticlesGiveNoQuad) {
    ParticleDef faint = textured(5);
    faint.keys[0].colour = 0x00808080u; // alpha 0
    ParticleDef sizeless = textured(5);
    sizeless.keys[0].size = -1.0f;
    ParticleDef near = textured(5);
    near.nearFadeStart = 50;
    near.nearFadeEnd = 150; // depth 100: half the alpha
    ParticleDef atlas = textured(5);
    atlas.atlasColumns = 4;
    atlas.atlasRows = 2;
    atlas.firstFrame = 6;
    atlas.frameCount = 1;
    Runtime rt = withParticles({{faint, {100, 0, 0}}, {sizeless, {100, 0, 0}}, {near, {100, 0, 0}},
                                {atlas, {90, 0, 0}}});
    std::vector<render::ParticleVertex> vertices;
    std::vector<render::ParticleBatch> batches;
    rt.buildSprites(camera(), vertices, batches);
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_EQ(vertices[0].colour >> 24, 128u); // 255 x 0.5, rounded
    // Cell 5 of a 4 x 2 atlas: column 1, row 1.
    EXPECT_EQ(vertices[6].uv, glm::vec2(0.25f, 1.0f));
    EXPECT_EQ(vertices[8].uv, glm::vec2(0.5f, 0.5f));
}

TEST(EffectSprites, GlowsDrawAtFullIntensityUnlessTheirOwnerFadedThem) {
    ObjectFx o;
    GlowDef g;
    g.kind = 1;
    g.size = 30;
    o.glows_ = {g};
    auto fx = share(o);
    Runtime rt;
    rt.runCommand(fx, command(6), at(glm::vec3(100, 0, 0)), 3, false);
    rt.runCommand(fx, command(6), at(glm::vec3(100, 0, 0)), 4, false);
    rt.setFade(4, 0, 1.0f, 1.0f);
    std::vector<render::ParticleVertex> vertices;
    std::vector<render::ParticleBatch> batches;
    rt.buildSprites(camera(), vertices, batches);
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[0].colour, 0x80808080u);
    EXPECT_EQ(batches[0].texture, 130u);
    EXPECT_EQ(batches[0].blend, 1);
    EXPECT_NEAR(vertices[1].position.y - vertices[0].position.y, -2.0 * 30 * 2.6666667, 1e-3);
}

TEST(EffectSprites, NothingLiveGivesEmptyLists) {
    Runtime rt;
    std::vector<render::ParticleVertex> vertices(6);
    std::vector<render::ParticleBatch> batches(1);
    rt.buildSprites(camera(), vertices, batches);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(batches.empty());
}

} // namespace
} // namespace qz::fx::test
