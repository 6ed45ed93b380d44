// Streamed sources and vertex updates on the renderer (lavapipe): retained
// parts, their progressive upload and release, and vertex updates over
// synthetic scenes.
#include "render/vk/VkRendererTestKit.h"

#include "render/vk/frame/FrameCopies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::render::vk {
namespace {

constexpr uint64_t kMiB = 1024ull * 1024;

/// A single-level RGBA8 texture of width x height texels with content key
/// `uid` (0 = keyless).
scene::Texture plainTexture(uint32_t id, uint64_t uid, uint32_t width, uint32_t height) {
    scene::Texture t;
    t.id = id;
    t.uid = uid;
    t.name = "part#texture " + std::to_string(id);
    t.levels.push_back({width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0x7F)});
    return t;
}

/// A copy of the kit scene's first quad with content key `uid`.
scene::Mesh quadMesh(uint64_t uid) {
    scene::Mesh m = test::smallScene().meshes.at(0);
    m.uid = uid;
    return m;
}

std::shared_ptr<scene::SceneData const> share(scene::SceneData part) {
    return std::make_shared<scene::SceneData const>(std::move(part));
}

/// Records the renderer's queued uploads in a one-shot submission so that
/// the staged bytes reach their buffers and images.
void submitPending(VkRenderer& r) {
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::recordPending(r, cmd); });
}

/// What releaseSource may change, for before/after comparison.
struct CacheState {
    size_t sources = 0;
    std::vector<std::pair<uint64_t, uint64_t>> textures;  // key, sourceKey (sorted)
    std::vector<std::pair<uint64_t, uint64_t>> cachedMeshes;
    std::vector<uint64_t> meshSources;
    size_t buried = 0;
    size_t resident = 0;
    bool operator==(CacheState const&) const = default;
};

CacheState stateOf(VkRenderer const& r) {
    CacheState s;
    s.sources = TestAccess::sources_(r).size();
    for (auto const& [key, image] : TestAccess::textureCache_(r)) s.textures.emplace_back(key, image.sourceKey);
    for (auto const& [key, mesh] : TestAccess::meshCache_(r)) s.cachedMeshes.emplace_back(key, mesh.sourceKey);
    std::sort(s.textures.begin(), s.textures.end());
    std::sort(s.cachedMeshes.begin(), s.cachedMeshes.end());
    for (GpuMesh const& m : TestAccess::meshes_(r)) s.meshSources.push_back(m.sourceKey);
    s.buried = TestAccess::buried_(r).size();
    s.resident = r.residentCount();
    return s;
}

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

class VkSources : public test::VkRendererFixture {};

TEST_F(VkSources, ReleasingAKeyNotRetainedChangesNothing) {
    VkRenderer& r = renderer();
    test::uploadSmallScene(r);
    scene::SceneData part;
    part.textures.push_back(plainTexture(9, 0x70, 4, 4));
    part.meshes.push_back(quadMesh(0x80));
    r.retainSource(5, share(std::move(part)));
    std::vector<std::string> warnings;
    TestAccess::stageSources(r, kNoLimit, warnings);
    EXPECT_TRUE(warnings.empty());

    CacheState const before = stateOf(r);
    r.releaseSource(99);
    EXPECT_TRUE(stateOf(r) == before);
    submitPending(r);
}

TEST_F(VkSources, ReleaseKeepsWhatTheSceneUsesUntiedAndBuriesTheRest) {
    VkRenderer& r = renderer();
    test::uploadSmallScene(r);  // textures 0x61, 0x62; meshes 0x51, 0x52
    scene::SceneData part;
    part.textures.push_back(plainTexture(1, 0x61, 4, 4));  // the scene's
    part.textures.push_back(plainTexture(9, 0x70, 4, 4));  // the part's own
    part.meshes.push_back(quadMesh(0x51));                 // drawn by the scene
    part.meshes.push_back(quadMesh(0x80));                 // only cached
    r.retainSource(5, share(std::move(part)));
    std::vector<std::string> warnings;
    TestAccess::stageSources(r, kNoLimit, warnings);

    ASSERT_EQ(TestAccess::sources_(r).count(5), 1u);
    EXPECT_EQ(TestAccess::sources_(r).at(5).owner, nullptr) << "finished in one unlimited pass";
    EXPECT_EQ(TestAccess::sources_(r).at(5).generation, nullptr);
    EXPECT_EQ(TestAccess::textureCache_(r).at(0x61).sourceKey, 5u);
    EXPECT_EQ(TestAccess::textureCache_(r).at(0x70).sourceKey, 5u);
    ASSERT_EQ(TestAccess::meshCache_(r).count(0x80), 1u);
    EXPECT_EQ(TestAccess::meshCache_(r).at(0x80).sourceKey, 5u);
    EXPECT_EQ(TestAccess::meshCache_(r).count(0x51), 0u) << "a mesh of the scene is tied, not uploaded again";
    GpuMesh const& drawn = TestAccess::meshes_(r).at(size_t(TestAccess::meshSlots_(r).at(0)));
    EXPECT_EQ(drawn.sourceKey, 5u);
    EXPECT_EQ(r.residentCount(), 3u + 2u + 1u);  // 3 cached textures, 2 keyed scene meshes, 1 cached mesh
    submitPending(r);

    size_t const buried = TestAccess::buried_(r).size();
    r.releaseSource(5);
    EXPECT_EQ(TestAccess::sources_(r).count(5), 0u);
    ASSERT_EQ(TestAccess::textureCache_(r).count(0x61), 1u);
    EXPECT_EQ(TestAccess::textureCache_(r).at(0x61).sourceKey, 0u);
    EXPECT_EQ(TestAccess::textureCache_(r).count(0x70), 0u);
    EXPECT_TRUE(TestAccess::meshCache_(r).empty());
    EXPECT_EQ(TestAccess::meshes_(r).at(size_t(TestAccess::meshSlots_(r).at(0))).sourceKey, 0u);
    EXPECT_EQ(TestAccess::buried_(r).size(), buried + 2) << "the part's own texture and cached mesh";
}

TEST_F(VkSources, EightMiBBudgetUploadsThreeTexturesOfThreeMiBPerFrame) {
    VkRenderer& r = renderer();
    scene::SceneData part;
    for (uint32_t i = 0; i < 4; ++i) part.textures.push_back(plainTexture(10 + i, 0x100 + i, 1024, 768));
    part.meshes.push_back(quadMesh(0x90));
    r.retainSource(3, share(std::move(part)));
    std::vector<std::string> warnings;

    TestAccess::stageSources(r, 8ull * 1024 * 1024, warnings);
    EXPECT_EQ(TestAccess::textureCache_(r).size(), 3u);
    EXPECT_TRUE(TestAccess::meshCache_(r).empty());
    SourceEntry const& entry = TestAccess::sources_(r).at(3);
    EXPECT_EQ(entry.nextTexture, 3u);
    EXPECT_NE(entry.owner, nullptr);
    EXPECT_NE(entry.generation, nullptr);
    ASSERT_EQ(TestAccess::pending_(r).size(), 1u);
    EXPECT_EQ(TestAccess::pending_(r)[0].images.size(), 3u);
    for (auto const& [key, image] : TestAccess::textureCache_(r)) EXPECT_EQ(image.sourceKey, 3u);

    TestAccess::stageSources(r, 8ull * 1024 * 1024, warnings);
    EXPECT_EQ(TestAccess::textureCache_(r).size(), 4u);
    EXPECT_EQ(TestAccess::meshCache_(r).count(0x90), 1u);
    EXPECT_EQ(TestAccess::sources_(r).at(3).owner, nullptr);
    EXPECT_EQ(TestAccess::sources_(r).at(3).generation, nullptr);
    EXPECT_TRUE(warnings.empty());
    submitPending(r);
    EXPECT_TRUE(TestAccess::pending_(r).empty());
}

TEST_F(VkSources, KeylessSourceUploadsNothingAndFinishesInOnePass) {
    VkRenderer& r = renderer();
    scene::SceneData part;
    part.textures.push_back(plainTexture(1, 0, 4, 4));
    part.meshes.push_back(quadMesh(0));
    r.retainSource(8, share(std::move(part)));
    std::vector<std::string> warnings;
    TestAccess::stageSources(r, 8ull * 1024 * 1024, warnings);
    EXPECT_EQ(TestAccess::sources_(r).at(8).owner, nullptr);
    EXPECT_TRUE(TestAccess::textureCache_(r).empty());
    EXPECT_TRUE(TestAccess::meshCache_(r).empty());
    EXPECT_TRUE(TestAccess::pending_(r).empty());
    EXPECT_EQ(r.residentCount(), 0u);
}

TEST_F(VkSources, RetainingAgainRestartsAndOnlyReties) {
    VkRenderer& r = renderer();
    scene::SceneData part;
    part.textures.push_back(plainTexture(1, 0x70, 4, 4));
    auto owner = share(std::move(part));
    r.retainSource(4, owner);
    std::vector<std::string> warnings;
    TestAccess::stageSources(r, kNoLimit, warnings);
    ASSERT_EQ(TestAccess::pending_(r).size(), 1u);
    VkImage const image = TestAccess::textureCache_(r).at(0x70).image;

    r.retainSource(4, owner);
    EXPECT_EQ(TestAccess::sources_(r).at(4).nextTexture, 0u);
    TestAccess::stageSources(r, kNoLimit, warnings);
    EXPECT_EQ(TestAccess::pending_(r).size(), 1u) << "nothing new to stage";
    EXPECT_EQ(TestAccess::textureCache_(r).at(0x70).image, image);
    EXPECT_EQ(TestAccess::sources_(r).at(4).owner, nullptr);
    submitPending(r);
}

TEST_F(VkSources, ReleaseBeforeAnyUploadBuriesThePartsTextures) {
    VkRenderer& r = renderer();
    scene::SceneData part;
    part.textures.push_back(plainTexture(1, 0x70, 4, 4));
    r.retainSource(2, share(std::move(part)));
    std::vector<std::string> warnings;
    TestAccess::stageSources(r, kNoLimit, warnings);
    submitPending(r);
    ASSERT_EQ(TestAccess::uploadSerial_(r), 0u);
    size_t const buried = TestAccess::buried_(r).size();
    r.releaseSource(2);
    EXPECT_TRUE(TestAccess::textureCache_(r).empty()) << "no scene uses it yet";
    EXPECT_EQ(TestAccess::buried_(r).size(), buried + 1);
}

TEST_F(VkSources, AFailureInALaterPartStillStagesWhatEarlierPartsMade) {
    VkRenderer& r = renderer();
    scene::SceneData first;
    first.textures.push_back(plainTexture(1, 0x70, 4, 4));
    r.retainSource(1, share(std::move(first)));
    scene::SceneData second;
    second.textures.push_back(plainTexture(2, 0x71, 4, 4));
    r.retainSource(2, share(std::move(second)));
    // The second part's memory offers no memory type: its texture fails.
    std::shared_ptr<Generation> broken = TestAccess::makeGeneration(r, 16 * kMiB, false, 1);
    broken->memory.properties.memoryTypeCount = 0;
    TestAccess::sources_(r).at(2).generation = broken;

    std::vector<std::string> warnings;
    EXPECT_THROW(TestAccess::stageSources(r, kNoLimit, warnings), std::runtime_error);
    ASSERT_EQ(TestAccess::textureCache_(r).count(0x70), 1u);
    EXPECT_EQ(TestAccess::textureCache_(r).count(0x71), 0u);
    // The first part's texture is cached and would never be uploaded again.
    ASSERT_EQ(TestAccess::pending_(r).size(), 1u);
    ASSERT_EQ(TestAccess::pending_(r)[0].images.size(), 1u);
    EXPECT_EQ(TestAccess::pending_(r)[0].images[0].image, TestAccess::textureCache_(r).at(0x70).image);
    submitPending(r);
}

class VkVertexUpdates : public test::VkRendererFixture {
protected:
    /// The kit scene's first mesh: its scene index 0 and record.
    GpuMesh& firstMesh() {
        return TestAccess::meshes_(renderer()).at(size_t(TestAccess::meshSlots_(renderer()).at(0)));
    }

    std::vector<scene::Vertex> shifted(float dx) {
        std::vector<scene::Vertex> v = test::smallScene().meshes.at(0).vertices;
        for (scene::Vertex& x : v) x.position.x += dx;
        return v;
    }
};

TEST_F(VkVertexUpdates, RejectsUnknownMeshesAndOtherVertexCounts) {
    VkRenderer& r = renderer();
    test::uploadSmallScene(r);
    submitPending(r);
    std::vector<scene::Vertex> v = shifted(1.0f);
    glm::vec4 const sphere = firstMesh().sphere;

    EXPECT_FALSE(r.updateVertices(2, v.data(), v.size())) << "only two scene meshes";
    EXPECT_FALSE(r.updateVertices(size_t(-1), v.data(), v.size()));
    v.push_back(v.back());
    EXPECT_FALSE(r.updateVertices(0, v.data(), v.size()));
    EXPECT_FALSE(r.updateVertices(0, v.data(), 0));

    EXPECT_FALSE(firstMesh().verticesUpdated);
    EXPECT_EQ(firstMesh().sphere, sphere);
    EXPECT_EQ(firstMesh().updatedStamp, 0u);
    for (VertexStaging const& s : TestAccess::vertexStaging_(r)) {
        EXPECT_TRUE(s.slots.empty());
        EXPECT_EQ(s.used, 0u);
    }
}

TEST_F(VkVertexUpdates, TwoUpdatesInAFrameStageOnceAndTheSecondWins) {
    VkRenderer& r = renderer();
    test::uploadSmallScene(r);
    submitPending(r);
    std::vector<scene::Vertex> const a = shifted(1.0f);
    std::vector<scene::Vertex> const b = shifted(2.0f);
    ASSERT_TRUE(r.updateVertices(0, a.data(), a.size()));
    ASSERT_TRUE(r.updateVertices(0, b.data(), b.size()));
    ASSERT_TRUE(r.updateVertices(1, b.data(), b.size()));

    VertexStaging const& s = TestAccess::vertexStaging_(r)[TestAccess::frameIndex_(r)];
    uint64_t const bytes = b.size() * sizeof(scene::Vertex);
    ASSERT_EQ(s.slots.size(), 2u);
    EXPECT_EQ(s.slots[0], uint64_t(TestAccess::meshSlots_(r)[0]));
    EXPECT_EQ(s.slots[1], uint64_t(TestAccess::meshSlots_(r)[1]));
    EXPECT_EQ(s.used, 2 * stagingChunkSize(bytes));
    EXPECT_EQ(s.capacity, kMinVertexStaging);
    EXPECT_TRUE(s.fenceWaited);
    GpuMesh& m = firstMesh();
    EXPECT_TRUE(m.verticesUpdated);
    EXPECT_EQ(m.updatedStamp, TestAccess::presentCount_(r) + 1);
    EXPECT_EQ(m.stagingOffset, 0u);
    EXPECT_EQ(std::memcmp(s.buffer.mapped, b.data(), bytes), 0);

    // Ray tracing is off (no top-level structure): the copy leaves the
    // mesh's bottom-level records to be built afresh.
    ASSERT_EQ(TestAccess::tlas_(r), VK_NULL_HANDLE);
    m.blas.resize(2);
    m.blas[0].built = true;
    m.blas[1].built = true;
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::recordVertexUpdates(r, cmd); });
    EXPECT_FALSE(m.blas[0].built);
    EXPECT_FALSE(m.blas[1].built);
    EXPECT_EQ(m.stagedStamp, 0u);
    EXPECT_TRUE(s.slots.empty());
    EXPECT_EQ(s.used, 0u);
    EXPECT_FALSE(s.fenceWaited);
    m.blas.clear();

    std::vector<uint8_t> const gpu = test::readBuffer(r, m.vertices.buffer, bytes);
    EXPECT_EQ(std::memcmp(gpu.data(), b.data(), bytes), 0) << "the second update's vertices reach the GPU";
}

TEST_F(VkVertexUpdates, StagingGrowsAndKeepsWhatWasStaged) {
    VkRenderer& r = renderer();
    test::uploadSmallScene(r);
    submitPending(r);
    std::vector<scene::Vertex> const a = shifted(3.0f);
    ASSERT_TRUE(r.updateVertices(0, a.data(), a.size()));
    VertexStaging& s = TestAccess::vertexStaging_(r)[TestAccess::frameIndex_(r)];
    uint64_t const used = s.used;
    TestAccess::growVertexStaging(r, s, 5ull * 1024 * 1024);
    EXPECT_EQ(s.capacity, 8ull * 1024 * 1024);
    EXPECT_EQ(s.used, used);
    EXPECT_EQ(s.memory.blocks.size(), 1u);
    EXPECT_EQ(std::memcmp(s.buffer.mapped, a.data(), a.size() * sizeof(scene::Vertex)), 0);
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::recordVertexUpdates(r, cmd); });
    std::vector<uint8_t> const gpu =
        test::readBuffer(r, firstMesh().vertices.buffer, a.size() * sizeof(scene::Vertex));
    EXPECT_EQ(std::memcmp(gpu.data(), a.data(), gpu.size()), 0);
}

TEST_F(VkVertexUpdates, LeavingAStaticGroupIsRecorded) {
    VkRenderer& r = renderer();
    test::uploadSmallScene(r);
    submitPending(r);
    firstMesh().inStaticGroup = true;
    std::vector<scene::Vertex> const a = shifted(1.0f);
    ASSERT_TRUE(r.updateVertices(0, a.data(), a.size()));
    EXPECT_FALSE(firstMesh().inStaticGroup);
    EXPECT_EQ(TestAccess::leftStatic_(r), (std::vector<uint64_t>{uint64_t(TestAccess::meshSlots_(r)[0])}));
    EXPECT_EQ(TestAccess::unstaticKeys_(r).count(0x51), 1u);
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::recordVertexUpdates(r, cmd); });
}

}  // namespace
}  // namespace qz::render::vk
