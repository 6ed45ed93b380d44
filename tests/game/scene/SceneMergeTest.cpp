#include "game/scene/SceneMerge.h"

#include "SceneFixtures.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

using fixtures::mesh;
using fixtures::texture;

TEST(SceneMerge, IntroFilter) {
    auto world = fixtures::emptyWorld();
    for (const int32_t uid : {7, -3, 0}) world->intros().wake(uid);
    world->progress().findsForTest().born = {0x20000005};
    scene::SceneData previous;
    SceneMerge merge(*world, previous, {12}, {40});

    struct Case {
        std::string name;
        bool kept;
    };
    const Case cases[] = {
        {"m @intro 12", false},                   // first exclusion set
        {"m @intro 40", false},                   // second exclusion set
        {"m @intro 13", true},
        {"m @dormant @intro 7", true},            // " @dormant " before the tag counts too
        {"m @intro 7 @dormant ", true},
        {"m @dormant @intro 8", false},           // not awake
        {"m @dormant @intro 536870917", true},    // 0x20000005: born
        {"m @dormant @intro 536870918", false},   // 0x20000006: not born
        {"m @dormant @intro -3", true},           // negative: the awake list
        {"m @dormant @intro abc", true},          // reads 0, which is awake here
        {"m @dormant", true},                     // no intro tag: always merged
        {"m @dormant@intro 8", true},             // no blank before "@intro": no tag
        {"@intro ", true},
    };
    for (const Case& c : cases) EXPECT_EQ(merge.keepsMesh(c.name), c.kept) << c.name;
}

TEST(SceneMerge, MovesUnchangedMeshesAndCopiesMovedOnes) {
    auto world = fixtures::emptyWorld();
    scene::SceneData source;
    source.meshes = {mesh("a", 101), mesh("b", 102), mesh("c", 0)};
    source.meshes[1].transform[3] = glm::vec4(5.0f, 6.0f, 7.0f, 1.0f);

    scene::SceneData previous;
    {
        SceneMerge first(*world, previous, {}, {});
        first.appendScene(source, nullptr, nullptr, glm::vec2(10.0f, 20.0f), 30.0f);
        previous = std::move(first.result);
    }
    ASSERT_EQ(previous.meshes.size(), 3u);
    EXPECT_EQ(glm::vec3(previous.meshes[1].transform[3]), glm::vec3(15.0f, 26.0f, 37.0f));
    // Mark the previous meshes so a move can be told from a copy.
    for (scene::Mesh& m : previous.meshes) m.lodNear = 99.0f;

    SceneMerge same(*world, previous, {}, {});
    std::vector<size_t> indices;
    same.appendScene(source, &indices, nullptr, glm::vec2(10.0f, 20.0f), 30.0f);
    EXPECT_EQ(indices, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(same.result.meshes[0].lodNear, 99.0f); // moved
    EXPECT_EQ(same.result.meshes[1].lodNear, 99.0f);
    EXPECT_EQ(same.result.meshes[2].lodNear, 0.0f);  // uid 0: always copied
    EXPECT_TRUE(previous.meshes[0].vertices.empty());

    // The same scene at another offset: copies, with the new placement.
    scene::SceneData previous2 = same.result;
    SceneMerge moved(*world, previous2, {}, {});
    moved.appendScene(source, nullptr, nullptr, glm::vec2(11.0f, 20.0f), 30.0f);
    for (const scene::Mesh& m : moved.result.meshes) EXPECT_EQ(m.lodNear, 0.0f) << m.name;
    EXPECT_EQ(glm::vec3(moved.result.meshes[1].transform[3]), glm::vec3(16.0f, 26.0f, 37.0f));
    EXPECT_FALSE(previous2.meshes[0].vertices.empty());
}

TEST(SceneMerge, NaNTransformIsNeverReused) {
    auto world = fixtures::emptyWorld();
    scene::SceneData source;
    source.meshes = {mesh("a", 5)};
    source.meshes[0].transform[0][1] = std::numeric_limits<float>::quiet_NaN();
    scene::SceneData previous = source;
    previous.meshes[0].lodNear = 99.0f;
    SceneMerge merge(*world, previous, {}, {});
    merge.appendScene(source, nullptr, nullptr, glm::vec2(0.0f), 0.0f);
    EXPECT_EQ(merge.result.meshes[0].lodNear, 0.0f);
}

TEST(SceneMerge, SkeletonsRenumberedAndFirstKeysWin) {
    auto world = fixtures::emptyWorld();
    scene::SceneData a;
    a.skeletons.resize(2);
    a.meshes = {mesh("a0"), mesh("a1")};
    a.meshes[0].skeleton = 1;
    a.textures = {texture(3, 0, "a3")};
    a.materials.resize(1);
    a.materials[0].id = 8;
    a.materials[0].vertexShader = 1;
    a.programs.resize(1);
    a.programs[0].key = 77;
    scene::SceneData b = a;
    b.meshes[0].skeleton = 0;
    b.meshes[1].skeleton = -4;
    b.textures = {texture(3, 0, "b3"), texture(4, 0, "b4")};
    b.materials[0].vertexShader = 2;

    scene::SceneData previous;
    SceneMerge merge(*world, previous, {}, {});
    merge.appendScene(a, nullptr, nullptr, glm::vec2(0.0f), 0.0f);
    merge.appendScene(b, nullptr, nullptr, glm::vec2(0.0f), 0.0f);
    const scene::SceneData& r = merge.result;
    ASSERT_EQ(r.skeletons.size(), 4u);
    EXPECT_EQ(r.meshes[0].skeleton, 1);
    EXPECT_EQ(r.meshes[1].skeleton, -1);
    EXPECT_EQ(r.meshes[2].skeleton, 2);
    EXPECT_EQ(r.meshes[3].skeleton, -1);
    ASSERT_EQ(r.textures.size(), 2u);
    EXPECT_EQ(r.textures[0].name, "a3");
    EXPECT_EQ(r.textures[1].name, "b4");
    ASSERT_EQ(r.materials.size(), 1u);
    EXPECT_EQ(r.materials[0].vertexShader, 1u);
    EXPECT_EQ(r.programs.size(), 1u);
}

TEST(SceneMerge, EnvironmentProbesAndLights) {
    auto world = fixtures::emptyWorld();
    world->lightSwitches().switchLight("unit_b", 1, false);
    world->lightSwitches().switchLight("unit_b", 2, true);

    scene::SceneData first; // no environment of its own, but lights and probes
    first.environment.lights.resize(1);
    first.environment.probes.resize(3);
    first.environment.regions.resize(1);

    scene::SceneData second;
    second.environment.present = true;
    second.environment.fogFar = 123.0f;
    second.environment.sunOrigin = glm::vec3(1.0f, 2.0f, 3.0f);
    second.environment.lights.resize(3);
    for (size_t i = 0; i < 3; ++i) second.environment.lights[i].position = glm::vec3(float(i));
    second.environment.regions.resize(2);
    second.environment.probes.resize(10);
    for (uint32_t i = 0; i < 10; ++i) {
        second.environment.probes[i].neighbours = {i, (i + 1) % 10};
        second.environment.probes[i].region = int32_t(i % 2);
        second.environment.probes[i].position = glm::vec3(float(i));
    }
    scene::SceneData third = second;
    third.environment.fogFar = 456.0f;
    third.environment.probes[0].region = -1;

    game::LoadedUnit unitB;
    unitB.name = "unit_b";
    scene::SceneData previous;
    SceneMerge merge(*world, previous, {}, {});
    merge.appendScene(first, nullptr, nullptr, glm::vec2(0.0f), 0.0f);
    merge.appendScene(second, nullptr, &unitB, glm::vec2(100.0f, 200.0f), 300.0f);
    merge.appendScene(third, nullptr, nullptr, glm::vec2(0.0f), 0.0f);

    const scene::Environment& env = merge.result.environment;
    EXPECT_TRUE(env.present);
    EXPECT_EQ(env.fogFar, 123.0f);
    EXPECT_EQ(env.sunOrigin, glm::vec3(101.0f, 202.0f, 303.0f));
    // The first scene's entries went with the environment taken from the second.
    ASSERT_EQ(env.lights.size(), 2u + 3u);
    EXPECT_EQ(env.lights[0].position, glm::vec3(100.0f, 200.0f, 300.0f)); // light 0
    EXPECT_EQ(env.lights[1].position, glm::vec3(102.0f, 202.0f, 302.0f)); // light 2; light 1 is off
    EXPECT_EQ(env.lights[3].position, glm::vec3(1.0f));                   // a model keeps all its lights
    ASSERT_EQ(env.probes.size(), 20u);
    ASSERT_EQ(env.regions.size(), 4u);
    EXPECT_EQ(env.probes[3].position, glm::vec3(103.0f, 203.0f, 303.0f));
    EXPECT_EQ(env.probes[13].neighbours, (std::vector<uint32_t>{13, 14}));
    EXPECT_EQ(env.probes[19].neighbours, (std::vector<uint32_t>{19, 10}));
    EXPECT_EQ(env.probes[13].region, 3);
    EXPECT_EQ(env.probes[10].region, 1); // -1 + 2, unconditionally
}

} // namespace
} // namespace qz::app
