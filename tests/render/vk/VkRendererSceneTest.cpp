// Scene upload of the Vulkan renderer: texture formats and ray-traced
// slots, mesh checks, and the reuse of keyed textures and meshes across
// uploads (with the burial of what is not reused).
#include "render/vk/VkRendererTestKit.h"

#include "render/vk/VkRenderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::render::vk::test {
namespace {

scene::Texture rgbaTexture(uint32_t id, uint64_t uid = 0, bool cube = false) {
    scene::Texture t;
    t.id = id;
    t.uid = uid;
    t.cube = cube;
    t.name = "scene#texture " + std::to_string(id);
    scene::TextureLevel level;
    level.width = 1;
    level.height = 1;
    level.data.assign(cube ? 24 : 4, 0xFF);
    t.levels.push_back(std::move(level));
    return t;
}

scene::Mesh triangleMesh(std::string name, uint64_t uid, size_t vertexCount = 3) {
    scene::Mesh m;
    m.name = std::move(name);
    m.uid = uid;
    for (size_t i = 0; i < vertexCount; ++i) {
        scene::Vertex v;
        v.position = {float(i), float(i % 2), 1.0f};
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 2};
    return m;
}

bool hasWarning(std::vector<std::string> const& warnings, std::string const& text) {
    return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
}

TEST(VkRendererScene, TextureFormatTable) {
    struct Case {
        uint8_t format;
        VkFormat expected;
    };
    for (Case c : {Case{0, VK_FORMAT_R8G8B8A8_UNORM}, Case{1, VK_FORMAT_B8G8R8A8_UNORM},
                   Case{2, VK_FORMAT_BC1_RGBA_UNORM_BLOCK}, Case{3, VK_FORMAT_BC2_UNORM_BLOCK},
                   Case{4, VK_FORMAT_BC3_UNORM_BLOCK}, Case{5, VK_FORMAT_R8G8B8A8_UNORM},
                   Case{255, VK_FORMAT_R8G8B8A8_UNORM}})
        EXPECT_EQ(TestAccess::sceneTextureFormat(c.format), c.expected) << int(c.format);
}

TEST(VkRendererScene, RayTracedIndexRule) {
    struct Case {
        size_t entries;
        bool cube;
        bool rt;
        uint32_t index;
        bool beyond;
    };
    for (Case c : {Case{0, false, true, 1, false}, Case{4094, false, true, 4095, false},
                   Case{4095, false, true, 0, true}, Case{5000, false, true, 0, true},
                   Case{4095, true, true, 0, false}, Case{7, true, false, 0, false},
                   Case{4095, false, false, 4096, false}, Case{5000, false, false, 5001, false}}) {
        bool beyond = true;
        EXPECT_EQ(TestAccess::rayTracedIndex(c.entries, c.cube, c.rt, beyond), c.index) << c.entries;
        EXPECT_EQ(beyond, c.beyond) << c.entries;
    }
}

TEST(VkRendererScene, DuplicateTextureIdFirstOneWins) {
    QZ_VK_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.textures = {rgbaTexture(7), rgbaTexture(7, 0x77), rgbaTexture(8)};
    std::vector<std::string> const warnings = r.uploadScene(s);
    EXPECT_TRUE(hasWarning(warnings, "texture 7 (scene#texture 7): duplicate texture id, first one wins"));
    ASSERT_EQ(TestAccess::textureById_(r).size(), 2u);
    EXPECT_EQ(TestAccess::sceneImages_(r).size(), 2u) << "the first (unkeyed) id 7 and id 8";
    EXPECT_TRUE(TestAccess::textureCache_(r).empty()) << "the keyed duplicate is never created";
    EXPECT_EQ(TestAccess::textureById_(r).at(7).image, TestAccess::sceneImages_(r)[0].image);
    EXPECT_EQ(TestAccess::textureById_(r).at(7).rtIndex, 1u);
    EXPECT_EQ(TestAccess::textureById_(r).at(8).rtIndex, 2u);
    EXPECT_NE(TestAccess::textureById_(r).at(8).set, VK_NULL_HANDLE);
}

TEST(VkRendererScene, CubeTextureTakesTheWhiteSetAndNoRayTracedSlot) {
    QZ_VK_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.textures = {rgbaTexture(1, 0, true), rgbaTexture(2)};
    EXPECT_TRUE(r.uploadScene(s).empty());
    ASSERT_EQ(TestAccess::textureById_(r).size(), 2u);
    TextureRef const& cube = TestAccess::textureById_(r).at(1);
    EXPECT_TRUE(cube.cube);
    EXPECT_EQ(cube.rtIndex, 0u);
    EXPECT_EQ(cube.set, TestAccess::statics_(r).whiteSet);
    EXPECT_EQ(TestAccess::textureById_(r).at(2).rtIndex, 2u) << "the cube still counts as an entry";
}

TEST(VkRendererScene, BcTextureWithoutTextureCompressionBC) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::dev_(r).bcSupported = false;
    scene::SceneData s;
    scene::Texture dxt = rgbaTexture(3);
    dxt.format = scene::texture_format::kDxt1;
    dxt.levels[0].width = dxt.levels[0].height = 4;
    dxt.levels[0].data.assign(8, 0);
    s.textures = {dxt, rgbaTexture(4)};
    std::vector<std::string> const warnings = r.uploadScene(s);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"texture 3 (scene#texture 3): BCn unsupported (no textureCompressionBC)"});
    EXPECT_FALSE(TestAccess::textureById_(r).contains(3));
    ASSERT_TRUE(TestAccess::textureById_(r).contains(4));
    EXPECT_EQ(TestAccess::textureById_(r).at(4).rtIndex, 1u);
}

// 4095 textures fill the ray-traced array; with ray tracing the next ones
// get slot 0 and a warning, without it they keep counting silently.
TEST(VkRendererScene, RayTracedTextureLimit) {
    QZ_VK_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    for (uint32_t id = 1; id <= 4097; ++id) s.textures.push_back(rgbaTexture(id));
    bool const rtOnDevice = TestAccess::dev_(r).rtAvailable();

    TestAccess::dev_(r).rtStatus.supported = false;
    std::vector<std::string> warnings = r.uploadScene(s);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(TestAccess::textureById_(r).at(4095).rtIndex, 4095u);
    EXPECT_EQ(TestAccess::textureById_(r).at(4097).rtIndex, 4097u);
    TestAccess::dev_(r).rtStatus.supported = rtOnDevice;

    if (!rtOnDevice) GTEST_SKIP() << "no ray tracing on this device for the second half";
    warnings = r.uploadScene(s);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "texture 4096 (scene#texture 4096): beyond the 4096 ray-traced textures: rays see it white",
                  "texture 4097 (scene#texture 4097): beyond the 4096 ray-traced textures: rays see it white"}));
    EXPECT_EQ(TestAccess::textureById_(r).at(4095).rtIndex, 4095u);
    EXPECT_EQ(TestAccess::textureById_(r).at(4096).rtIndex, 0u);
    EXPECT_EQ(TestAccess::textureById_(r).at(4097).rtIndex, 0u);
}

// The same scene twice: every keyed mesh and texture keeps its GPU objects;
// a moved mesh only gets its transform-derived values again.
TEST(VkRendererScene, SameSceneTwiceReusesKeyedMeshesAndTextures) {
    QZ_VK_RENDERER_OR_SKIP(r);
    scene::SceneData s = smallScene();
    s.meshes.push_back(triangleMesh("unkeyed", 0));
    EXPECT_TRUE(r.uploadScene(s).empty());
    ASSERT_EQ(TestAccess::meshes_(r).size(), 3u);
    std::vector<VkBuffer> buffers;
    std::vector<uint64_t> serials;
    for (GpuMesh const& m : TestAccess::meshes_(r)) {
        buffers.push_back(m.vertices.buffer);
        serials.push_back(m.serial);
    }
    VkImage const image1 = TestAccess::textureCache_(r).at(0x61).image;
    uint64_t const meshSerial = TestAccess::meshSerial_(r);
    TestAccess::meshes_(r)[0].skyAnchor = glm::vec3(3.0f);
    TestAccess::meshes_(r)[1].skyAnchor = glm::vec3(3.0f);

    s.meshes[1].transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 10.0f, 0.0f));
    EXPECT_TRUE(r.uploadScene(s).empty());
    ASSERT_EQ(TestAccess::meshes_(r).size(), 3u);
    EXPECT_EQ(TestAccess::meshSerial_(r), meshSerial + 1) << "only the unkeyed mesh is made again";
    EXPECT_EQ(TestAccess::meshes_(r)[0].vertices.buffer, buffers[0]);
    EXPECT_EQ(TestAccess::meshes_(r)[1].vertices.buffer, buffers[1]);
    EXPECT_EQ(TestAccess::meshes_(r)[0].serial, serials[0]);
    EXPECT_EQ(TestAccess::meshes_(r)[1].serial, serials[1]);
    EXPECT_NE(TestAccess::meshes_(r)[2].serial, serials[2]);
    EXPECT_EQ(TestAccess::meshes_(r)[2].cacheKey, 0u);
    EXPECT_EQ(TestAccess::meshes_(r)[0].cacheKey, 0x51u);
    EXPECT_EQ(TestAccess::meshes_(r)[0].skyAnchor, glm::vec3(3.0f)) << "unmoved: kept";
    EXPECT_EQ(TestAccess::meshes_(r)[1].skyAnchor, glm::vec3(0.0f)) << "moved: reset";
    // The second quad spans y 0.5 .. 2.5 before the move.
    EXPECT_FLOAT_EQ(TestAccess::meshes_(r)[1].sphere.y, 11.5f);
    EXPECT_FLOAT_EQ(TestAccess::meshes_(r)[1].bounds[1], 10.5f);
    EXPECT_FLOAT_EQ(TestAccess::sceneBounds_(r)[4], 12.5f);
    EXPECT_EQ(TestAccess::textureCache_(r).size(), 2u);
    EXPECT_EQ(TestAccess::textureCache_(r).at(0x61).image, image1);
    EXPECT_EQ(TestAccess::textureCache_(r).at(0x61).lastUsed, TestAccess::uploadSerial_(r));
    EXPECT_EQ(TestAccess::meshSlots_(r), (std::vector<int64_t>{0, 1, 2}));
}

// A keyed mesh whose vertex count changed is made fresh; the old record is
// buried (no retained source holds it). Measured against the burials of an
// upload that changes nothing.
TEST(VkRendererScene, KeyedMeshWithChangedVertexCountIsUploadedFresh) {
    QZ_VK_RENDERER_OR_SKIP(r);
    scene::SceneData s = smallScene();
    r.uploadScene(s);
    size_t before = TestAccess::buried_(r).size();
    r.uploadScene(s);
    size_t const unchanged = TestAccess::buried_(r).size() - before;
    VkBuffer const old = TestAccess::meshes_(r)[0].vertices.buffer;
    std::weak_ptr<Generation> oldGeneration = TestAccess::meshes_(r)[0].generation;

    s.meshes[0].vertices.push_back(s.meshes[0].vertices[0]);
    before = TestAccess::buried_(r).size();
    r.uploadScene(s);
    EXPECT_EQ(TestAccess::buried_(r).size() - before, unchanged + 1) << "one mesh burial more";
    ASSERT_EQ(TestAccess::meshes_(r).size(), 2u);
    EXPECT_NE(TestAccess::meshes_(r)[0].vertices.buffer, old);
    EXPECT_EQ(TestAccess::meshes_(r)[0].vertexCount, 5u);
    EXPECT_EQ(TestAccess::meshes_(r)[0].cacheKey, 0x51u);
    EXPECT_TRUE(TestAccess::meshCache_(r).empty());
    EXPECT_EQ(TestAccess::meshes_(r)[0].generation, TestAccess::generation_(r));
    EXPECT_FALSE(oldGeneration.expired()) << "the reused second mesh and textures live in it";
}

// What the new scene drops survives only when a retained source holds it:
// keyed textures stay cached, keyed meshes go back into meshCache_; the
// rest is buried.
TEST(VkRendererScene, RetainedSourceKeepsWhatTheSceneDrops) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.uploadScene(smallScene());
    VkBuffer const kept = TestAccess::meshes_(r)[0].vertices.buffer;
    TestAccess::sources_(r)[0x700] = SourceEntry{};  // finished: no owner left to stage
    TestAccess::meshes_(r)[0].sourceKey = 0x700;
    TestAccess::textureCache_(r).at(0x61).sourceKey = 0x700;
    size_t const before = TestAccess::buried_(r).size();

    EXPECT_TRUE(r.uploadScene(scene::SceneData{}).empty());
    EXPECT_TRUE(TestAccess::meshes_(r).empty());
    EXPECT_TRUE(TestAccess::meshSlots_(r).empty());
    ASSERT_EQ(TestAccess::meshCache_(r).size(), 1u);
    EXPECT_EQ(TestAccess::meshCache_(r).at(0x51).vertices.buffer, kept);
    ASSERT_EQ(TestAccess::textureCache_(r).size(), 1u);
    EXPECT_TRUE(TestAccess::textureCache_(r).contains(0x61));
    EXPECT_TRUE(TestAccess::textureById_(r).empty());
    EXPECT_GE(TestAccess::buried_(r).size() - before, 3u) << "scene closure, texture 0x62, mesh 0x52";

    // The source's mesh is found again by a later scene.
    EXPECT_TRUE(r.uploadScene(smallScene()).empty());
    EXPECT_EQ(TestAccess::meshes_(r)[0].vertices.buffer, kept);
    EXPECT_TRUE(TestAccess::meshCache_(r).empty());
    TestAccess::sources_(r).clear();
}

// Two scene meshes with one key: the first keeps the key (and is reused),
// the second is uploaded fresh every time with no key.
TEST(VkRendererScene, TwoMeshesWithOneKey) {
    QZ_VK_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.meshes = {triangleMesh("a", 0x99), triangleMesh("b", 0x99)};
    EXPECT_TRUE(r.uploadScene(s).empty());
    ASSERT_EQ(TestAccess::meshes_(r).size(), 2u);
    EXPECT_EQ(TestAccess::meshes_(r)[0].cacheKey, 0x99u);
    EXPECT_EQ(TestAccess::meshes_(r)[1].cacheKey, 0u);
    VkBuffer const first = TestAccess::meshes_(r)[0].vertices.buffer;
    VkBuffer const second = TestAccess::meshes_(r)[1].vertices.buffer;
    r.uploadScene(s);
    EXPECT_EQ(TestAccess::meshes_(r)[0].vertices.buffer, first);
    EXPECT_NE(TestAccess::meshes_(r)[1].vertices.buffer, second);
    EXPECT_EQ(TestAccess::meshes_(r)[1].cacheKey, 0u);
}

TEST(VkRendererScene, IndexOutOfRangeSkipsOnlyThatMesh) {
    QZ_VK_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.meshes = {triangleMesh("bad", 0x1), triangleMesh("good watersurface", 0x2)};
    s.meshes[0].indices = {0, 1, 3};
    s.meshes[1].skinWeights.resize(3);
    std::vector<std::string> const warnings = r.uploadScene(s);
    EXPECT_EQ(warnings, std::vector<std::string>{"mesh (bad): index out of range, skipped"});
    EXPECT_EQ(TestAccess::meshSlots_(r), (std::vector<int64_t>{-1, 0}));
    ASSERT_EQ(TestAccess::meshes_(r).size(), 1u);
    GpuMesh const& m = TestAccess::meshes_(r)[0];
    EXPECT_TRUE(m.waterSurface);
    EXPECT_TRUE(m.skinned);
    EXPECT_EQ(m.indexCount, 3u);
    EXPECT_EQ(m.lightGroupMask, 0xFFFFFFFFu);
    EXPECT_NE(m.indices.buffer, VK_NULL_HANDLE);
    EXPECT_FALSE(TestAccess::pending_(r).empty()) << "the bytes wait for the next frame";
}

}  // namespace
}  // namespace qz::render::vk::test
