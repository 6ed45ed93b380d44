// The sample install's runner model, read the way the game reads it: found
// through the object list, loaded as a scene, its clips decoded and sampled
// on the scene's skeleton.
#include "formats/ObjectBase.h"
#include "formats/ObjectList.h"
#include "formats/anim/Clip.h"
#include "formats/sm3/Shader.h"
#include "scene/DrmScene.h"
#include "scene/TextureDecode.h"
#include "support/sample/SampleInstall.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <gtest/gtest.h>

#include <glm/common.hpp>

#include <string>
#include <vector>

namespace qz::scene {
namespace {

namespace sample = testkit::sample;

class SampleModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testkit::TempDir;
        testkit::writeInstall(dir_->path(), testkit::makeSampleInstall());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static testkit::TempDir* dir_;
};

testkit::TempDir* SampleModel::dir_ = nullptr;

std::string runnerPath(const vrx::BigfileSet& set) {
    const auto text = set.read(sample::kObjectList);
    if (!text) return {};
    const auto objects =
        formats::parseObjectList(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    return "pc-w\\" + objects.at(sample::kRunnerId) + ".drm";
}

TEST_F(SampleModel, RunnerScene) {
    const vrx::BigfileSet set(dir_->path(), 1);
    const std::string path = runnerPath(set);
    ASSERT_EQ(path, sample::kRunner);
    const SceneData scene = loadDrmScene(set, path);

    const std::string p(sample::kRunner);
    EXPECT_EQ(scene.warnings, (std::vector<std::string>{p + ": 2 animation section(s) not used by the scene loader",
                                                        p + ": 2 dtpdata section(s) not used by the scene loader",
                                                        p + ": 1 object section(s) not used by the scene loader"}));

    ASSERT_EQ(scene.skeletons.size(), 1u);
    const Skeleton& chain = scene.skeletons[0];
    EXPECT_EQ(chain.id, sample::kRunnerModelId);
    ASSERT_EQ(chain.bones.size(), 4u);

    ASSERT_EQ(scene.meshes.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        const Mesh& mesh = scene.meshes[i];
        SCOPED_TRACE(mesh.name);
        EXPECT_EQ(mesh.skeleton, 0);
        ASSERT_EQ(mesh.skinWeights.size(), mesh.vertices.size());
        for (const SkinWeight& w : mesh.skinWeights) {
            for (size_t k = 0; k < 4; ++k) {
                if (w.weights[k] != 0) {
                    EXPECT_LT(w.bones[k], chain.bones.size());
                }
            }
        }
    }
    EXPECT_EQ(scene.meshes[0].subMeshes.size(), 2u); // two group bytes
    EXPECT_EQ(scene.meshes[1].skinWeights[2].bones[0], 3u); // the arm, through palette {1, 3}
    EXPECT_TRUE(scene.meshes[2].skinWeights.empty());
    EXPECT_EQ(scene.meshes[2].skeleton, -1);

    ASSERT_EQ(scene.textures.size(), 2u);
    EXPECT_EQ(scene.textures[0].format, texture_format::kDxt1);
    EXPECT_EQ(scene.textures[0].levels.size(), 3u);
    EXPECT_EQ(scene.textures[1].format, texture_format::kBgra8);
    for (const Texture& t : scene.textures) {
        const TextureLevel& top = t.levels.at(0);
        EXPECT_EQ(decodeRgba8(t.format, top.width, top.height, top.data.data(), top.data.size()).size(),
                  size_t(top.width) * top.height * 4);
    }

    ASSERT_EQ(scene.materials.size(), 2u);
    ASSERT_EQ(scene.programs.size(), 2u);
    for (const Material& m : scene.materials) {
        EXPECT_EQ(m.vertexShader, scene.programs[0].key);
        EXPECT_EQ(m.pixelShader, scene.programs[1].key);
    }
    const auto vertex = render::sm3::parseShader(scene.programs[0].bytecode.data(), scene.programs[0].bytecode.size());
    const auto pixel = render::sm3::parseShader(scene.programs[1].bytecode.data(), scene.programs[1].bytecode.size());
    EXPECT_FALSE(vertex.pixel);
    EXPECT_TRUE(pixel.pixel);
    EXPECT_EQ(vertex.instructions.size(), 9u); // four declarations, mul, three mad, mov
}

// The runner stands as the game's characters do in the z-up world: its
// height along z from the ground up, its faces turned to its front (-y), its
// bones each above the one it hangs from.
TEST_F(SampleModel, RunnerStandsUprightFacingItsFront) {
    const vrx::BigfileSet set(dir_->path(), 1);
    const SceneData scene = loadDrmScene(set, sample::kRunner);
    glm::vec3 low(1e9f), high(-1e9f);
    for (const Mesh& mesh : scene.meshes)
        for (const Vertex& v : mesh.vertices) {
            low = glm::min(low, v.position);
            high = glm::max(high, v.position);
        }
    EXPECT_FLOAT_EQ(low.z, 0.0f);
    EXPECT_FLOAT_EQ(high.z, 1.9f) << "the visor at the top";
    EXPECT_LE(high.y - low.y, 0.12f + 1e-6f) << "no deeper than the visor stands in front";
    EXPECT_GE(high.x - low.x, 1.0f) << "the torso and the arm out to the side";
    for (size_t i = 0; i < 2; ++i)
        for (const Vertex& v : scene.meshes[i].vertices) EXPECT_LT(v.normal.y, -0.99f) << scene.meshes[i].name;
    const std::vector<Bone>& bones = scene.skeletons.at(0).bones;
    ASSERT_EQ(bones.size(), 4u);
    for (size_t b = 1; b < bones.size(); ++b) EXPECT_GT(bones[b].offset.z, 0.0f) << "bone " << b;
}

TEST_F(SampleModel, RunnerClipsDriveTheChain) {
    const vrx::BigfileSet set(dir_->path(), 1);
    const SceneData scene = loadDrmScene(set, sample::kRunner);
    auto bytes = set.read(sample::kRunner);
    ASSERT_TRUE(bytes);
    const vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
    EXPECT_EQ(formats::objectModelIds(drm), std::vector<uint32_t>{sample::kRunnerModelId});
    const auto clips = formats::objectAnimations(drm);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].name, "idle");

    const vrx::Drm::Section* idle = nullptr;
    for (const vrx::Drm::Section& s : drm.sections)
        if (s.type == vrx::section::kAnimation && s.id == uint32_t(clips[0].id)) idle = &s;
    ASSERT_NE(idle, nullptr);
    const anim::Clip clip = anim::decodeClip(idle->data.data, idle->data.size);
    EXPECT_EQ(clip.frameCount, 30);
    EXPECT_EQ(clip.frameTicks, 100);
    ASSERT_EQ(clip.tracks.size(), scene.skeletons.at(0).bones.size());
    const std::vector<float>& sway = clip.tracks[1].channels[0];
    ASSERT_EQ(sway.size(), 30u);
    EXPECT_FLOAT_EQ(sway[5], 0.1f);
    EXPECT_FLOAT_EQ(sway[10], 0.2f);
    EXPECT_NEAR(sway[29], 0.0f, 1e-6f);
    EXPECT_EQ(clip.tracks[2].channels[2], std::vector<float>(30, 0.25f)); // the head turned about z
    EXPECT_TRUE(clip.tracks[3].channels[0].empty());

    // Sampled on the scene's chain: animated channels move, the rest keeps the rest pose.
    const anim::Pose pose = clip.sample(scene.skeletons[0], true, 11 * 100 / 3000.0);
    ASSERT_EQ(pose.size(), 4u);
    EXPECT_NEAR(pose[1].rotation.x, 0.2f, 1e-6f);
    EXPECT_EQ(pose[3].translation, scene.skeletons[0].bones[3].offset);
}

} // namespace
} // namespace qz::scene
