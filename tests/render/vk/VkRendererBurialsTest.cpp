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
    TestAccess::buried_(r).clear();
    for (uint64_t stamp : {10u, 11u, 12u}) {
        TestAccess::presentCount_(r) = stamp;
        GpuMesh empty;
        TestAccess::buryMesh(r, empty);  // null handles: Vulkan ignores them
        // Wrap the queued action so the test sees when it runs.
        auto inner = std::move(TestAccess::buried_(r).back().action);
        TestAccess::buried_(r).back().action = [inner = std::move(inner), &ran, stamp] {
            inner();
            ran.push_back(static_cast<int>(stamp));
        };
    }
    ASSERT_EQ(TestAccess::buried_(r).size(), 3u);
    EXPECT_EQ(TestAccess::buried_(r)[0].stamp, 10u);
    EXPECT_EQ(TestAccess::buried_(r)[2].stamp, 12u);

    EXPECT_EQ(drainBurials(TestAccess::buried_(r), 11), 0u);  // 10 + 2 > 11: not yet
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(drainBurials(TestAccess::buried_(r), 12), 1u);  // only the first
    EXPECT_EQ(ran, std::vector<int>{10});
    ASSERT_EQ(TestAccess::buried_(r).size(), 2u);
    EXPECT_EQ(TestAccess::buried_(r)[0].stamp, 11u);
    EXPECT_EQ(TestAccess::buried_(r)[1].stamp, 12u);
    EXPECT_EQ(drainBurials(TestAccess::buried_(r), 14), 2u);
    EXPECT_EQ(ran, (std::vector<int>{10, 11, 12}));
}

// A buried texture holds its generation until its action has run and the
// closure is gone; a second texture of the same generation keeps it longer.
TEST(VkRendererBurials, GenerationOutlivesBuriedTextureWhileAnotherUsesIt) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::buried_(r).clear();
    std::shared_ptr<Generation> gen = TestAccess::makeGeneration(r, 1 << 20, false, 2);
    ASSERT_NE(gen->pool, VK_NULL_HANDLE);
    std::weak_ptr<Generation> watch = gen;
    UploadBatch batch;  // never staged: the images are only created and destroyed
    std::vector<std::string> warnings;
    std::optional<SceneImage> a = TestAccess::createSceneImage(r, smallTexture(1), gen, batch, warnings);
    std::optional<SceneImage> b = TestAccess::createSceneImage(r, smallTexture(2), gen, batch, warnings);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(warnings.empty());
    gen.reset();

    TestAccess::presentCount_(r) = 5;
    TestAccess::buryTexture(r, *a);
    EXPECT_EQ(a->image, VK_NULL_HANDLE);
    EXPECT_EQ(a->generation, nullptr);
    EXPECT_EQ(drainBurials(TestAccess::buried_(r), 7), 1u);
    EXPECT_FALSE(watch.expired()) << "the other texture still uses the generation";

    TestAccess::buryTexture(r, *b);
    EXPECT_FALSE(watch.expired()) << "buried, not yet destroyed";
    EXPECT_EQ(drainBurials(TestAccess::buried_(r), 6), 0u);
    EXPECT_EQ(drainBurials(TestAccess::buried_(r), 7), 1u);
    EXPECT_TRUE(watch.expired());
}

// Without a translated-program table to retire only the scene closure is
// queued; it takes over the scene's images and generation, and the scene's
// indexes and top-level bookkeeping are cleared.
TEST(VkRendererBurials, RetireSceneWithoutRetiredPrograms) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::buried_(r).clear();
    TestAccess::retiredPrograms_(r).clear();
    TestAccess::translatedPrograms_(r).resize(2);
    TestAccess::generation_(r) = TestAccess::makeGeneration(r, 1 << 20, false, 1);
    std::weak_ptr<Generation> watch = TestAccess::generation_(r);
    UploadBatch batch;
    std::vector<std::string> warnings;
    TestAccess::sceneImages_(r).push_back(
        *TestAccess::createSceneImage(r, smallTexture(3), TestAccess::generation_(r), batch, warnings));
    TestAccess::textureById_(r)[3] = TextureRef{};
    TestAccess::leftStatic_(r) = {1, 2};
    TestAccess::tlasPending_(r) = TestAccess::tlasInstancesChanged_(r) = true;
    TestAccess::warmedFlags_(r) = 5;
    TestAccess::dev_(r).rtStatus.blasCount = TestAccess::dev_(r).rtStatus.instanceCount = 4;
    TestAccess::dev_(r).rtStatus.geometryCount = TestAccess::dev_(r).rtStatus.waterInstances = 4;
    TestAccess::presentCount_(r) = 3;

    TestAccess::retireScene(r);
    ASSERT_EQ(TestAccess::buried_(r).size(), 1u);
    EXPECT_EQ(TestAccess::buried_(r)[0].stamp, 3u);
    EXPECT_TRUE(TestAccess::translatedPrograms_(r).empty());
    EXPECT_EQ(TestAccess::retiredPrograms_(r).size(), 2u);
    EXPECT_EQ(TestAccess::warmedFlags_(r), -1);
    EXPECT_TRUE(TestAccess::sceneImages_(r).empty());
    EXPECT_TRUE(TestAccess::textureById_(r).empty());
    EXPECT_TRUE(TestAccess::leftStatic_(r).empty());
    EXPECT_EQ(TestAccess::generation_(r), nullptr);
    EXPECT_FALSE(TestAccess::tlasPending_(r));
    EXPECT_FALSE(TestAccess::tlasInstancesChanged_(r));
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.blasCount + TestAccess::dev_(r).rtStatus.instanceCount +
                  TestAccess::dev_(r).rtStatus.geometryCount + TestAccess::dev_(r).rtStatus.waterInstances,
              0u);
    EXPECT_FALSE(watch.expired()) << "the closure holds the scene's generation";
    EXPECT_EQ(runAllBurials(TestAccess::buried_(r)), 1u);
    EXPECT_TRUE(watch.expired());
    TestAccess::retiredPrograms_(r).clear();  // null pipelines only
}

// With programs left from an upload that did not finish, their pipeline
// closure is queued first and the scene closure second.
TEST(VkRendererBurials, RetireSceneWithRetiredProgramsQueuesPipelinesFirst) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::buried_(r).clear();
    TestAccess::retiredPrograms_(r).resize(1);  // sixteen null pipeline slots
    TestAccess::translatedPrograms_(r).clear();
    TestAccess::generation_(r) = TestAccess::makeGeneration(r, 1 << 20, false, std::nullopt);
    EXPECT_EQ(TestAccess::generation_(r)->pool, VK_NULL_HANDLE);
    std::weak_ptr<Generation> watch = TestAccess::generation_(r);

    TestAccess::retireScene(r);
    ASSERT_EQ(TestAccess::buried_(r).size(), 2u);
    EXPECT_TRUE(TestAccess::retiredPrograms_(r).empty()) << "the old translated table (empty) took its place";
    // The first closure is the pipeline one: it does not hold the generation.
    TestAccess::buried_(r)[0].action();
    TestAccess::buried_(r)[0].action = nullptr;
    EXPECT_FALSE(watch.expired());
    TestAccess::buried_(r)[1].action();
    EXPECT_FALSE(watch.expired()) << "released with the closure, not by its action";
    TestAccess::buried_(r)[1].action = nullptr;
    EXPECT_TRUE(watch.expired()) << "the second closure held the scene's generation";
    TestAccess::buried_(r).clear();
}

// Two uploads with no frame in between: both scene closures wait, and none
// runs until two presents have passed.
TEST(VkRendererBurials, TwoUploadsWithoutFramesDestroyNothing) {
    QZ_VK_RENDERER_OR_SKIP(r);
    uploadSmallScene(r);
    std::weak_ptr<Generation> first = TestAccess::generation_(r);
    uploadSmallScene(r);
    std::weak_ptr<Generation> second = TestAccess::generation_(r);
    uploadSmallScene(r);
    EXPECT_FALSE(first.expired()) << "the first scene's textures and meshes are reused";
    EXPECT_FALSE(second.expired());
    size_t const queued = TestAccess::buried_(r).size();
    EXPECT_GE(queued, 2u);
    EXPECT_EQ(drainBurials(TestAccess::buried_(r), TestAccess::presentCount_(r)), 0u);
    EXPECT_EQ(drainBurials(TestAccess::buried_(r), TestAccess::presentCount_(r) + 1), 0u);
    EXPECT_EQ(TestAccess::buried_(r).size(), queued);
    // The second generation held nothing the third scene reuses.
    drainBurials(TestAccess::buried_(r), TestAccess::presentCount_(r) + 2);
    EXPECT_TRUE(TestAccess::buried_(r).empty());
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(first.expired());
}

// A group burial takes over the group's storage and generation.
TEST(VkRendererBurials, GroupAndRtBurialsTakeTheirObjects) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::buried_(r).clear();
    RtGroup group;
    group.generation = TestAccess::makeGeneration(r, 1 << 20, false, std::nullopt);
    group.memberVersions = {1, 2};
    std::weak_ptr<Generation> watch = group.generation;
    TestAccess::buryGroup(r, group);
    EXPECT_EQ(group.generation, nullptr);
    EXPECT_TRUE(group.memberVersions.empty());
    EXPECT_FALSE(watch.expired());

    GpuMesh mesh;
    mesh.blas.resize(2);
    mesh.generation = TestAccess::makeGeneration(r, 1 << 20, false, std::nullopt);
    TestAccess::buryRt(r, mesh);
    EXPECT_TRUE(mesh.blas.empty());
    EXPECT_NE(mesh.generation, nullptr) << "a BLAS burial leaves the mesh's buffers and memory";
    EXPECT_EQ(runAllBurials(TestAccess::buried_(r)), 2u);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace qz::render::vk::test
