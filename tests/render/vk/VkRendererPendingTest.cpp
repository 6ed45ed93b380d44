// Pending uploads and per-frame copies on the renderer (lavapipe): staging,
// recording, the instance table and the vertex-update copies.
#include "render/vk/VkRendererTestKit.h"

#include "render/vk/frame/FrameCopies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace qz::render::vk {
namespace {

class VkPending : public test::VkRendererFixture {
protected:
    void TearDown() override {
        VkRenderer& r = renderer();
        if (TestAccess::dev_(r).device != VK_NULL_HANDLE) {
            vkDeviceWaitIdle(TestAccess::dev_(r).device);
            for (VkBuffer b : buffers_) vkDestroyBuffer(TestAccess::dev_(r).device, b, nullptr);
            for (GpuImage& i : images_) destroyImage(TestAccess::dev_(r).device, i);
        }
        VkRendererFixture::TearDown();
    }

    /// A device-local buffer of the renderer's long-lived pool, destroyed
    /// by TearDown.
    VkBuffer deviceBuffer(VkDeviceSize bytes) {
        GpuBuffer b = createBuffer(TestAccess::memory_(renderer()), bytes,
                                   VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                   VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        buffers_.push_back(b.buffer);
        return b.buffer;
    }

    VkImage sampledImage() {
        GpuImage img;
        createImage(img, TestAccess::memory_(renderer()), VK_FORMAT_R8G8B8A8_UNORM, 4, 4, 1,
                    VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, VK_IMAGE_ASPECT_COLOR_BIT,
                    VK_SAMPLE_COUNT_1_BIT, 1);
        images_.push_back(img);
        return img.image;
    }

    std::vector<uint8_t> read(VkBuffer buffer, VkDeviceSize bytes) {
        return test::readBuffer(renderer(), buffer, bytes);
    }

    std::vector<VkBuffer> buffers_;
    std::vector<GpuImage> images_;
};

TEST_F(VkPending, BatchWithoutBytesQueuesNothing) {
    VkRenderer& r = renderer();
    UploadBatch batch;
    TestAccess::stageBatch(r, batch);
    EXPECT_TRUE(TestAccess::pending_(r).empty());

    batch.buffers.push_back({deviceBuffer(16), nullptr, 0, 0});
    batch.images.push_back({sampledImage(), {}, 1});
    TestAccess::stageBatch(r, batch);
    EXPECT_TRUE(TestAccess::pending_(r).empty());
    submitOnce(TestAccess::oneShot(r),
               [&](VkCommandBuffer cmd) { TestAccess::recordPending(r, cmd); }); // nothing to record
    EXPECT_TRUE(TestAccess::buried_(r).empty());
}

TEST_F(VkPending, StagedBatchesReachTheirBuffersAndImagesInOneFrame) {
    VkRenderer& r = renderer();
    std::vector<uint8_t> first(100), second(40);
    std::iota(first.begin(), first.end(), uint8_t(1));
    std::iota(second.begin(), second.end(), uint8_t(200));
    std::vector<uint8_t> const texels(4 * 4 * 4, 0xAB);
    VkBuffer const a = deviceBuffer(first.size());
    VkBuffer const b = deviceBuffer(second.size());
    VkImage const image = sampledImage();

    UploadBatch one;
    one.buffers.push_back({a, first.data(), first.size(), 0});
    one.images.push_back({image, {{texels.data(), texels.size(), 4, 4}}, 1});
    TestAccess::stageBatch(r, one);
    UploadBatch two;
    two.buffers.push_back({b, second.data(), second.size(), 0});
    two.images.push_back({image, {{texels.data(), texels.size(), 4, 4}}, 1});
    TestAccess::stageBatch(r, two);

    ASSERT_EQ(TestAccess::pending_(r).size(), 2u);
    PendingUpload const& p = TestAccess::pending_(r)[0];
    ASSERT_EQ(p.buffers.size(), 1u);
    EXPECT_EQ(p.buffers[0].region.srcOffset, 0u);
    EXPECT_EQ(p.buffers[0].region.size, 100u);
    ASSERT_EQ(p.images.size(), 1u);
    ASSERT_EQ(p.images[0].regions.size(), 1u);
    EXPECT_EQ(p.images[0].regions[0].bufferOffset, 112u) << "each block starts at a multiple of 16";
    EXPECT_EQ(std::memcmp(p.staging.mapped, first.data(), first.size()), 0);
    EXPECT_NE(p.generation, nullptr);
    EXPECT_EQ(p.generation->pool, VkDescriptorPool(VK_NULL_HANDLE)) << "staging generations have no sets";
    EXPECT_EQ(pendingImages(TestAccess::pending_(r)).size(), 1u) << "one barrier pair for the image of both batches";

    // The source bytes are no longer needed once staged.
    std::fill(first.begin(), first.end(), uint8_t(0));
    std::vector<uint8_t> const expectFirst = [] {
        std::vector<uint8_t> v(100);
        std::iota(v.begin(), v.end(), uint8_t(1));
        return v;
    }();

    size_t const buried = TestAccess::buried_(r).size();
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::recordPending(r, cmd); });
    EXPECT_TRUE(TestAccess::pending_(r).empty());
    EXPECT_EQ(TestAccess::buried_(r).size(), buried + 2) << "each staging buffer is buried with its generation";
    EXPECT_EQ(read(a, 100), expectFirst);
    EXPECT_EQ(read(b, 40), second);
}

TEST_F(VkPending, InstanceTableIsWrittenInPiecesOfSixtyFourKiB) {
    VkRenderer& r = renderer();
    for (size_t count : {size_t(1024), size_t(1025)}) {
        SCOPED_TRACE(count);
        GpuMesh mesh;
        mesh.blas.resize(count);
        for (size_t i = 0; i < count; ++i) {
            mesh.blas[i].instance.instanceCustomIndex = uint32_t(i);
            mesh.blas[i].instance.mask = 0xFF;
            mesh.blas[i].instance.accelerationStructureReference = 0x1000 + i;
        }
        TestAccess::meshes_(r).clear();
        TestAccess::meshes_(r).push_back(std::move(mesh));
        VkDeviceSize const bytes = VkDeviceSize(count) * 64;
        TestAccess::instanceBuffer_(r).buffer = deviceBuffer(bytes);
        TestAccess::instanceCapacity_(r) = bytes;
        TestAccess::tlasPending_(r) = TestAccess::tlasInstancesChanged_(r) = false;

        submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::writeInstances(r, cmd); });
        EXPECT_EQ(TestAccess::tlasInstanceCount_(r), count);
        EXPECT_EQ(TestAccess::dev_(r).rtStatus.instanceCount, count);
        EXPECT_TRUE(TestAccess::tlasPending_(r));
        EXPECT_TRUE(TestAccess::tlasInstancesChanged_(r));
        std::vector<uint8_t> const gpu = read(TestAccess::instanceBuffer_(r).buffer, bytes);
        std::vector<VkAccelerationStructureInstanceKHR> got(count);
        std::memcpy(got.data(), gpu.data(), bytes);
        EXPECT_EQ(got.front().instanceCustomIndex, 0u);
        EXPECT_EQ(got.back().instanceCustomIndex, count - 1) << "the last piece lands at its offset";
        EXPECT_EQ(got.back().accelerationStructureReference, 0x1000 + count - 1);
    }
    TestAccess::meshes_(r).clear();
    TestAccess::instanceBuffer_(r) = {};
    TestAccess::instanceCapacity_(r) = 0;
}

TEST_F(VkPending, HiddenMeshesAndMeshesInStaticGroupsInTheInstanceTable) {
    VkRenderer& r = renderer();
    GpuMesh shown, hidden, merged;
    shown.blas.resize(1);
    shown.blas[0].instance.mask = 1;
    hidden.blas.resize(1);
    hidden.blas[0].instance.mask = 4;
    hidden.hiddenByDistance = true;
    merged.blas.resize(1);
    merged.inStaticGroup = true;
    TestAccess::meshes_(r).push_back(std::move(shown));
    TestAccess::meshes_(r).push_back(std::move(hidden));
    TestAccess::meshes_(r).push_back(std::move(merged));
    TestAccess::instanceBuffer_(r).buffer = deviceBuffer(256);
    TestAccess::instanceCapacity_(r) = 256;
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::writeInstances(r, cmd); });
    ASSERT_EQ(TestAccess::tlasInstanceCount_(r), 2u);
    std::vector<uint8_t> const gpu = read(TestAccess::instanceBuffer_(r).buffer, 128);
    std::vector<VkAccelerationStructureInstanceKHR> got(2);
    std::memcpy(got.data(), gpu.data(), 128);
    EXPECT_EQ(got[0].mask, 1u);
    EXPECT_EQ(got[1].mask, 0u) << "hidden by distance";
    TestAccess::meshes_(r).clear();
    TestAccess::instanceBuffer_(r) = {};
    TestAccess::instanceCapacity_(r) = 0;
}

TEST_F(VkPending, WithoutAnInstanceBufferNothingIsWritten) {
    VkRenderer& r = renderer();
    GpuMesh mesh;
    mesh.blas.resize(3);
    TestAccess::meshes_(r).push_back(std::move(mesh));
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::writeInstances(r, cmd); });
    EXPECT_FALSE(TestAccess::tlasPending_(r));
    EXPECT_EQ(TestAccess::tlasInstanceCount_(r), 0u);
    TestAccess::meshes_(r).clear();
}

TEST_F(VkPending, VertexUpdateWithRayTracingRebuildsTheGroupItLeft) {
    VkRenderer& r = renderer();
    if (!TestAccess::dev_(r).rtStatus.supported)
        GTEST_SKIP() << "no ray tracing: " << TestAccess::dev_(r).rtStatus.reason;
    test::uploadSmallScene(r);
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        TestAccess::recordPending(r, cmd);
        TestAccess::buildRayTracing(r, cmd);
    });
    ASSERT_NE(TestAccess::tlas_(r), VK_NULL_HANDLE);
    GpuMesh& m = TestAccess::meshes_(r).at(size_t(TestAccess::meshSlots_(r).at(0)));
    ASSERT_TRUE(m.inStaticGroup) << "the kit's rigid quads are merged";
    ASSERT_FALSE(m.groupSlots.empty());
    ASSERT_FALSE(m.blas.empty());
    uint32_t const group = m.groupSlots[0].first;
    uint32_t const instancesBefore = TestAccess::tlasInstanceCount_(r);
    RtStatus const before = TestAccess::dev_(r).rtStatus;

    std::vector<scene::Vertex> v = test::smallScene().meshes.at(0).vertices;
    for (scene::Vertex& x : v) x.position.y += 0.25f;
    ASSERT_TRUE(r.updateVertices(0, v.data(), v.size()));
    EXPECT_FALSE(m.inStaticGroup);
    TestAccess::tlasPending_(r) = false;
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::recordVertexUpdates(r, cmd); });

    EXPECT_TRUE(TestAccess::leftStatic_(r).empty());
    EXPECT_TRUE(TestAccess::rtGroups_(r).at(group).changed) << "buried by the next upload";
    for (auto const& [g, slot] : m.groupSlots)
        EXPECT_EQ(TestAccess::rtGroups_(r).at(g).blas.ranges.at(slot).primitiveCount, 0u);
    for (BlasRecord const& b : m.blas) EXPECT_TRUE(b.built);
    // The mesh's own structures were never built (it was merged): built now,
    // and the group rebuilt without it.
    EXPECT_EQ(TestAccess::dev_(r).rtStatus.blasRefits, before.blasRefits);
    EXPECT_GE(TestAccess::dev_(r).rtStatus.blasRebuilds, before.blasRebuilds + m.blas.size() + 1);
    EXPECT_EQ(TestAccess::tlasInstanceCount_(r), instancesBefore + m.blas.size())
        << "the mesh's own instances join the table";
    EXPECT_TRUE(TestAccess::tlasPending_(r));
    EXPECT_TRUE(TestAccess::tlasInstancesChanged_(r));

    // A second update of the same mesh in a later frame is a refit.
    TestAccess::presentCount_(r) += 1;
    ASSERT_TRUE(r.updateVertices(0, v.data(), v.size()));
    RtStatus const second = TestAccess::dev_(r).rtStatus;
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::recordVertexUpdates(r, cmd); });
    bool const updatable = m.blas[0].updatable;
    if (updatable)
        EXPECT_EQ(TestAccess::dev_(r).rtStatus.blasRefits, second.blasRefits + m.blas.size());
    else
        EXPECT_EQ(TestAccess::dev_(r).rtStatus.blasRebuilds, second.blasRebuilds + m.blas.size());
    EXPECT_EQ(TestAccess::tlasInstanceCount_(r), instancesBefore + m.blas.size());
}

TEST_F(VkPending, InstanceTableThatOutgrowsItsBufferGetsALargerOne) {
    VkRenderer& r = renderer();
    if (!TestAccess::dev_(r).rtStatus.supported)
        GTEST_SKIP() << "no ray tracing: " << TestAccess::dev_(r).rtStatus.reason;
    test::uploadSmallScene(r);
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        TestAccess::recordPending(r, cmd);
        TestAccess::buildRayTracing(r, cmd);
    });
    ASSERT_NE(TestAccess::tlas_(r), VK_NULL_HANDLE);
    // Every mesh leaves its group: the table lists the groups and every
    // mesh's own instances.
    size_t own = 0;
    for (GpuMesh& m : TestAccess::meshes_(r)) {
        m.inStaticGroup = false;
        own += m.blas.size();
    }
    size_t const expected = TestAccess::rtGroups_(r).size() + own;
    TestAccess::instanceCapacity_(r) = 64;  // as if the buffer held one instance
    VkBuffer const old = TestAccess::instanceBuffer_(r).buffer;
    size_t const buried = TestAccess::buried_(r).size();
    TestAccess::tlasFullBuild_(r) = false;

    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) { TestAccess::writeInstances(r, cmd); });
    EXPECT_EQ(TestAccess::tlasInstanceCount_(r), expected);
    EXPECT_NE(TestAccess::instanceBuffer_(r).buffer, old);
    EXPECT_EQ(TestAccess::instanceCapacity_(r), expected * 64);
    EXPECT_EQ(TestAccess::buried_(r).size(), buried + 1) << "the old table may still be read by a frame in flight";
    EXPECT_TRUE(TestAccess::tlasFullBuild_(r)) << "the top level reads its instances from a new address";
}

}  // namespace
}  // namespace qz::render::vk
