#include "scene/model/Mesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace qz::scene {
namespace {

void expectNear(glm::vec3 a, glm::vec3 b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

SkinWeight weights(std::array<uint16_t, 4> bones, std::array<uint8_t, 4> w) {
    return SkinWeight{bones, w};
}

/// The reference: glm's product of model and M applied to the vertex.
void expectTransformed(const Vertex& out, const Vertex& in, const glm::mat4& m) {
    expectNear(out.position, glm::vec3(m * glm::vec4(in.position, 1.0f)), 1e-4f);
    const glm::mat3 r(m);
    const auto direction = [&](glm::vec3 v) {
        const glm::vec3 d = r * v;
        return glm::length(d) > 0.0f ? glm::normalize(d) : d;
    };
    expectNear(out.normal, direction(in.normal));
    expectNear(out.tangent, direction(in.tangent));
    expectNear(out.binormal, direction(in.binormal));
}

// Three skinning matrices with rotation, scale and translation, a model
// matrix, and vertices whose other words must pass through unchanged.
class MeshSkin : public ::testing::Test {
protected:
    void SetUp() override {
        skin[0] = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)), 0.7f, glm::vec3(0, 0, 1));
        skin[1] = glm::scale(glm::rotate(glm::mat4(1.0f), -1.1f, glm::normalize(glm::vec3(1, 1, 0))), glm::vec3(2, 1, 0.5f));
        skin[2] = glm::translate(glm::mat4(1.0f), glm::vec3(-4, 0, 9));
        model = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, -5)), 0.3f, glm::vec3(1, 0, 0));
    }

    Mesh mesh(std::vector<SkinWeight> skinWeights) const {
        Mesh m;
        for (size_t i = 0; i < skinWeights.size(); ++i) {
            Vertex v;
            const float f = float(i);
            v.position = {1.0f + f, -2.0f, 0.5f * f};
            v.normal = glm::normalize(glm::vec3(0.2f, 1.0f, f));
            v.tangent = {1.0f, 0.0f, 0.0f};
            v.binormal = {0.0f, 0.0f, 0.0f};
            v.uv = {0.25f, f};
            v.uv2 = {f, 0.75f};
            v.colour = 0x11223344u + uint32_t(i);
            v.vertexColour = 0xAABBCCDDu;
            m.vertices.push_back(v);
        }
        m.skinWeights = std::move(skinWeights);
        return m;
    }

    glm::mat4 skin[3];
    glm::mat4 model;
};

TEST_F(MeshSkin, SingleBoneAndBlendedVertices) {
    const Mesh m = mesh({
        weights({1, 0, 0, 0}, {255, 0, 0, 0}),    // bound to bone 1
        weights({0, 0, 2, 0}, {0, 0, 255, 0}),    // the one weight need not be in slot 0
        weights({0, 2, 0, 0}, {100, 100, 0, 0}),  // the mean of bones 0 and 2
        weights({2, 1, 0, 1}, {128, 64, 40, 23}), // four weights
        weights({0, 1, 0, 0}, {200, 0, 0, 0}),    // one weight below 255: divided by itself
        weights({1, 0, 0, 0}, {255, 0, 0, 0}),    // bone 1 again (the cached product)
    });
    std::vector<Vertex> out;
    m.skin(skin, 3, out, model);
    ASSERT_EQ(out.size(), m.vertices.size());
    const glm::mat4 four = (128.0f * skin[2] + 64.0f * skin[1] + 40.0f * skin[0] + 23.0f * skin[1]) / 255.0f;
    const glm::mat4 expected[] = {
        model * skin[1], model * skin[2], model * (0.5f * skin[0] + 0.5f * skin[2]),
        model * four, model * skin[0], model * skin[1],
    };
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        expectTransformed(out[i], m.vertices[i], expected[i]);
        EXPECT_EQ(out[i].uv, m.vertices[i].uv);
        EXPECT_EQ(out[i].uv2, m.vertices[i].uv2);
        EXPECT_EQ(out[i].colour, m.vertices[i].colour);
        EXPECT_EQ(out[i].vertexColour, m.vertices[i].vertexColour);
        EXPECT_EQ(out[i].binormal, glm::vec3(0.0f)); // a zero vector stays zero
    }
}

TEST_F(MeshSkin, UnusableWeightsFallBackToTheModelMatrix) {
    const Mesh m = mesh({
        weights({0, 0, 0, 0}, {0, 0, 0, 0}),      // no weight at all
        weights({3, 7, 0, 0}, {255, 0, 0, 0}),    // bone beyond count
        weights({3, 9, 0, 0}, {120, 135, 0, 0}),  // every weighted bone beyond count
        weights({3, 2, 0, 0}, {120, 60, 0, 0}),   // the usable slot alone
    });
    std::vector<Vertex> out;
    m.skin(skin, 3, out, model);
    expectTransformed(out[0], m.vertices[0], model);
    expectTransformed(out[1], m.vertices[1], model);
    expectTransformed(out[2], m.vertices[2], model);
    expectTransformed(out[3], m.vertices[3], model * skin[2]);
}

TEST_F(MeshSkin, RigidWithoutCountOrMatchingWeights) {
    Mesh m = mesh({weights({1, 0, 0, 0}, {255, 0, 0, 0}), weights({2, 0, 0, 0}, {255, 0, 0, 0})});
    std::vector<Vertex> out(7); // replaced whole
    m.skin(skin, 0, out, model);
    ASSERT_EQ(out.size(), 2u);
    for (size_t i = 0; i < 2; ++i) expectTransformed(out[i], m.vertices[i], model);

    m.skinWeights.pop_back(); // no longer one weight per vertex
    m.skin(skin, 3, out, model);
    for (size_t i = 0; i < 2; ++i) expectTransformed(out[i], m.vertices[i], model);

    m.skinWeights.clear();
    m.skin(nullptr, 0, out, glm::mat4(1.0f));
    EXPECT_EQ(out[1].position, m.vertices[1].position);

    const Mesh empty;
    empty.skin(skin, 3, out, model);
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace qz::scene
