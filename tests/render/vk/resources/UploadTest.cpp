#include "render/vk/resources/Upload.h"

#include "render/vk/VkTestDevice.h"
#include "render/vk/resources/TestOneShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace qz::render::vk {
namespace {

using test::VkTestDevice;

// --- Staging layout (no device) ---------------------------------------------

struct LayoutCase {
    const char* name;
    std::vector<VkDeviceSize> bufferSizes;
    std::vector<std::vector<VkDeviceSize>> imageLevelSizes;  // per image, per level
    VkDeviceSize expectedSize;
    std::vector<VkDeviceSize> expectedBufferOffsets;                // one per non-empty buffer
    std::vector<std::vector<VkDeviceSize>> expectedRegionOffsets;  // per image, per non-empty level
};

TEST(StagingLayout, OffsetsAreSixteenByteAlignedBuffersFirstThenImageLevels) {
    const std::vector<LayoutCase> cases = {
        {"1 byte then 20 bytes", {1, 20}, {}, 48, {0, 16}, {}},
        {"exact multiples stay unpadded", {16, 32}, {}, 48, {0, 16}, {}},
        {"only zero-length buffers", {0, 0}, {}, 0, {}, {}},
        {"zero-length buffer between takes no space", {5, 0, 3}, {}, 32, {0, 16}, {}},
        {"three mip levels after a buffer", {5}, {{64, 16, 4}}, 112, {0}, {{16, 80, 96}}},
        {"two images, levels packed in order", {}, {{17, 1}, {33}}, 96, {}, {{0, 32}, {48}}},
        {"empty level keeps its mip number out", {}, {{8, 0, 8}}, 32, {}, {{0, 16}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        UploadBatch batch;
        for (VkDeviceSize s : c.bufferSizes) {
            BufferUpload u{};
            u.size = s;
            batch.buffers.push_back(u);
        }
        for (const auto& levels : c.imageLevelSizes) {
            ImageUpload u{};
            u.layers = 3;
            uint32_t w = 64;
            for (VkDeviceSize s : levels) {
                ImageLevel l{};
                l.size = s;
                l.width = w;
                l.height = w / 2;
                u.levels.push_back(l);
                w /= 2;
            }
            batch.images.push_back(u);
        }
        const StagingLayout layout = layoutStaging(batch);
        EXPECT_EQ(layout.size, c.expectedSize);
        ASSERT_EQ(layout.buffers.size(), c.expectedBufferOffsets.size());
        for (size_t i = 0; i < layout.buffers.size(); ++i) {
            EXPECT_EQ(layout.buffers[i].region.srcOffset, c.expectedBufferOffsets[i]);
            EXPECT_EQ(layout.buffers[i].region.dstOffset, 0u);
            EXPECT_GT(layout.buffers[i].region.size, 0u);
        }
        ASSERT_EQ(layout.images.size(), c.expectedRegionOffsets.size());
        for (size_t i = 0; i < layout.images.size(); ++i) {
            ASSERT_EQ(layout.images[i].regions.size(), c.expectedRegionOffsets[i].size());
            for (size_t r = 0; r < layout.images[i].regions.size(); ++r) {
                EXPECT_EQ(layout.images[i].regions[r].bufferOffset, c.expectedRegionOffsets[i][r]);
                EXPECT_EQ(layout.images[i].regions[r].imageSubresource.layerCount, 3u);
                EXPECT_EQ(layout.images[i].regions[r].imageSubresource.baseArrayLayer, 0u);
            }
        }
    }
}

TEST(StagingLayout, ImageRegionsNameTheirMipLevelAndExtent) {
    std::vector<unsigned char> bytes(64);
    ImageUpload up{};
    up.layers = 6;
    for (uint32_t m = 0; m < 3; ++m) up.levels.push_back(ImageLevel{bytes.data(), 64u >> (2 * m), 4u >> m, 4u >> m});
    UploadBatch batch;
    batch.images.push_back(up);
    const StagingLayout layout = layoutStaging(batch);
    ASSERT_EQ(layout.images.size(), 1u);
    ASSERT_EQ(layout.images[0].regions.size(), 3u);
    for (uint32_t m = 0; m < 3; ++m) {
        const VkBufferImageCopy& r = layout.images[0].regions[m];
        EXPECT_EQ(r.imageSubresource.mipLevel, m);
        EXPECT_EQ(r.imageSubresource.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
        EXPECT_EQ(r.imageSubresource.layerCount, 6u);
        EXPECT_EQ(r.bufferRowLength, 0u);
        EXPECT_EQ(r.bufferImageHeight, 0u);
        EXPECT_EQ(r.imageExtent.width, 4u >> m);
        EXPECT_EQ(r.imageExtent.height, 4u >> m);
        EXPECT_EQ(r.imageExtent.depth, 1u);
        EXPECT_EQ(r.bufferOffset % kStagingAlignment, 0u);
    }
}

TEST(StagingLayout, WriteStagingPlacesEveryChunkAndLeavesPaddingAlone) {
    const std::vector<unsigned char> a = {1};
    const std::vector<unsigned char> b(20, 2);
    const std::vector<unsigned char> lvl(5, 3);
    UploadBatch batch;
    batch.buffers.push_back(BufferUpload{VK_NULL_HANDLE, a.data(), a.size(), 0});
    batch.buffers.push_back(BufferUpload{VK_NULL_HANDLE, nullptr, 0, 0});
    batch.buffers.push_back(BufferUpload{VK_NULL_HANDLE, b.data(), b.size(), 0});
    ImageUpload img{};
    img.layers = 1;
    img.levels.push_back(ImageLevel{lvl.data(), lvl.size(), 1, 1});
    batch.images.push_back(img);
    const StagingLayout layout = layoutStaging(batch);
    ASSERT_EQ(layout.size, 16u + 32u + 16u);
    std::vector<unsigned char> mem(layout.size, 0xEE);
    writeStaging(batch, layout, mem.data());
    std::vector<unsigned char> want(layout.size, 0xEE);
    want[0] = 1;
    std::memset(want.data() + 16, 2, 20);
    std::memset(want.data() + 48, 3, 5);
    EXPECT_EQ(mem, want);
}

// --- On the device ------------------------------------------------------------

/// A one-shot context on the shared test device with its own command pool
/// and staging/readback pools.
class UploadDevice : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        dev_ = test::vkTestDevice(why);
        if (!dev_) GTEST_SKIP() << "no Vulkan device: " << why;
        ASSERT_TRUE(shot_.open(*dev_));
    }
    void TearDown() override {
        if (!dev_) return;
        vkDeviceWaitIdle(dev_->device);
        for (VkBuffer b : buffers_) vkDestroyBuffer(dev_->device, b, nullptr);
        for (VkImage i : images_) vkDestroyImage(dev_->device, i, nullptr);
        shot_.close(dev_->device);
    }

    GpuBuffer buffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags props) {
        GpuBuffer b = createBuffer(mem_, size, usage, props);
        buffers_.push_back(b.buffer);
        return b;
    }
    GpuBuffer hostBuffer(VkDeviceSize size) {
        return buffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    }

    /// An RGBA8 colour image in device-local memory (no view: the copies
    /// need none).
    VkImage image(uint32_t w, uint32_t h, uint32_t levels, uint32_t layers) {
        VkImageCreateInfo ci{};
        ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        ci.imageType = VK_IMAGE_TYPE_2D;
        ci.format = VK_FORMAT_R8G8B8A8_UNORM;
        ci.extent = {w, h, 1};
        ci.mipLevels = levels;
        ci.arrayLayers = layers;
        ci.samples = VK_SAMPLE_COUNT_1_BIT;
        ci.tiling = VK_IMAGE_TILING_OPTIMAL;
        ci.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
        ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        VkImage img = VK_NULL_HANDLE;
        EXPECT_EQ(vkCreateImage(dev_->device, &ci, nullptr, &img), VK_SUCCESS);
        images_.push_back(img);
        VkMemoryRequirements req{};
        vkGetImageMemoryRequirements(dev_->device, img, &req);
        Allocation a = mem_.allocate(req, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        EXPECT_EQ(vkBindImageMemory(dev_->device, img, a.memory, a.offset), VK_SUCCESS);
        return img;
    }

    const VkTestDevice* dev_ = nullptr;
    test::TestOneShot shot_;
    OneShotContext& ctx_ = shot_.ctx;
    GpuAllocator& mem_ = shot_.mem;
    std::mutex& mutex_ = shot_.mutex;
    std::vector<VkBuffer> buffers_;
    std::vector<VkImage> images_;
};

void transferBarrier(VkCommandBuffer cmd) {
    VkMemoryBarrier2 mb{};
    mb.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER_2;
    mb.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
    mb.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    mb.dstStageMask = VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_HOST_BIT;
    mb.dstAccessMask = VK_ACCESS_2_TRANSFER_READ_BIT | VK_ACCESS_2_HOST_READ_BIT;
    VkDependencyInfo dep{};
    dep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dep.memoryBarrierCount = 1;
    dep.pMemoryBarriers = &mb;
    vkCmdPipelineBarrier2(cmd, &dep);
}

std::vector<unsigned char> pattern(size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(seed * 37 + i * 11 + (i >> 8));
    return v;
}

TEST_F(UploadDevice, SubmitOnceRunsTheRecordedCommandsAndWaitsForThem) {
    GpuBuffer out = hostBuffer(256);
    std::memset(out.mapped, 0, 256);
    submitOnce(ctx_, [&](VkCommandBuffer cmd) {
        vkCmdFillBuffer(cmd, out.buffer, 0, 256, 0xA5A5A5A5u);
        transferBarrier(cmd);
    });
    // No wait of the caller's own: the call returned only after the GPU ran.
    std::vector<unsigned char> got(static_cast<unsigned char*>(out.mapped), static_cast<unsigned char*>(out.mapped) + 256);
    EXPECT_EQ(got, std::vector<unsigned char>(256, 0xA5));
    // The pool stays usable: the buffer was freed, not left recording.
    submitOnce(ctx_, [&](VkCommandBuffer cmd) { vkCmdFillBuffer(cmd, out.buffer, 0, 256, 0); });
    EXPECT_EQ(static_cast<unsigned char*>(out.mapped)[255], 0);
}

TEST_F(UploadDevice, SubmitOnceSubmitsOnlyUnderTheQueueMutexAndReleasesIt) {
    GpuBuffer out = hostBuffer(64);
    std::memset(out.mapped, 0, 64);
    std::unique_lock<std::mutex> held(mutex_);
    auto done = std::async(std::launch::async, [&] {
        submitOnce(ctx_, [&](VkCommandBuffer cmd) { vkCmdFillBuffer(cmd, out.buffer, 0, 64, 0x01010101u); });
    });
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "submitted without taking the queue mutex";
    held.unlock();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    done.get();
    EXPECT_EQ(static_cast<unsigned char*>(out.mapped)[63], 1);
    EXPECT_TRUE(mutex_.try_lock()) << "queue mutex left locked";
    mutex_.unlock();
}

TEST_F(UploadDevice, SubmitOnceLetsARecordingErrorThroughAndStaysUsable) {
    EXPECT_THROW(submitOnce(ctx_, [](VkCommandBuffer) { throw std::runtime_error("recording failed"); }),
                 std::runtime_error);
    EXPECT_TRUE(mutex_.try_lock());
    mutex_.unlock();
    GpuBuffer out = hostBuffer(16);
    submitOnce(ctx_, [&](VkCommandBuffer cmd) { vkCmdFillBuffer(cmd, out.buffer, 0, 16, 0x07070707u); });
    EXPECT_EQ(static_cast<unsigned char*>(out.mapped)[0], 7);
}

TEST_F(UploadDevice, FlushPutsEveryBufferAtOffsetZeroAndRunsAfterBehindTheCopies) {
    const std::vector<VkDeviceSize> sizes = {1, 20, 1000, 4096 + 3};
    std::vector<std::vector<unsigned char>> src;
    std::vector<GpuBuffer> dst;
    UploadBatch batch;
    for (size_t i = 0; i < sizes.size(); ++i) {
        src.push_back(pattern(sizes[i], static_cast<unsigned>(i + 1)));
        dst.push_back(buffer(sizes[i] + 64, VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                             VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT));
        batch.buffers.push_back(BufferUpload{dst.back().buffer, src.back().data(), sizes[i], 0});
    }
    batch.buffers.push_back(BufferUpload{dst[0].buffer, nullptr, 0, 0});  // carries nothing
    GpuBuffer back = hostBuffer(8192);
    bool afterRan = false;
    flush(ctx_, batch, [&](VkCommandBuffer cmd) {
        afterRan = true;
        transferBarrier(cmd);
        VkDeviceSize o = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            VkBufferCopy r{0, o, sizes[i]};
            vkCmdCopyBuffer(cmd, dst[i].buffer, back.buffer, 1, &r);
            o += sizes[i];
        }
        transferBarrier(cmd);
    });
    // The source bytes may die once flush returned; overwrite them to be sure
    // nothing reads them later.
    for (auto& s : src) std::fill(s.begin(), s.end(), 0);
    ASSERT_TRUE(afterRan);
    const auto* got = static_cast<const unsigned char*>(back.mapped);
    VkDeviceSize o = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(std::vector<unsigned char>(got + o, got + o + sizes[i]), pattern(sizes[i], static_cast<unsigned>(i + 1)));
        o += sizes[i];
    }
}

TEST_F(UploadDevice, FlushUploadsEveryMipLevelOfEveryLayerAndLeavesTheImageShaderReadable) {
    constexpr uint32_t kW = 16, kH = 8, kLevels = 4, kLayers = 3;
    VkImage img = image(kW, kH, kLevels, kLayers);
    VkImage single = image(4, 4, 1, 1);
    std::vector<std::vector<unsigned char>> levels;
    ImageUpload up{};
    up.image = img;
    up.layers = kLayers;
    for (uint32_t m = 0; m < kLevels; ++m) {
        const uint32_t w = std::max(kW >> m, 1u), h = std::max(kH >> m, 1u);
        levels.push_back(pattern(size_t(w) * h * 4 * kLayers, 10 + m));  // 2x1 level: 24 bytes, padded
        up.levels.push_back(ImageLevel{levels.back().data(), levels.back().size(), w, h});
    }
    std::vector<unsigned char> small = pattern(4 * 4 * 4, 99);
    UploadBatch batch;
    std::vector<unsigned char> pad = pattern(3, 1);
    GpuBuffer padDst = buffer(16, VK_BUFFER_USAGE_TRANSFER_DST_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    batch.buffers.push_back(BufferUpload{padDst.buffer, pad.data(), pad.size(), 0});  // shifts the images by 16
    batch.images.push_back(up);
    batch.images.push_back(ImageUpload{single, {ImageLevel{small.data(), small.size(), 4, 4}}, 1});
    flush(ctx_, batch, {});

    // Read back through a separate submission, from the layout the upload
    // leaves the images in.
    size_t total = small.size();
    for (const auto& l : levels) total += l.size();
    GpuBuffer back = hostBuffer(total);
    submitOnce(ctx_, [&](VkCommandBuffer cmd) {
        VkImageMemoryBarrier2 bs[2];
        for (int i = 0; i < 2; ++i) {
            bs[i] = VkImageMemoryBarrier2{};
            bs[i].sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
            bs[i].srcStageMask = VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT;
            bs[i].dstStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
            bs[i].dstAccessMask = VK_ACCESS_2_TRANSFER_READ_BIT;
            bs[i].oldLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
            bs[i].newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
            bs[i].srcQueueFamilyIndex = bs[i].dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            bs[i].image = i == 0 ? img : single;
            bs[i].subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
        }
        VkDependencyInfo dep{};
        dep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
        dep.imageMemoryBarrierCount = 2;
        dep.pImageMemoryBarriers = bs;
        vkCmdPipelineBarrier2(cmd, &dep);
        VkDeviceSize o = 0;
        for (uint32_t m = 0; m < kLevels; ++m) {
            VkBufferImageCopy r{};
            r.bufferOffset = o;
            r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, m, 0, kLayers};
            r.imageExtent = {up.levels[m].width, up.levels[m].height, 1};
            vkCmdCopyImageToBuffer(cmd, img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, back.buffer, 1, &r);
            o += levels[m].size();
        }
        VkBufferImageCopy r{};
        r.bufferOffset = o;
        r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        r.imageExtent = {4, 4, 1};
        vkCmdCopyImageToBuffer(cmd, single, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, back.buffer, 1, &r);
        transferBarrier(cmd);
    });
    const auto* got = static_cast<const unsigned char*>(back.mapped);
    size_t o = 0;
    for (uint32_t m = 0; m < kLevels; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(std::vector<unsigned char>(got + o, got + o + levels[m].size()), levels[m]);
        o += levels[m].size();
    }
    EXPECT_EQ(std::vector<unsigned char>(got + o, got + o + small.size()), small);
}

TEST_F(UploadDevice, FlushOfABatchWithoutBytesNeitherSubmitsNorCallsAfter) {
    GpuBuffer dst = buffer(16, VK_BUFFER_USAGE_TRANSFER_DST_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    UploadBatch empty;
    UploadBatch zeroes;
    zeroes.buffers.push_back(BufferUpload{dst.buffer, nullptr, 0, 0});
    zeroes.buffers.push_back(BufferUpload{dst.buffer, nullptr, 0, 0});
    for (const UploadBatch* b : {&empty, &zeroes}) {
        // With the queue mutex held elsewhere, any submission would block.
        std::unique_lock<std::mutex> held(mutex_);
        bool afterRan = false;
        auto done = std::async(std::launch::async, [&] { flush(ctx_, *b, [&](VkCommandBuffer) { afterRan = true; }); });
        const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        held.unlock();
        done.get();
        EXPECT_TRUE(returned) << "flush tried to submit";
        EXPECT_FALSE(afterRan);
    }
}

TEST_F(UploadDevice, FlushReleasesItsStagingMemoryOnEveryPath) {
    // `after` runs inside the one-shot recording; its error must reach the
    // caller. The staging pool is local to flush, so a staging buffer or
    // block left behind on that path shows as a leak under the sanitizer
    // build (LeakSanitizer fails the program at exit).
    GpuBuffer dst = buffer(64, VK_BUFFER_USAGE_TRANSFER_DST_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    std::vector<unsigned char> bytes = pattern(64, 3);
    UploadBatch batch;
    batch.buffers.push_back(BufferUpload{dst.buffer, bytes.data(), bytes.size(), 0});
    EXPECT_THROW(flush(ctx_, batch, [](VkCommandBuffer) { throw std::runtime_error("after failed"); }),
                 std::runtime_error);
    // The same context still uploads.
    GpuBuffer back = hostBuffer(64);
    flush(ctx_, batch, [&](VkCommandBuffer cmd) {
        transferBarrier(cmd);
        VkBufferCopy r{0, 0, 64};
        vkCmdCopyBuffer(cmd, dst.buffer, back.buffer, 1, &r);
        transferBarrier(cmd);
    });
    EXPECT_EQ(std::vector<unsigned char>(static_cast<unsigned char*>(back.mapped), static_cast<unsigned char*>(back.mapped) + 64), bytes);
}

}  // namespace
}  // namespace qz::render::vk
