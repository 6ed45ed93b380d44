#include "render/translated/MaterialBlock.h"
#include "scene/model/Material.h"
#include "scene/model/Mesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace qz::render {
namespace {

using original::materialConstants;
using original::samplerStageMask;
using original::stageHeight;

std::vector<uint32_t> registers(int count, float base) {
    std::vector<uint32_t> words;
    for (int i = 0; i < count * 4; ++i) words.push_back(std::bit_cast<uint32_t>(base + float(i)));
    return words;
}

TEST(MaterialConstants, RegistersAreCutAtForty) {
    scene::Material m;
    m.vertexConstants = registers(50, 0.0f);
    m.pixelConstants = registers(3, 1000.0f);
    QzMaterial block;
    block.ps[39] = glm::vec4(7.0f); // cleared
    materialConstants(block, m, scene::SubMesh{});
    EXPECT_EQ(block.vs[0], glm::vec4(0, 1, 2, 3));
    EXPECT_EQ(block.vs[39], glm::vec4(156, 157, 158, 159));
    EXPECT_EQ(block.ps[2], glm::vec4(1008, 1009, 1010, 1011));
    EXPECT_EQ(block.ps[3], glm::vec4(0.0f));
    EXPECT_EQ(block.ps[39], glm::vec4(0.0f));
}

TEST(MaterialConstants, FixedParameters) {
    struct Case {
        uint8_t alphaMode, alphaRef;
        uint32_t flags;
        uint8_t blendClass, subAlpha;
        glm::vec4 expected;
    };
    const Case cases[] = {
        {1, 128, 0x4, 0, 0, {128.0f / 255, 1, -1, 9}},
        {1, 128, 0x0, 1, 64, {128.0f / 255, 1, 64.0f / 255, 0}},
        {2, 9, 0x0, 0, 0, {1, 1, -1, 8}},
        {5, 0, 0x4, 2, 255, {1, 1, 1, 3}},
        {6, 0, 0x0, 1, 0, {1, 1, -1, 2}},
        {7, 50, 0xFB, 0, 0, {0, 1, -1, 8}},
        {0, 50, 0x0, 3, 0, {0, 1, -1, 0}},
    };
    for (const Case& c : cases) {
        scene::Material m;
        m.alphaMode = c.alphaMode;
        m.alphaRef = c.alphaRef;
        m.flags = c.flags;
        scene::SubMesh sub;
        sub.blendClass = c.blendClass;
        sub.alphaTest = c.subAlpha;
        QzMaterial block;
        materialConstants(block, m, sub);
        EXPECT_EQ(block.fixedParams, c.expected) << int(c.alphaMode) << " " << int(c.blendClass);
    }
}

scene::TextureStage stage(uint8_t sampler, uint8_t group, uint8_t kind) {
    scene::TextureStage s;
    s.sampler = sampler;
    s.group = group;
    s.kind = kind;
    return s;
}

TEST(SamplerStageMask, SceneCopies) {
    struct Case {
        const char* what;
        std::vector<scene::TextureStage> stages;
        std::array<uint32_t, 4> slots;
        uint8_t flag;
        uint32_t mask;
    };
    const Case cases[] = {
        {"colour copy", {stage(3, 1, 9)}, {}, 0, 1u << 3},
        {"depth copy", {stage(4, 1, 10)}, {}, 0, 1u << 20},
        {"reflection is no copy", {stage(4, 1, 5)}, {}, 1, 0},
        {"stage above 15 ignored", {stage(16, 1, 9)}, {}, 0, 0},
        {"empty slots without the flag", {stage(2, 2, 2), stage(5, 2, 3)}, {}, 0, 0},
        {"empty slots 2 and 3 with the flag", {stage(2, 2, 2), stage(5, 2, 3)}, {}, 1,
         (1u << 2) | (1u << 21)},
        {"slots 1 and 4 add nothing", {stage(2, 2, 1), stage(5, 2, 4)}, {}, 1, 0},
        {"filled slot adds nothing", {stage(2, 2, 2)}, {0, 12, 0, 0}, 1, 0},
        {"all together", {stage(0, 1, 9), stage(1, 1, 10), stage(15, 2, 3)}, {}, 2,
         1u | (1u << 17) | (1u << 31)},
    };
    for (const Case& c : cases) {
        scene::Material m;
        m.stages = c.stages;
        EXPECT_EQ(samplerStageMask(m, c.slots, c.flag), c.mask) << c.what;
    }
}

TEST(StageHeight, MeanHeightOfReflectiveSubMeshes) {
    scene::Mesh mesh;
    for (float z : {1.0f, 2.0f, 3.0f, 10.0f, 20.0f, 30.0f}) {
        scene::Vertex v;
        v.position = glm::vec3(0, 0, z);
        mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 1, 2, 3, 4, 5, 99};
    scene::SubMesh water, rock, broken;
    water.material = 7;
    water.firstIndex = 0;
    water.indexCount = 3;
    rock.material = 8;
    rock.firstIndex = 3;
    rock.indexCount = 3;
    broken.material = 7;
    broken.firstIndex = 6;
    broken.indexCount = 30; // runs past the list, onto an index past the vertices
    mesh.subMeshes = {water, rock, broken};
    scene::Material reflective, plain;
    reflective.id = 7;
    reflective.stages = {stage(2, 1, 5)};
    plain.id = 8;
    plain.stages = {stage(2, 1, 9), stage(20, 1, 5)};
    const std::vector<scene::Material> materials = {reflective, plain};
    const glm::mat4 lift = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 100));
    EXPECT_FLOAT_EQ(stageHeight(mesh, lift, materials), 102.0f);
    EXPECT_TRUE(std::isnan(stageHeight(mesh, lift, std::vector<scene::Material>{plain})));
    EXPECT_TRUE(std::isnan(stageHeight(scene::Mesh{}, lift, materials)));
}

} // namespace
} // namespace qz::render
