// The ray-tracing build on lavapipe's ray queries: structures per mesh and
// merged group, the top level, the records, reuse of unchanged groups, and
// the per-frame level-of-detail masking with the top-level update.
#include "render/vk/VkRendererTestKit.h"

#include "render/vk/resources/Upload.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace qz::render::vk {
namespace {

using test::makeTestRenderer;

/// A 2 x 2 quad facing -X at `centre`, one submesh.
scene::Mesh quad(glm::vec3 centre, uint64_t uid, uint8_t blendClass = 0, uint8_t castsShadow = 0,
                 uint8_t shadowOnly = 0) {
    scene::Mesh m;
    const glm::vec3 corners[4] = {{0.0f, -1.0f, -1.0f}, {0.0f, 1.0f, -1.0f}, {0.0f, 1.0f, 1.0f}, {0.0f, -1.0f, 1.0f}};
    for (glm::vec3 const& p : corners) {
        scene::Vertex v;
        v.position = centre + p;
        v.normal = {-1.0f, 0.0f, 0.0f};
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    scene::SubMesh s;
    s.indexCount = 6;
    s.texture = 1;
    s.blendClass = blendClass;
    s.castsShadow = castsShadow;
    s.shadowOnly = shadowOnly;
    m.subMeshes.push_back(s);
    m.name = "rtquad" + std::to_string(uid);
    m.uid = uid;
    return m;
}

scene::Texture texture(uint32_t id) {
    scene::Texture t;
    t.id = id;
    t.format = scene::texture_format::kRgba8;
    t.name = "rt#texture " + std::to_string(id);
    scene::TextureLevel level;
    level.width = 1;
    level.height = 1;
    level.data = {255, 255, 255, 255};
    t.levels.push_back(level);
    return t;
}

void build(VkRenderer& r) {
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::buildRayTracing(r, cmd); });
}

#define QZ_RT_RENDERER_OR_SKIP(NAME)                                                                                   \
    QZ_VK_RENDERER_OR_SKIP(NAME);                                                                                      \
    if (!TestAccess::dev_(NAME).rtAvailable())                                                                         \
    GTEST_SKIP() << "no ray tracing: " << TestAccess::dev_(NAME).rtUnavailable()

TEST(VkRendererRayTracing, BuildsFreeMeshesGroupsAndTheTopLevel) {
    QZ_RT_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.textures.push_back(texture(1));
    s.meshes.push_back(quad({5, 0, 0}, 0x11));                  // static: merged, class 1
    s.meshes.push_back(quad({5, 3, 0}, 0x12, 0, 1));            // static: merged, class 5
    scene::Mesh skinned = quad({5, -3, 0}, 0x13);
    skinned.skinWeights.resize(skinned.vertices.size());
    s.meshes.push_back(skinned);                                // posed: own structure
    s.meshes.push_back(quad({5, 6, 0}, 0x14, 2));               // blended: not traced
    s.meshes.push_back(quad({5, 9, 0}, 0x15, 0, 1, 1));         // shadow-only caster: class 4
    s.meshes.push_back(quad({5, 12, 0}, 0x16, 0, 0, 1));        // shadow-only, no shadow: class 0
    r.uploadScene(s);
    ASSERT_EQ(TestAccess::meshes_(r).size(), 6u);
    build(r);

    std::vector<uint8_t> classes;
    for (GpuMesh const& m : TestAccess::meshes_(r)) classes.push_back(m.rtMasks.empty() ? 255 : m.rtMasks[0]);
    EXPECT_EQ(classes, (std::vector<uint8_t>{1, 5, 1, 0, 4, 0}));
    EXPECT_TRUE(TestAccess::meshes_(r)[0].inStaticGroup);
    EXPECT_TRUE(TestAccess::meshes_(r)[1].inStaticGroup);
    EXPECT_FALSE(TestAccess::meshes_(r)[2].inStaticGroup);
    EXPECT_TRUE(TestAccess::meshes_(r)[2].blas[0].updatable);
    EXPECT_TRUE(TestAccess::meshes_(r)[2].blas[0].built);
    EXPECT_TRUE(TestAccess::meshes_(r)[3].blas.empty());
    EXPECT_FALSE(TestAccess::meshes_(r)[3].inStaticGroup);
    EXPECT_TRUE(TestAccess::meshes_(r)[5].blas.empty());
    // A merged mesh keeps its own (unbuilt) structure for when it leaves.
    EXPECT_EQ(TestAccess::meshes_(r)[0].blas.size(), 1u);
    EXPECT_FALSE(TestAccess::meshes_(r)[0].blas[0].built);

    // One common group (no band, no retained source) per class 1, 4, 5.
    ASSERT_EQ(TestAccess::rtGroups_(r).size(), 3u);
    EXPECT_EQ(TestAccess::rtGroups_(r)[0].blas.mask, 1u);
    EXPECT_EQ(TestAccess::rtGroups_(r)[1].blas.mask, 4u);
    EXPECT_EQ(TestAccess::rtGroups_(r)[2].blas.mask, 5u);
    EXPECT_EQ(TestAccess::meshes_(r)[0].groupSlots, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
    EXPECT_EQ(TestAccess::meshes_(r)[4].groupSlots, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
    EXPECT_EQ(TestAccess::meshes_(r)[1].groupSlots, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 0}}));
    // The group geometry reads its member's transform from the group buffer.
    ASSERT_EQ(TestAccess::rtGroups_(r)[0].blas.records.size(), 1u);
    EXPECT_NE(TestAccess::rtGroups_(r)[0].blas.records[0].transform, 0u);

    RtStatus const& st = TestAccess::dev_(r).rtStatus;
    EXPECT_EQ(st.blasCount, 3u + 4u);        // groups + every mesh record
    EXPECT_EQ(st.geometryCount, 4u + 3u);    // mesh records, then group records
    EXPECT_EQ(st.instanceCount, 3u + 1u);    // groups, then the posed mesh
    EXPECT_EQ(TestAccess::tlasInstanceCount_(r), 4u);
    EXPECT_EQ(st.blasBuilds, 3u + 1u);
    EXPECT_EQ(st.tlasBuilds, 1u);
    EXPECT_NE(TestAccess::tlas_(r), VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::rtSet_(r), VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::geomBuffer_(r).buffer, VK_NULL_HANDLE);
    EXPECT_FALSE(TestAccess::tlasPending_(r));
    // Group instances point past the mesh records; the free mesh at its own.
    EXPECT_EQ(TestAccess::rtGroups_(r)[0].blas.instance.instanceCustomIndex, 4u);
    EXPECT_EQ(TestAccess::meshes_(r)[2].blas[0].instance.instanceCustomIndex, 2u);
}

TEST(VkRendererRayTracing, TwoLevelsOfDetailAtOnePlaceBecomeTwoGroups) {
    QZ_RT_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    for (int i = 0; i < 2; ++i) {
        scene::Mesh m = quad({20, 0, 0}, 0x21 + i);
        m.lodNear = i == 0 ? 0.0f : 50.0f;
        m.lodFar = i == 0 ? 50.0f : 500.0f;
        m.lodCentre = {20.0f, 0.0f, 0.0f};
        s.meshes.push_back(m);
    }
    scene::Mesh single = quad({-20, 0, 0}, 0x23);  // a single band at its place
    single.lodFar = 70.0f;
    single.lodCentre = {-20.0f, 0.0f, 0.0f};
    s.meshes.push_back(single);
    s.meshes.push_back(quad({0, 20, 0}, 0x24));    // no band
    r.uploadScene(s);
    build(r);

    ASSERT_EQ(TestAccess::rtGroups_(r).size(), 3u);
    // Keys in (min, max) order: (0, 50) < the common (0, FLT_MAX) < (50, 500).
    EXPECT_EQ(TestAccess::rtGroups_(r)[0].range, (std::array<float, 2>{0.0f, 50.0f}));
    EXPECT_EQ(TestAccess::rtGroups_(r)[1].range, (std::array<float, 2>{0.0f, FLT_MAX}));
    EXPECT_EQ(TestAccess::rtGroups_(r)[1].memberVersions.size(), 2u);
    EXPECT_EQ(TestAccess::rtGroups_(r)[2].range, (std::array<float, 2>{50.0f, 500.0f}));
    EXPECT_EQ(TestAccess::meshes_(r)[2].groupSlots, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
    EXPECT_EQ(TestAccess::meshes_(r)[3].groupSlots, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}}));
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.instanceCount, 3u);

    // Frame visibility: from far away only the far variant stays traced.
    FrameContext fc;
    fc.rtActive = true;
    fc.eye = {20.0f + 100.0f, 0.0f, 0.0f};
    const uint32_t updates = TestAccess::dev_(r).rtStatus.tlasUpdates;
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        TestAccess::updateRtVisibility(r, fc);
        EXPECT_TRUE(TestAccess::tlasPending_(r));
        TestAccess::recordTlasBuild(r, fc);
    });
    EXPECT_TRUE(TestAccess::rtGroups_(r)[0].maskedByDistance);
    EXPECT_FALSE(TestAccess::rtGroups_(r)[1].maskedByDistance);
    EXPECT_FALSE(TestAccess::rtGroups_(r)[2].maskedByDistance);
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.lodMaskedInstances, 1u);
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.tlasUpdates, updates + 1);
    EXPECT_FALSE(TestAccess::tlasPending_(r));

    // Nothing changed: no rewrite, no update.
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        TestAccess::updateRtVisibility(r, fc);
        EXPECT_FALSE(TestAccess::tlasPending_(r));
    });
}

TEST(VkRendererRayTracing, SceneWithoutTracedGeometryStillGetsAnEmptyTopLevel) {
    QZ_RT_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.meshes.push_back(quad({5, 0, 0}, 0x31, 2));  // blended only
    r.uploadScene(s);
    build(r);
    EXPECT_TRUE(TestAccess::rtGroups_(r).empty());
    EXPECT_TRUE(TestAccess::meshes_(r)[0].blas.empty());
    EXPECT_NE(TestAccess::tlas_(r), VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::tlasInstanceCount_(r), 0u);
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.instanceCount, 0u);
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.geometryCount, 0u);
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.blasCount, 0u);
    // The instance and record buffers exist with their minimum sizes.
    VkMemoryRequirements req{};
    vkGetBufferMemoryRequirements(TestAccess::dev_(r).device, TestAccess::instanceBuffer_(r).buffer, &req);
    EXPECT_GE(req.size, 64u);
    vkGetBufferMemoryRequirements(TestAccess::dev_(r).device, TestAccess::geomBuffer_(r).buffer, &req);
    EXPECT_GE(req.size, 40u);
    EXPECT_NE(TestAccess::rtSet_(r), VK_NULL_HANDLE);
}

TEST(VkRendererRayTracing, UnchangedGroupsAreReusedByTheNextBuild) {
    QZ_RT_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.textures.push_back(texture(1));
    s.meshes.push_back(quad({5, 0, 0}, 0x41));
    s.meshes.push_back(quad({5, 3, 0}, 0x42));
    r.uploadScene(s);
    build(r);
    ASSERT_EQ(TestAccess::rtGroups_(r).size(), 1u);
    Generation const* first = TestAccess::rtGroups_(r)[0].generation.get();
    const uint64_t version = TestAccess::meshes_(r)[0].rtVersion;
    const uint32_t builds = TestAccess::dev_(r).rtStatus.blasBuilds;

    // The same scene again: the keyed meshes and their structures are kept,
    // the top level goes with the old scene state.
    r.uploadScene(s);
    ASSERT_EQ(TestAccess::tlas_(r), VK_NULL_HANDLE);
    build(r);
    ASSERT_EQ(TestAccess::rtGroups_(r).size(), 1u);
    EXPECT_EQ(TestAccess::rtGroups_(r)[0].generation.get(), first);
    EXPECT_EQ(TestAccess::meshes_(r)[0].rtVersion, version);
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.blasBuilds, builds);  // nothing to build
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.tlasBuilds, 2u);
}

/// The geometry records of the last build, read back from the GPU.
std::vector<GeometryRecord> readRecords(VkRenderer& r) {
    const uint32_t n = TestAccess::dev_(r).rtStatus.geometryCount;
    std::vector<GeometryRecord> out(n);
    if (n == 0) return out;
    GpuAllocator pool;
    pool.device = TestAccess::dev_(r).device;
    pool.properties = TestAccess::dev_(r).memoryProperties;
    pool.blockSize = 0;
    GpuBuffer host = createBuffer(pool, n * sizeof(GeometryRecord), VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        const VkBufferCopy region{0, 0, n * sizeof(GeometryRecord)};
        vkCmdCopyBuffer(cmd, TestAccess::geomBuffer_(r).buffer, host.buffer, 1, &region);
    });
    std::memcpy(out.data(), host.mapped, n * sizeof(GeometryRecord));
    vkDestroyBuffer(pool.device, host.buffer, nullptr);
    pool.releaseAll();
    return out;
}

TEST(VkRendererRayTracing, RecordsCarryTextureSlotsAndGroupTransforms) {
    QZ_RT_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.textures.push_back(texture(1));
    s.textures.push_back(texture(2));
    scene::Mesh a = quad({5, 0, 0}, 0x51);
    a.subMeshes[0].texture = 2;
    scene::Mesh b = quad({5, 3, 0}, 0x52);
    b.subMeshes[0].texture = 77;  // not in the scene: rays see white
    b.skinWeights.resize(b.vertices.size());
    s.meshes.push_back(a);
    s.meshes.push_back(b);
    r.uploadScene(s);
    build(r);
    const std::vector<GeometryRecord> records = readRecords(r);
    // Mesh a's own record, mesh b's, then the group over mesh a.
    ASSERT_EQ(records.size(), 3u);
    const uint32_t slot2 = TestAccess::textureById_(r).at(2).rtIndex;
    EXPECT_NE(slot2, 0u);
    EXPECT_EQ(records[0].texture, slot2);
    EXPECT_EQ(records[0].transform, 0u);
    EXPECT_EQ(records[1].texture, 0u);
    EXPECT_EQ(records[2].texture, slot2);
    EXPECT_EQ(records[2].transform,
              bufferAddress(TestAccess::dev_(r).device, TestAccess::rtGroups_(r).at(0).data.buffer));
    EXPECT_EQ(records[2].vertices,
              bufferAddress(TestAccess::dev_(r).device, TestAccess::meshes_(r)[0].vertices.buffer));
}

TEST(VkRendererRayTracing, ChangedClassesRebuildTheMeshAndItsGroup) {
    QZ_RT_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.meshes.push_back(quad({5, 0, 0}, 0x61));
    s.meshes.push_back(quad({5, 3, 0}, 0x62));
    r.uploadScene(s);
    build(r);
    ASSERT_EQ(TestAccess::rtGroups_(r).size(), 1u);
    const uint64_t version = TestAccess::meshes_(r)[0].rtVersion;
    const size_t buried = TestAccess::buried_(r).size();

    r.uploadScene(s);
    TestAccess::meshes_(r)[0].waterSurface = true;  // now a water mesh: class 2
    build(r);
    EXPECT_GT(TestAccess::meshes_(r)[0].rtVersion, version);
    ASSERT_EQ(TestAccess::meshes_(r)[0].blas.size(), 1u);
    EXPECT_EQ(TestAccess::meshes_(r)[0].blas[0].mask, 2u);
    EXPECT_EQ(TestAccess::meshes_(r)[0].rtMasks, (std::vector<uint8_t>{2}));
    // The old group (both meshes, class 1) is replaced by one per class.
    ASSERT_EQ(TestAccess::rtGroups_(r).size(), 2u);
    EXPECT_EQ(TestAccess::rtGroups_(r)[0].blas.mask, 1u);
    EXPECT_EQ(TestAccess::rtGroups_(r)[0].memberVersions.size(), 1u);
    EXPECT_EQ(TestAccess::rtGroups_(r)[1].blas.mask, 2u);
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.waterInstances, 1u);
    EXPECT_GT(TestAccess::buried_(r).size(), buried);  // old structures wait for their frames
}

TEST(VkRendererRayTracing, AMeshLeavingItsGroupFitsTheTopLevel) {
    QZ_RT_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    s.meshes.push_back(quad({5, 0, 0}, 0x71));
    s.meshes.push_back(quad({5, 3, 0}, 0x72));
    r.uploadScene(s);
    build(r);
    ASSERT_EQ(TestAccess::tlasInstanceCount_(r), 1u);  // the group only
    EXPECT_EQ(TestAccess::tlasCapacity_(r), 3u);       // room for both meshes' own instances
    const VkBuffer instances = TestAccess::instanceBuffer_(r).buffer;
    const uint32_t builds = TestAccess::dev_(r).rtStatus.tlasBuilds;

    // What a vertex update does to a merged mesh: it leaves the group and
    // its own structure is built; the table then lists it too.
    TestAccess::meshes_(r)[0].inStaticGroup = false;
    FrameContext fc;
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        BuildQueue queue;
        queueBlasBuild(TestAccess::accel(r), cmd, queue, TestAccess::meshes_(r)[0].blas[0], TestAccess::blasScratch_(r),
                       TestAccess::scratchSize_(r), false);
        flushBuilds(TestAccess::accel(r), cmd, queue);
        TestAccess::writeInstances(r, cmd);
        TestAccess::recordTlasBuild(r, fc);
    });
    EXPECT_EQ(TestAccess::tlasInstanceCount_(r), 2u);
    EXPECT_EQ(TestAccess::instanceBuffer_(r).buffer, instances);  // no regrowth
    // A different instance count cannot be an update.
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.tlasBuilds, builds + 1);
}

TEST(VkRendererRayTracing, FramesWithRayTracingBuildOnceAndMaskByDistance) {
    QZ_RT_RENDERER_OR_SKIP(r);
    scene::SceneData s;
    // Two variants of one object at the origin: near (0..200), far (200..).
    scene::Mesh near = quad({5, 0, 0}, 0x81);
    near.lodFar = 200.0f;
    scene::Mesh far = quad({5, 0, 0}, 0x82);
    far.lodNear = 200.0f;
    s.meshes.push_back(near);
    s.meshes.push_back(far);
    r.uploadScene(s);
    FrameOptions options;
    options.rtMode = 1;
    test::drawAndPresent(r, test::kTestViewport, options);
    test::drawAndPresent(r, test::kTestViewport, options);
    EXPECT_NE(TestAccess::tlas_(r), VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.tlasBuilds, 1u);  // one build per scene state
    // The camera at the origin sees the near variant: the far group is masked.
    ASSERT_EQ(TestAccess::rtGroups_(r).size(), 2u);
    EXPECT_FALSE(TestAccess::rtGroups_(r)[0].maskedByDistance);
    EXPECT_TRUE(TestAccess::rtGroups_(r)[1].maskedByDistance);
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.lodMaskedInstances, 1u);
    // A frame without ray tracing masks nothing: the count is 0 again.
    options.rtMode = 0;
    test::drawAndPresent(r, test::kTestViewport, options);
    EXPECT_EQ(r.rayTracingStatus().lodMaskedInstances, 0u);
}

// The same without a ray-tracing device: whatever the record held, a frame
// that does not trace reports no masked instances.
TEST(VkRendererRayTracing, FramesWithoutRayTracingMaskNothing) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::dev_(r).rtStatus.lodMaskedInstances = 5;
    test::drawAndPresent(r, test::kTestViewport, FrameOptions{});
    EXPECT_EQ(r.rayTracingStatus().lodMaskedInstances, 0u);
}

}  // namespace
}  // namespace qz::render::vk
