#include "render/Glslang.h"

#include "render/translated/ShaderBlocks.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cstddef>

namespace qz::render {
namespace {

TEST(ShaderBlocks, LayoutMatchesGlslStd140) {
    const test::GlslangResult r =
        test::runGlslang("-q -G -o /dev/null", std::string(QZ_RENDER_TEST_DIR) + "/translated/blocks.frag");
    ASSERT_EQ(r.status, 0) << r.output;
    const test::Reflection refl = test::parseReflection(r.output);
    struct Expect {
        const char* name;
        size_t offset;
    };
    const Expect members[] = {
        {"QzFrame.vs", offsetof(QzFrame, vs)},
        {"QzFrame.ps", offsetof(QzFrame, ps)},
        {"QzFrame.vsI", offsetof(QzFrame, vsI)},
        {"QzFrame.psI", offsetof(QzFrame, psI)},
        {"QzFrame.bools", offsetof(QzFrame, bools)},
        {"QzFrame.screen", offsetof(QzFrame, screen)},
        {"QzFrame.lights", offsetof(QzFrame, lights)},
        {"QzFrame.irradiance", offsetof(QzFrame, irradiance)},
        {"QzMaterial.vs", offsetof(QzMaterial, vs)},
        {"QzMaterial.ps", offsetof(QzMaterial, ps)},
        {"QzMaterial.fixedParams", offsetof(QzMaterial, fixedParams)},
        {"QzObject.v", offsetof(QzObject, v)},
        {"QzObject.lightSet", offsetof(QzObject, lightSet)},
        {"QzObject.opacity", offsetof(QzObject, opacity)},
        {"QzObject.irradiance", offsetof(QzObject, irradiance)},
        {"QzObject.inst", offsetof(QzObject, inst)},
        {"QzObject.waves", offsetof(QzObject, waves)},
    };
    for (const Expect& m : members) {
        ASSERT_TRUE(refl.offsets.count(m.name)) << m.name << " missing in\n" << r.output;
        EXPECT_EQ(size_t(refl.offsets.at(m.name)), m.offset) << m.name;
    }
    EXPECT_EQ(refl.offsets.size(), std::size(members));
    ASSERT_EQ(refl.blockSizes.size(), 3u) << r.output;
    EXPECT_EQ(size_t(refl.blockSizes.at("QzFrame")), sizeof(QzFrame));
    EXPECT_EQ(size_t(refl.blockSizes.at("QzMaterial")), sizeof(QzMaterial));
    EXPECT_EQ(size_t(refl.blockSizes.at("QzObject")), sizeof(QzObject));
    // The sizes the shaders rely on.
    EXPECT_EQ(sizeof(QzFrame), 31776u);
    EXPECT_EQ(sizeof(QzMaterial), 1296u);
    EXPECT_EQ(sizeof(QzObject), 256u);
}

TEST(DrawConstants, FillsMatricesLightSetAndOpacity) {
    QzObject block;
    block.irradiance = 7;
    block.waves[0] = glm::vec4(9.0f);
    const glm::mat4 vp = glm::perspectiveRH_ZO(1.0f, 1.5f, 1.0f, 100.0f);
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    drawConstants(block, vp, model, 0xFFFF0504030201FFull, 0.25f);
    const glm::mat4 mvp = vp * model;
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(block.v[c], mvp[c]);
        EXPECT_EQ(block.v[4 + c], model[c]);
    }
    EXPECT_EQ(block.lightSet, glm::uvec2(0x030201FFu, 0xFFFF0504u));
    EXPECT_EQ(block.opacity, 0.25f);
    EXPECT_EQ(block.irradiance, 7u); // left to the caller
    EXPECT_EQ(block.waves[0], glm::vec4(9.0f));
}

} // namespace
} // namespace qz::render
