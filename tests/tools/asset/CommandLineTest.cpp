#include "tools/asset/CommandLine.h"
#include "tools/asset/ModelScene.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace qz::tools::asset {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLineTest, OptionsAreTakenAnywhere) {
    const CommandLine a = parseCommandLine({"-o", "x.ppm", "render", "--size", " 512px", "dir", "--textures", "drm",
                                            "--view", "side", "--deps", "--level", "extra"});
    EXPECT_EQ(a.positional, (Args{"render", "dir", "drm", "extra"}));
    EXPECT_EQ(a.output, "x.ppm");
    EXPECT_EQ(a.size, 512) << "leading space skipped, trailing characters ignored";
    EXPECT_EQ(a.view, "side");
    EXPECT_TRUE(a.textured);
    EXPECT_TRUE(a.deps);
    EXPECT_TRUE(a.level);

    const CommandLine defaults = parseCommandLine({"stats", "dir", "drm", "--textured"});
    EXPECT_EQ(defaults.output, "");
    EXPECT_EQ(defaults.view, "front");
    EXPECT_EQ(defaults.size, 1024);
    EXPECT_TRUE(defaults.textured);
    EXPECT_FALSE(defaults.deps || defaults.level);

    const CommandLine later = parseCommandLine({"-o", "a", "--view", "top", "-o", "b", "--size", "-3", "--size", "7"});
    EXPECT_EQ(later.output, "b");
    EXPECT_EQ(later.size, 7);
    EXPECT_TRUE(later.positional.empty());

    // A value option in the last place is a positional argument; options are
    // matched whole.
    EXPECT_EQ(parseCommandLine({"dump-mesh", "d", "m", "-o"}).positional, (Args{"dump-mesh", "d", "m", "-o"}));
    EXPECT_EQ(parseCommandLine({"--size"}).positional, (Args{"--size"}));
    EXPECT_EQ(parseCommandLine({"--view"}).view, "front");
    EXPECT_EQ(parseCommandLine({"-O", "x", "--Deps", "-ox"}).positional, (Args{"-O", "x", "--Deps", "-ox"}));
}

TEST(CommandLineTest, BadSizesThrowTheStandardLibrarysErrors) {
    EXPECT_THROW(parseCommandLine({"--size", "big"}), std::invalid_argument);
    EXPECT_THROW(parseCommandLine({"--size", "99999999999"}), std::out_of_range);
    EXPECT_EQ(parseCommandLine({"--size", "0x10"}).size, 0) << "decimal only: 0, then ignored characters";
    EXPECT_EQ(parseCommandLine({"--size", "010"}).size, 10);
}

TEST(ModelSceneTest, BakingMovesVerticesIntoWorldSpace) {
    scene::SceneData s;
    scene::Mesh m;
    glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    t = glm::rotate(t, glm::radians(90.0f), glm::vec3(0, 0, 1));
    t = glm::scale(t, glm::vec3(2, 1, 1));
    m.transform = t;
    scene::Vertex v;
    v.position = {1, 0, 0};
    v.normal = {1, 0, 0};
    v.uv = {0.5f, 0.25f};
    v.tangent = {7, 8, 9};
    scene::Vertex zero = v;
    zero.normal = {0, 0, 0};
    m.vertices = {v, zero};
    s.meshes = {m};
    bakeTransforms(s);
    const scene::Vertex& baked = s.meshes[0].vertices[0];
    // x scaled by 2, turned onto +y, moved by (1, 2, 3).
    EXPECT_NEAR(baked.position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(baked.position.y, 4.0f, 1e-6f);
    EXPECT_NEAR(baked.position.z, 3.0f, 1e-6f);
    EXPECT_NEAR(baked.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(baked.normal.y, 1.0f, 1e-6f) << "scaled, then made unit length";
    EXPECT_EQ(baked.uv, glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(baked.tangent, glm::vec3(7, 8, 9));
    EXPECT_EQ(s.meshes[0].vertices[1].normal, glm::vec3(0.0f)) << "a zero normal stays zero";
    EXPECT_EQ(s.meshes[0].transform, t) << "the transform itself is kept";
}

} // namespace
} // namespace qz::tools::asset
