#include "game/scene/ModelScenes.h"

#include "support/archive/ErrorText.h"

#include "ModelFiles.h"
#include "SceneFixtures.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

using Strings = std::vector<std::string>;

TEST(ModelScenes, ObjectSceneIsTheFirstMeshMadeRigid) {
    fixtures::Install install(fixtures::Install::files({{"pc-w\\box.drm", fixtures::objectFile({500, 501}, 3)}}));
    Strings warnings;
    const scene::SceneData s = loadObjectScene(install.set(), "box", warnings);
    ASSERT_EQ(s.meshes.size(), 1u) << ::testing::PrintToString(s.warnings);
    EXPECT_NE(s.meshes[0].name.find("#section 500 batch 0"), std::string::npos) << s.meshes[0].name;
    EXPECT_EQ(s.meshes[0].skeleton, -1);
    EXPECT_TRUE(s.meshes[0].skinWeights.empty());
    EXPECT_EQ(s.meshes[0].transform, glm::mat4(1.0f));
    EXPECT_TRUE(warnings.empty());

    fixtures::Install empty(fixtures::Install::files({{"pc-w\\nothing.drm", fixtures::objectFile({})}}));
    EXPECT_TRUE(loadObjectScene(empty.set(), "nothing", warnings).meshes.empty());
    EXPECT_EQ(warnings, Strings{"pc-w\\nothing.drm: no mesh decoded"});
    EXPECT_EQ(testkit::formatErrorOf([&] { loadObjectScene(empty.set(), "gone", warnings); }),
              "not in bigfile: pc-w\\gone.drm");
}

TEST(ModelScenes, SectionModelKeepsTheMeshesOfOneModel) {
    // Model 1 is resource 12; resource 123 must not match its tag.
    fixtures::Install install(fixtures::Install::files({{"pc-w\\crate.drm", fixtures::objectFile({123, 12})}}));
    std::map<std::string, scene::SceneData> models;
    Strings warnings;
    const scene::SceneData& part = loadSectionModel(models, install.set(), "crate", 1, warnings);
    ASSERT_EQ(part.meshes.size(), 2u);
    for (const scene::Mesh& m : part.meshes) {
        EXPECT_NE(m.name.find("#section 12 "), std::string::npos) << m.name;
        EXPECT_NE(m.uid, 0u);
        EXPECT_EQ(m.skeleton, -1);
    }
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(models.contains("chunk:crate:1"));

    for (int model : {-1, 2}) {
        EXPECT_TRUE(loadSectionModel(models, install.set(), "crate", model, warnings).meshes.empty());
        EXPECT_EQ(warnings.back(), "pc-w\\crate.drm: no mesh for model " + std::to_string(model));
    }

    // Cached: the archive is not read again.
    install.removeArchive();
    warnings.clear();
    EXPECT_EQ(&loadSectionModel(models, install.set(), "crate", 1, warnings), &part);
    EXPECT_TRUE(loadSectionModel(models, install.set(), "crate", -1, warnings).meshes.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST(ModelScenes, SkinnedModelWithoutSkinnedMeshesAndMissingObjects) {
    fixtures::Install install(fixtures::Install::files({{"pc-w\\statue.drm", fixtures::objectFile({0, 77})}}));
    std::map<std::string, scene::SceneData> models;
    Strings warnings;
    EXPECT_TRUE(loadSkinnedModel(models, install.set(), "statue", warnings).meshes.empty());
    EXPECT_EQ(warnings, Strings{"pc-w\\statue.drm: no skinned model-0 mesh"});

    warnings.clear();
    const scene::SceneData& missing = loadSkinnedModel(models, install.set(), "ghost", warnings);
    EXPECT_TRUE(missing.meshes.empty());
    EXPECT_EQ(&loadSkinnedModel(models, install.set(), "ghost", warnings), &missing);
    EXPECT_EQ(loadSectionModel(models, install.set(), "ghost", 0, warnings).meshes.size(), 0u);
    EXPECT_EQ(warnings, (Strings{"ghost: not in bigfile: pc-w\\ghost.drm", "ghost: not in bigfile: pc-w\\ghost.drm"}));
}

TEST(ModelScenes, SkinnedModelKeepsTheMeshesOfTheFirstNonZeroModel) {
    // Models [0, 77, 78]: resource 77 is skinned with its chain, 78 rigid.
    fixtures::Install install(
        fixtures::Install::files({{"pc-w\\soldier.drm", fixtures::objectFile({0, 77, 78}, 2, 77)}}));
    std::map<std::string, scene::SceneData> models;
    Strings warnings;
    const scene::SceneData& body = loadSkinnedModel(models, install.set(), "soldier", warnings);
    ASSERT_EQ(body.meshes.size(), 1u) << (warnings.empty() ? "" : warnings[0]);
    const scene::Mesh& mesh = body.meshes[0];
    ASSERT_GE(mesh.skeleton, 0);
    EXPECT_EQ(body.skeletons[size_t(mesh.skeleton)].id, 77u);
    EXPECT_FALSE(mesh.skinWeights.empty()); // stays skinned
    EXPECT_NE(mesh.uid, 0u);
    EXPECT_TRUE(warnings.empty());
}

TEST(ModelScenes, MeshOfModelTagNeedsTheTrailingBlank) {
    scene::SceneData s;
    s.skeletons.resize(1);
    s.skeletons[0].id = 77;
    scene::Mesh skinned;
    skinned.skeleton = 0;
    scene::Mesh rigid;
    rigid.name = "pc-w\\a.drm#section 123 batch 0";
    EXPECT_TRUE(meshOfModel(s, skinned, 77));
    EXPECT_FALSE(meshOfModel(s, skinned, 0));
    EXPECT_TRUE(meshOfModel(s, rigid, 123));
    EXPECT_FALSE(meshOfModel(s, rigid, 12));
}

} // namespace
} // namespace qz::app
