// Deferred destruction of the renderer: burial stamps and the drain rule,
// generation lifetimes through burials, and the retirement of a scene's
// own resources.
#include "render/vk/VkRendererTestKit.h"

#include "render/vk/VkRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qz::render::vk::test {
namespace {

scene::Texture smallTexture(uint32_t id) {
    scene::Texture t;
    t.id = id;
    t.name = "burial#texture " + std::to_string(id);
    scene::TextureLevel level;
    level.width = 2;
    level.height = 2;
    level.data.assign(16, 0xFF);
    t.levels.push_back(std::move(level));
    return t;
}

// Burials are stamped with the present count of the moment and run once two
// more frames have been presented; later entries keep their order.
TEST(VkRendererBurials, StampsAndDrainOrder) {
    QZ_VK_RENDERER_OR_SKIP(r);
    std::vector<int> ran;
    r.buried_.clear();
    for (uint64_t stamp : {10u, 11u, 12u}) {
        r.presentCount_ = stamp;
        GpuMesh empty;
        r.buryMesh(empty);  // null handles: Vulkan ignores them
        // Wrap the queued action so the test sees when it runs.
        auto inner = std::move(r.buried_.back().action);
        r.buried_.back().action = [inner = std::move(inner), &ran, stamp] {
            inner();
            ran.push_back(static_cast<int>(stamp));
        };
    }
    ASSERT_EQ(r.buried_.size(), 3u);
    EXPECT_EQ(r.buried_[0].stamp, 10u);
    EXPECT_EQ(r.buried_[2].stamp, 12u);

    EXPECT_EQ(drainBurials(r.buried_, 11), 0u);  // 10 + 2 > 11: not yet
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(drainBurials(r.buried_, 12), 1u);  // only the first
    EXPECT_EQ(ran, std::vector<int>{10});
    ASSERT_EQ(r.buried_.size(), 2u);
    EXPECT_EQ(r.buried_[0].stamp, 11u);
    EXPECT_EQ(r.buried_[1].stamp, 12u);
    EXPECT_EQ(drainBurials(r.buried_, 14), 2u);
    EXPECT_EQ(ran, (std::vector<int>{10, 11, 12}));
}

// A buried texture holds its generation until its action has run and the
// closure is gone; a second texture of the same generation keeps it longer.
TEST(VkRendererBurials, GenerationOutlivesBuriedTextureWhileAnotherUsesIt) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.buried_.clear();
    std::shared_ptr<Generation> gen = r.makeGeneration(1 << 20, false, 2);
    ASSERT_NE(gen->pool, VK_NULL_HANDLE);
    std::weak_ptr<Generation> watch = gen;
    UploadBatch batch;  // never staged: the images are only created and destroyed
    std::vector<std::string> warnings;
    std::optional<SceneImage> a = r.createSceneImage(smallTexture(1), gen, batch, warnings);
    std::optional<SceneImage> b = r.createSceneImage(smallTexture(2), gen, batch, warnings);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(warnings.empty());
    gen.reset();

    r.presentCount_ = 5;
    r.buryTexture(*a);
    EXPECT_EQ(a->image, VK_NULL_HANDLE);
    EXPECT_EQ(a->generation, nullptr);
    EXPECT_EQ(drainBurials(r.buried_, 7), 1u);
    EXPECT_FALSE(watch.expired()) << "the other texture still uses the generation";

    r.buryTexture(*b);
    EXPECT_FALSE(watch.expired()) << "buried, not yet destroyed";
    EXPECT_EQ(drainBurials(r.buried_, 6), 0u);
    EXPECT_EQ(drainBurials(r.buried_, 7), 1u);
    EXPECT_TRUE(watch.expired());
}

// Without a translated-program table to retire only the scene closure is
// queued; it takes over the scene's images and generation, and the scene's
// indexes and top-level bookkeeping are cleared.
TEST(VkRendererBurials, RetireSceneWithoutRetiredPrograms) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.buried_.clear();
    r.retiredPrograms_.clear();
    r.translatedPrograms_.resize(2);
    r.generation_ = r.makeGeneration(1 << 20, false, 1);
    std::weak_ptr<Generation> watch = r.generation_;
    UploadBatch batch;
    std::vector<std::string> warnings;
    r.sceneImages_.push_back(*r.createSceneImage(smallTexture(3), r.generation_, batch, warnings));
    r.textureById_[3] = TextureRef{};
    r.leftStatic_ = {1, 2};
    r.tlasPending_ = r.tlasInstancesChanged_ = true;
    r.warmedFlags_ = 5;
    r.dev_.rtStatus.blasCount = r.dev_.rtStatus.instanceCount = 4;
    r.dev_.rtStatus.geometryCount = r.dev_.rtStatus.waterInstances = 4;
    r.presentCount_ = 3;

    r.retireScene();
    ASSERT_EQ(r.buried_.size(), 1u);
    EXPECT_EQ(r.buried_[0].stamp, 3u);
    EXPECT_TRUE(r.translatedPrograms_.empty());
    EXPECT_EQ(r.retiredPrograms_.size(), 2u);
    EXPECT_EQ(r.warmedFlags_, -1);
    EXPECT_TRUE(r.sceneImages_.empty());
    EXPECT_TRUE(r.textureById_.empty());
    EXPECT_TRUE(r.leftStatic_.empty());
    EXPECT_EQ(r.generation_, nullptr);
    EXPECT_FALSE(r.tlasPending_);
    EXPECT_FALSE(r.tlasInstancesChanged_);
    EXPECT_EQ(r.dev_.rtStatus.blasCount + r.dev_.rtStatus.instanceCount + r.dev_.rtStatus.geometryCount +
                  r.dev_.rtStatus.waterInstances,
              0u);
    EXPECT_FALSE(watch.expired()) << "the closure holds the scene's generation";
    EXPECT_EQ(runAllBurials(r.buried_), 1u);
    EXPECT_TRUE(watch.expired());
    r.retiredPrograms_.clear();  // null pipelines only
}

// With programs left from an upload that did not finish, their pipeline
// closure is queued first and the scene closure second.
TEST(VkRendererBurials, RetireSceneWithRetiredProgramsQueuesPipelinesFirst) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.buried_.clear();
    r.retiredPrograms_.resize(1);  // sixteen null pipeline slots
    r.translatedPrograms_.clear();
    r.generation_ = r.makeGeneration(1 << 20, false, std::nullopt);
    EXPECT_EQ(r.generation_->pool, VK_NULL_HANDLE);
    std::weak_ptr<Generation> watch = r.generation_;

    r.retireScene();
    ASSERT_EQ(r.buried_.size(), 2u);
    EXPECT_TRUE(r.retiredPrograms_.empty()) << "the old translated table (empty) took its place";
    // The first closure is the pipeline one: it does not hold the generation.
    r.buried_[0].action();
    r.buried_[0].action = nullptr;
    EXPECT_FALSE(watch.expired());
    r.buried_[1].action();
    EXPECT_FALSE(watch.expired()) << "released with the closure, not by its action";
    r.buried_[1].action = nullptr;
    EXPECT_TRUE(watch.expired()) << "the second closure held the scene's generation";
    r.buried_.clear();
}

// Two uploads with no frame in between: both scene closures wait, and none
// runs until two presents have passed.
TEST(VkRendererBurials, TwoUploadsWithoutFramesDestroyNothing) {
    QZ_VK_RENDERER_OR_SKIP(r);
    uploadSmallScene(r);
    std::weak_ptr<Generation> first = r.generation_;
    uploadSmallScene(r);
    std::weak_ptr<Generation> second = r.generation_;
    uploadSmallScene(r);
    EXPECT_FALSE(first.expired()) << "the first scene's textures and meshes are reused";
    EXPECT_FALSE(second.expired());
    size_t const queued = r.buried_.size();
    EXPECT_GE(queued, 2u);
    EXPECT_EQ(drainBurials(r.buried_, r.presentCount_), 0u);
    EXPECT_EQ(drainBurials(r.buried_, r.presentCount_ + 1), 0u);
    EXPECT_EQ(r.buried_.size(), queued);
    // The second generation held nothing the third scene reuses.
    drainBurials(r.buried_, r.presentCount_ + 2);
    EXPECT_TRUE(r.buried_.empty());
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(first.expired());
}

// A group burial takes over the group's storage and generation.
TEST(VkRendererBurials, GroupAndRtBurialsTakeTheirObjects) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.buried_.clear();
    RtGroup group;
    group.generation = r.makeGeneration(1 << 20, false, std::nullopt);
    group.memberVersions = {1, 2};
    std::weak_ptr<Generation> watch = group.generation;
    r.buryGroup(group);
    EXPECT_EQ(group.generation, nullptr);
    EXPECT_TRUE(group.memberVersions.empty());
    EXPECT_FALSE(watch.expired());

    GpuMesh mesh;
    mesh.blas.resize(2);
    mesh.generation = r.makeGeneration(1 << 20, false, std::nullopt);
    r.buryRt(mesh);
    EXPECT_TRUE(mesh.blas.empty());
    EXPECT_NE(mesh.generation, nullptr) << "a BLAS burial leaves the mesh's buffers and memory";
    EXPECT_EQ(runAllBurials(r.buried_), 2u);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace qz::render::vk::test
