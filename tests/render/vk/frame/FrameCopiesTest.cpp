// Rules of the copies a Vulkan frame records before its passes, checked
// without a device: the barrier sets around the queued uploads, the split
// of buffer updates into vkCmdUpdateBuffer pieces and the growth of the
// per-frame vertex staging.
#include "render/vk/frame/FrameCopies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qz::render::vk {
namespace {

VkImage fakeImage(uintptr_t n) { return reinterpret_cast<VkImage>(n); }

PendingUpload uploadOf(std::vector<VkImage> const& images) {
    PendingUpload p;
    for (VkImage i : images) p.images.push_back({i, {}});
    return p;
}

TEST(UpdatePieces, InstanceTablesSplitAtSixtyFourKiB) {
    struct Case {
        size_t instances;
        std::vector<UpdatePiece> pieces;
    };
    for (Case const& c : {Case{0, {}}, Case{1, {{0, 64}}}, Case{1024, {{0, 65536}}},
                          Case{1025, {{0, 65536}, {65536, 64}}},
                          Case{2049, {{0, 65536}, {65536, 65536}, {131072, 64}}}}) {
        std::vector<UpdatePiece> const got = updatePieces(VkDeviceSize(c.instances) * 64);
        ASSERT_EQ(got.size(), c.pieces.size()) << c.instances;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].offset, c.pieces[i].offset) << c.instances;
            EXPECT_EQ(got[i].size, c.pieces[i].size) << c.instances;
        }
    }
}

TEST(PendingBarriers, AnImageInTwoUploadsGetsOneBarrierEachSide) {
    std::vector<PendingUpload> pending;
    pending.push_back(uploadOf({fakeImage(1), fakeImage(2)}));
    pending.push_back(uploadOf({fakeImage(2), fakeImage(3), fakeImage(1)}));

    std::vector<VkImage> const images = pendingImages(pending);
    EXPECT_EQ(images, (std::vector<VkImage>{fakeImage(1), fakeImage(2), fakeImage(3)}));

    CopyBarrier const before = barrierBeforeCopies(images);
    CopyBarrier const after = barrierAfterCopies(images, false);
    ASSERT_EQ(before.images.size(), 3u);
    ASSERT_EQ(after.images.size(), 3u);
    for (size_t i = 0; i < images.size(); ++i) {
        VkImageMemoryBarrier2 const& b = before.images[i];
        EXPECT_EQ(b.image, images[i]);
        EXPECT_EQ(b.oldLayout, VK_IMAGE_LAYOUT_UNDEFINED);
        EXPECT_EQ(b.newLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        EXPECT_EQ(b.dstStageMask, VK_PIPELINE_STAGE_2_COPY_BIT);
        EXPECT_EQ(b.subresourceRange.levelCount, VK_REMAINING_MIP_LEVELS);
        EXPECT_EQ(b.subresourceRange.layerCount, VK_REMAINING_ARRAY_LAYERS);
        VkImageMemoryBarrier2 const& a = after.images[i];
        EXPECT_EQ(a.image, images[i]);
        EXPECT_EQ(a.oldLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        EXPECT_EQ(a.newLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        EXPECT_EQ(a.dstAccessMask, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
        EXPECT_EQ(a.dstStageMask, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT);
    }
    EXPECT_EQ(before.memory.srcStageMask, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT);
    EXPECT_EQ(before.memory.dstAccessMask, VK_ACCESS_2_TRANSFER_WRITE_BIT);
}

TEST(PendingBarriers, AccelerationStructureBuildsSeeTheCopiesOnlyWithRayTracing) {
    CopyBarrier const plain = barrierAfterCopies({}, false);
    CopyBarrier const rt = barrierAfterCopies({}, true);
    EXPECT_TRUE(plain.images.empty());
    EXPECT_EQ(plain.memory.dstStageMask & VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR, 0u);
    EXPECT_NE(rt.memory.dstStageMask & VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR, 0u);
    VkPipelineStageFlags2 const common = VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT |
                                         VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                                         VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_COPY_BIT;
    EXPECT_EQ(plain.memory.dstStageMask, common);
    EXPECT_EQ(plain.memory.dstAccessMask, VK_ACCESS_2_INDEX_READ_BIT | VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT |
                                              VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_TRANSFER_READ_BIT);
}

constexpr uint64_t kMiB = 1024ull * 1024;

TEST(VertexStagingCapacity, SmallestPowerOfTwoOfAtLeastFourMiB) {
    struct Case {
        uint64_t needed;
        uint64_t capacity;
    };
    for (Case c : {Case{0, 4 * kMiB}, Case{72, 4 * kMiB}, Case{4 * kMiB, 4 * kMiB}, Case{4 * kMiB + 1, 8 * kMiB},
                   Case{9 * kMiB, 16 * kMiB}, Case{64 * kMiB, 64 * kMiB}})
        EXPECT_EQ(vertexStagingCapacity(c.needed), c.capacity) << c.needed;
}

}  // namespace
}  // namespace qz::render::vk
