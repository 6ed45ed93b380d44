// Barrier builders and recorders, run on the test device.
#include "render/vk/VkTestDevice.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/device/GpuMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace qz::render::vk {
namespace {

TEST(BarrierInfo, IgnoresQueueFamiliesAndCoversEveryLevelAndLayer) {
    const VkImage image = reinterpret_cast<VkImage>(uintptr_t{0x42});
    const VkImageMemoryBarrier2 b = imageBarrierInfo(
        image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
        VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
        VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
        VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
    EXPECT_EQ(b.sType, VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2);
    EXPECT_EQ(b.pNext, nullptr);
    EXPECT_EQ(b.image, image);
    EXPECT_EQ(b.srcQueueFamilyIndex, VK_QUEUE_FAMILY_IGNORED);
    EXPECT_EQ(b.dstQueueFamilyIndex, VK_QUEUE_FAMILY_IGNORED);
    EXPECT_EQ(b.subresourceRange.aspectMask, VK_IMAGE_ASPECT_DEPTH_BIT);
    EXPECT_EQ(b.subresourceRange.baseMipLevel, 0u);
    EXPECT_EQ(b.subresourceRange.levelCount, VK_REMAINING_MIP_LEVELS);
    EXPECT_EQ(b.subresourceRange.baseArrayLayer, 0u);
    EXPECT_EQ(b.subresourceRange.layerCount, VK_REMAINING_ARRAY_LAYERS);
    EXPECT_EQ(b.oldLayout, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(b.newLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(b.srcAccessMask, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
    EXPECT_EQ(b.dstStageMask, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT);

    const VkMemoryBarrier2 m =
        memoryBarrierInfo(VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                          VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                          VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR);
    EXPECT_EQ(m.sType, VK_STRUCTURE_TYPE_MEMORY_BARRIER_2);
    EXPECT_EQ(m.srcStageMask, VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR);
    EXPECT_EQ(m.dstAccessMask, VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR);
}

/// Two 4 x 4 two-layer images are cleared to different colours and copied
/// back to a host buffer, with every transition made by the recorders: the
/// clears must be visible in the read-back.
TEST(BarrierRecorders, TransitionsAroundAClearAndACopyReadBackTheClearedColours) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    GpuAllocator pool;
    pool.device = dev->device;
    pool.properties = dev->memory;
    constexpr uint32_t kSide = 4, kLayers = 2;
    constexpr VkDeviceSize kImageBytes = kSide * kSide * 4 * kLayers;
    std::array<GpuImage, 2> images;
    for (GpuImage& img : images) {
        createImage(img, pool, VK_FORMAT_R8G8B8A8_UNORM, kSide, kSide, 1,
                    VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, VK_IMAGE_ASPECT_COLOR_BIT,
                    VK_SAMPLE_COUNT_1_BIT, kLayers);
    }
    const GpuBuffer readBack =
        createBuffer(pool, 2 * kImageBytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    ASSERT_NE(readBack.mapped, nullptr);
    std::memset(readBack.mapped, 0x77, 2 * kImageBytes);

    const std::array<VkClearColorValue, 2> colours{{{{1.0f, 0.2f, 0.0f, 1.0f}}, {{0.0f, 0.0f, 0.6f, 0.2f}}}};
    const VkResult r = test::runOneShot(*dev, [&](VkCommandBuffer cmd) {
        std::array<VkImageMemoryBarrier2, 2> toDst;
        for (size_t i = 0; i < 2; ++i) {
            toDst[i] = imageBarrierInfo(images[i].image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE,
                                        VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                        VK_ACCESS_2_TRANSFER_WRITE_BIT);
        }
        imageBarriers(cmd, toDst.data(), 2);
        const VkImageSubresourceRange all{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, kLayers};
        for (size_t i = 0; i < 2; ++i)
            vkCmdClearColorImage(cmd, images[i].image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colours[i], 1, &all);
        const VkMemoryBarrier2 clears = memoryBarrierInfo(VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                                          VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
        for (size_t i = 0; i < 2; ++i) {
            const VkImageMemoryBarrier2 toSrc = imageBarrierInfo(
                images[i].image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
            imageBarrier(cmd, toSrc, i == 0 ? &clears : nullptr);
        }
        for (size_t i = 0; i < 2; ++i) {
            VkBufferImageCopy region{};
            region.bufferOffset = i * kImageBytes;
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, kLayers};
            region.imageExtent = {kSide, kSide, 1};
            vkCmdCopyImageToBuffer(cmd, images[i].image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readBack.buffer, 1,
                                   &region);
        }
        const VkMemoryBarrier2 toHost = memoryBarrierInfo(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                                          VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
        memoryBarrier(cmd, &toHost);
        memoryBarrier(cmd, nullptr);  // an empty dependency is still a valid command
    });
    EXPECT_EQ(r, VK_SUCCESS);

    const auto* bytes = static_cast<const uint8_t*>(readBack.mapped);
    const std::array<std::array<uint8_t, 4>, 2> expected{{{255, 51, 0, 255}, {0, 0, 153, 51}}};
    for (size_t i = 0; i < 2; ++i) {
        for (VkDeviceSize t = 0; t < kImageBytes / 4; ++t) {
            const uint8_t* px = bytes + i * kImageBytes + t * 4;
            ASSERT_EQ((std::array<uint8_t, 4>{px[0], px[1], px[2], px[3]}), expected[i])
                << "image " << i << " texel " << t;
        }
    }

    vkDestroyBuffer(dev->device, readBack.buffer, nullptr);
    for (GpuImage& img : images) destroyImage(dev->device, img);
    pool.releaseAll();
}

}  // namespace
}  // namespace qz::render::vk
