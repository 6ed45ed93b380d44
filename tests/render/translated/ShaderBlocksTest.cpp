#include "render/Glslang.h"
#include "support/render/Std140Layout.h"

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
    const testkit::Std140Block blocks[] = {
        {"QzFrame",
         sizeof(QzFrame),
         {{"vs", offsetof(QzFrame, vs)},
          {"ps", offsetof(QzFrame, ps)},
          {"vsI", offsetof(QzFrame, vsI)},
          {"psI", offsetof(QzFrame, psI)},
          {"bools", offsetof(QzFrame, bools)},
          {"screen", offsetof(QzFrame, screen)},
          {"lights", offsetof(QzFrame, lights)},
          {"irradiance", offsetof(QzFrame, irradiance)}}},
        {"QzMaterial",
         sizeof(QzMaterial),
         {{"vs", offsetof(QzMaterial, vs)},
          {"ps", offsetof(QzMaterial, ps)},
          {"fixedParams", offsetof(QzMaterial, fixedParams)}}},
        {"QzObject",
         sizeof(QzObject),
         {{"v", offsetof(QzObject, v)},
          {"lightSet", offsetof(QzObject, lightSet)},
          {"opacity", offsetof(QzObject, opacity)},
          {"irradiance", offsetof(QzObject, irradiance)},
          {"inst", offsetof(QzObject, inst)},
          {"waves", offsetof(QzObject, waves)}}},
    };
    EXPECT_TRUE(testkit::std140Matches(refl.offsets, refl.blockSizes, blocks)) << r.output;
    EXPECT_EQ(refl.blockSizes.size(), 3u) << r.output;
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
