// The pieces of the post pass that need no renderer: its push block, the
// overlay vertex copy and the blurred mip chains (extents, and a real blit
// on the test device).
#include "render/vk/frame/PostPass.h"

#include "render/DebugText.h"
#include "render/vk/VkTestDevice.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/device/GpuMemory.h"
#include "render/vk/frame/Swapchain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qz::render::vk {
namespace {

TEST(PostPush, OptionsMapOntoTheShaderBlock) {
    struct Case {
        float fade;
        float expected;
    };
    for (Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}, Case{1.0f, 1.0f},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        FrameOptions o;
        o.screenFade = c.fade;
        EXPECT_EQ(postPush(o, false).fade, c.expected) << c.fade;
    }
    FrameOptions o;
    o.fxaa = true;
    o.hdr = true;
    o.brightness = 1.4f;
    o.tonemap = 1;
    PostPush p = postPush(o, false);
    EXPECT_EQ(p.fxaa, 1);
    EXPECT_EQ(p.hdr, 1);
    EXPECT_EQ(p.brightness, 1.4f);
    EXPECT_EQ(p.tonemap, 1);
    // FSR upscaling has its own anti-aliasing; only tonemap 1 is AgX.
    EXPECT_EQ(postPush(o, true).fxaa, 0);
    o.tonemap = 2;
    EXPECT_EQ(postPush(o, false).tonemap, 0);
}

TEST(OverlayCopy, VerticesBeyondTheBufferAreDropped) {
    std::vector<OverlayVertex> vertices(60000);
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i].x = static_cast<float>(i);
    std::vector<uint8_t> mapped(kOverlayBufferBytes + 20, 0xAB);
    EXPECT_EQ(kMaxOverlayVertices, 49152u);
    EXPECT_EQ(copyOverlayVertices(vertices, mapped.data()), 49152u);
    OverlayVertex last{};
    std::memcpy(&last, mapped.data() + (49152 - 1) * sizeof(OverlayVertex), sizeof last);
    EXPECT_EQ(last.x, 49151.0f);
    EXPECT_EQ(mapped[kOverlayBufferBytes], 0xAB);  // nothing written past the buffer
    EXPECT_EQ(copyOverlayVertices({}, mapped.data()), 0u);

    // The text vertices follow the 2D batch.
    const std::vector<std::string> lines{"hi"};
    const std::vector<OverlayVertex> batch(3);
    EXPECT_GT(overlayTextVertices({320, 240}, lines, batch).size(), batch.size());
}

TEST(MipChain, LevelExtentsFollowTheHalvedRenderSize) {
    struct Case {
        VkExtent2D render;
        VkExtent2D half;
        uint32_t levels;
        uint32_t lastWidth;
    };
    const Case cases[] = {{{1920, 1080}, {960, 540}, 6, 30}, {{6, 6}, {3, 3}, 2, 1}, {{3, 3}, {1, 1}, 1, 1}};
    for (Case const& c : cases) {
        const VkExtent2D half = halfExtent(c.render);
        EXPECT_EQ(half.width, c.half.width);
        EXPECT_EQ(half.height, c.half.height);
        const uint32_t levels = chainLevels(half);
        ASSERT_EQ(levels, c.levels);
        const std::vector<VkImageBlit> blits = mipChainBlits(c.render, half, levels);
        ASSERT_EQ(blits.size(), levels);
        // Level 0 reads the whole source; level i reads level i - 1.
        EXPECT_EQ(blits[0].srcOffsets[1].x, static_cast<int32_t>(c.render.width));
        EXPECT_EQ(blits[0].srcOffsets[1].y, static_cast<int32_t>(c.render.height));
        EXPECT_EQ(blits[0].dstOffsets[1].x, static_cast<int32_t>(c.half.width));
        for (uint32_t i = 1; i < levels; ++i) {
            EXPECT_EQ(blits[i].srcSubresource.mipLevel, i - 1);
            EXPECT_EQ(blits[i].dstSubresource.mipLevel, i);
            EXPECT_EQ(blits[i].srcOffsets[1].x, blits[i - 1].dstOffsets[1].x);
        }
        EXPECT_EQ(blits.back().dstOffsets[1].x, static_cast<int32_t>(c.lastWidth));
    }
    EXPECT_TRUE(mipChainBlits({8, 8}, {4, 4}, 0).empty());
}

// A real chain on the test device: a red 8 x 8 colour attachment blurred
// into a 4 x 4 chain of three levels; the last level reads back red and
// every level is left sampleable.
TEST(MipChain, BlitsEveryLevelOnTheDevice) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    GpuAllocator pool;
    pool.device = dev->device;
    pool.properties = dev->memory;
    pool.blockSize = 0;
    constexpr VkFormat kFormat = VK_FORMAT_R8G8B8A8_UNORM;
    GpuImage source, chain;
    createImage(source, pool, kFormat, 8, 8, 1,
                VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
    const VkExtent2D half{4, 4};
    const uint32_t levels = chainLevels(half);
    ASSERT_EQ(levels, 3u);
    createImage(chain, pool, kFormat, 4, 4, levels,
                VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
    GpuBuffer readback = createBuffer(pool, 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);

    const VkResult result = test::runOneShot(*dev, [&](VkCommandBuffer cmd) {
        imageBarrier(cmd, imageBarrierInfo(source.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                                           VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT));
        const VkClearColorValue red{{1.0f, 0.0f, 0.0f, 1.0f}};
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdClearColorImage(cmd, source.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &red, 1, &range);
        imageBarrier(cmd, imageBarrierInfo(source.image, VK_IMAGE_ASPECT_COLOR_BIT,
                                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                           VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                           VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                           VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                           VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT));

        blitMipChain(cmd, source.image, {8, 8}, chain.image, half, levels);

        VkImageMemoryBarrier2 toCopy = imageBarrierInfo(
            chain.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, 0,
            VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
        imageBarrier(cmd, toCopy);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, levels - 1, 0, 1};
        copy.imageExtent = {1, 1, 1};
        vkCmdCopyImageToBuffer(cmd, chain.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1, &copy);
        recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                             VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT));
    });
    EXPECT_EQ(result, VK_SUCCESS);
    uint8_t texel[4]{};
    std::memcpy(texel, readback.mapped, 4);
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[1], 0);
    EXPECT_EQ(texel[2], 0);

    vkDestroyBuffer(dev->device, readback.buffer, nullptr);
    destroyImage(dev->device, chain);
    destroyImage(dev->device, source);
    pool.releaseAll();
}

}  // namespace
}  // namespace qz::render::vk
