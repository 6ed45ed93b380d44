#include "game/scene/MeshIndices.h"
#include "game/scene/MeshTags.h"
#include "game/scene/Uids.h"

#include "SceneFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qz::app {
namespace {

using fixtures::mesh;

TEST(MeshTags, NumbersReadAsStrtolReadsThem) {
    // Reference: C's strtol itself, truncated to 32 bits.
    const char* texts[] = {"17", "-5", "+8", "  42x", "\t-0012 @model 3", "abc", "", "-", "2147483648",
                           "4294967297", "99999999999999999999", "-99999999999999999999", "9223372036854775807",
                           "-9223372036854775808", "536870917"};
    for (const char* text : texts)
        EXPECT_EQ(tagNumber(text), static_cast<int32_t>(std::strtol(text, nullptr, 10))) << '"' << text << '"';
}

TEST(MeshTags, IntroAndSectionTags) {
    struct Case {
        std::string name;
        bool tagged;
        int32_t intro;
        bool section;
        int32_t sectionNumber;
        int32_t model;
    };
    const Case cases[] = {
        {"a#section 3 batch 0 @intro 17", true, 17, false, 0, -1},
        {"a @intro 17 @section 2", true, 17, true, 2, -1},
        {"a @intro 17 @section 2 @model 1", true, 17, true, 2, 1},
        {"a @intro 3 b @intro 9", true, 9, false, 0, -1},
        {"x @intro -5", true, -5, false, 0, -1},
        {"x @intro q", true, 0, false, 0, -1},
        {" @intro ", true, 0, false, 0, -1},
        {" @intro", false, 0, false, 0, -1},
        {"m @dormant @intro 7", true, 7, false, 0, -1},
        {"no tags at all", false, 0, false, 0, -1},
        // A section tag before the intro tag is not the intro's.
        {"a @section 4 @intro 6", true, 6, false, 0, -1},
    };
    for (const Case& c : cases) {
        const std::optional<IntroTag> tag = findIntroTag(c.name);
        ASSERT_EQ(tag.has_value(), c.tagged) << c.name;
        if (!tag) continue;
        EXPECT_EQ(tag->intro, c.intro) << c.name;
        const std::optional<SectionTag> section = findSectionTag(c.name, tag->position);
        ASSERT_EQ(section.has_value(), c.section) << c.name;
        if (!section) continue;
        EXPECT_EQ(section->section, c.sectionNumber) << c.name;
        EXPECT_EQ(section->model, c.model) << c.name;
    }
}

TEST(ObjectMeshes, RebuildIndexesByTagsAndForgetsThePoses) {
    std::vector<scene::Mesh> meshes = {
        mesh("a @intro 17"), mesh("b @intro 17 @section 2"), mesh("c @intro 17 @section 2 @model 1"),
        mesh("d"), mesh("e @intro 17"), mesh("short"), mesh("f @intro 3 @section 2 @model 1"),
    };
    ObjectMeshes objects;
    objects.hiddenUids = {4};
    objects.collapsedUids = {5};
    objects.introTransforms[1] = glm::mat4(2.0f);
    objects.sectionPoses[SectionKey{1, 1, 1}] = {glm::mat4(1.0f)};
    objects.rebuild(meshes);

    EXPECT_EQ(objects.introMeshes, (std::map<int32_t, std::vector<size_t>>{{17, {0, 4}}}));
    const std::map<SectionKey, std::vector<size_t>> sections = {
        {{3, 2, 1}, {6}}, {{17, 2, -1}, {1}}, {{17, 2, 1}, {2}}};
    EXPECT_EQ(objects.sections, sections);
    EXPECT_TRUE(objects.hiddenUids.empty());
    EXPECT_TRUE(objects.collapsedUids.empty());
    EXPECT_TRUE(objects.introTransforms.empty());
    EXPECT_TRUE(objects.sectionPoses.empty());
}

TEST(BendMeshes, RebuildListsTaggedMeshesWithExtraInputs) {
    std::vector<scene::Mesh> meshes = {mesh("a @intro 5"), mesh("b @intro 6"), mesh("c")};
    meshes[0].extraInputs.resize(3);
    meshes[2].extraInputs.resize(3);
    BendMeshes bend;
    bend.lastTick = 4;
    bend.rebuild(meshes);
    ASSERT_EQ(bend.entries.size(), 1u);
    EXPECT_EQ(bend.entries[0].uid, 5);
    EXPECT_EQ(bend.entries[0].mesh, 0u);
    ASSERT_EQ(bend.parameters.size(), 1u);
    EXPECT_TRUE(bend.parameters[0].empty());
    EXPECT_EQ(bend.lastTick, std::numeric_limits<uint64_t>::max());
}

TEST(Uids, OnlyUnassignedElementsGetUidsInListOrder) {
    scene::SceneData scene;
    scene.meshes = {mesh("a", 7), mesh("b", 9)};
    scene.textures = {fixtures::texture(1), fixtures::texture(2)};
    assignUids(scene);
    EXPECT_EQ(scene.meshes[0].uid, 7u);
    EXPECT_EQ(scene.meshes[1].uid, 9u);
    ASSERT_NE(scene.textures[0].uid, 0u);
    EXPECT_EQ(scene.textures[1].uid, scene.textures[0].uid + 1);

    scene::SceneData second;
    second.meshes = {mesh("c"), mesh("d")};
    assignUids(second);
    EXPECT_GT(second.meshes[0].uid, scene.textures[1].uid);
    EXPECT_EQ(second.meshes[1].uid, second.meshes[0].uid + 1);
}

} // namespace
} // namespace qz::app
