// GPU memory pools, buffers, images, generations and deferred destruction.
#include "render/vk/VkTestDevice.h"
#include "render/vk/device/Burials.h"
#include "render/vk/device/Generation.h"
#include "render/vk/device/GpuMemory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace qz::render::vk {
namespace {

constexpr VkMemoryPropertyFlags kHost = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkMemoryPropertyFlags kLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;

/// Bytes of the process heap in use.
size_t heapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

/// Bytes of the process's mappings of anonymous memory files.
size_t memfdMappedBytes() {
    std::ifstream maps("/proc/self/maps");
    size_t total = 0;
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(" /memfd:") == std::string::npos) continue;
        unsigned long begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &begin, &end) == 2 && end > begin) total += end - begin;
    }
    return total;
}

/// Host memory that holds lavapipe's device memory, wherever the driver
/// puts it: older versions allocate it from the heap, newer ones map an
/// anonymous memory file per allocation. Vulkan has no portable count of
/// the device memory a process holds (lavapipe's memory-budget usage is the
/// whole system's), so the tests watch both places a block can live in.
size_t deviceMemoryBytes() { return heapBytes() + memfdMappedBytes(); }

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no throw>";
}

VkPhysicalDeviceMemoryProperties typesWith(std::initializer_list<VkMemoryPropertyFlags> types) {
    VkPhysicalDeviceMemoryProperties p{};
    for (VkMemoryPropertyFlags f : types) p.memoryTypes[p.memoryTypeCount++].propertyFlags = f;
    return p;
}

TEST(FindMemoryType, LowestAllowedTypeWithEveryWantedFlag) {
    const VkPhysicalDeviceMemoryProperties p =
        typesWith({kLocal, kHost, kHost | VK_MEMORY_PROPERTY_HOST_CACHED_BIT, kLocal | kHost});
    struct Case {
        uint32_t bits;
        VkMemoryPropertyFlags wanted;
        int32_t type;
    };
    const Case cases[] = {
        {0xF, kLocal, 0},
        {0xE, kLocal, 3},  // type 0 not allowed: the next type with the flag
        {0xF, kHost, 1},
        {0xF, VK_MEMORY_PROPERTY_HOST_CACHED_BIT, 2},
        {0x3, kLocal | kHost, -1},   // both flags only on type 3, which is not allowed
        {0x0, 0, -1},                // nothing allowed
        {0x10, 0, -1},               // bit beyond memoryTypeCount
        {0xF, VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findMemoryType(p, c.bits, c.wanted), c.type) << "bits " << c.bits << " wanted " << c.wanted;
    }
}

/// A pool on the test device, released when the test ends.
class Pool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        dev_ = test::vkTestDevice(why);
        if (!dev_) GTEST_SKIP() << "no Vulkan device: " << why;
        pool_.device = dev_->device;
        pool_.properties = dev_->memory;
    }
    void TearDown() override {
        for (VkBuffer b : buffers_) vkDestroyBuffer(dev_->device, b, nullptr);
        for (GpuImage& i : images_) destroyImage(dev_->device, i);
        if (dev_) pool_.releaseAll();
    }
    /// Requirements accepted by every memory type.
    static VkMemoryRequirements req(VkDeviceSize size, VkDeviceSize alignment) {
        return VkMemoryRequirements{size, alignment, ~0u};
    }
    /// The index of a type with host-visible and device-local both, which
    /// lets a test ask for either kind from one type (lavapipe has one).
    int32_t sharedType() const { return findMemoryType(dev_->memory, ~0u, kHost | kLocal); }

    const test::VkTestDevice* dev_ = nullptr;
    GpuAllocator pool_;
    std::vector<VkBuffer> buffers_;
    std::vector<GpuImage> images_;
};

TEST_F(Pool, TwoSmallRequestsShareAFreshBlockAtAlignedOffsets) {
    const Allocation a = pool_.allocate(req(100, 256), kLocal);
    const Allocation b = pool_.allocate(req(100, 256), kLocal);
    EXPECT_EQ(a.offset, 0u);
    EXPECT_EQ(b.offset, 256u);
    EXPECT_EQ(a.memory, b.memory);
    ASSERT_EQ(pool_.blocks.size(), 1u);
    EXPECT_EQ(pool_.blocks[0].size, kDefaultBlockSize);
    EXPECT_EQ(pool_.blocks[0].used, 356u);
    EXPECT_EQ(pool_.blocks[0].mapped, nullptr);
    EXPECT_EQ(a.mapped, nullptr);

    // The granularity is a floor on the alignment, whatever its value.
    pool_.granularity = 1000;
    const Allocation c = pool_.allocate(req(10, 16), kLocal);
    EXPECT_EQ(c.offset, 1000u);
    const Allocation d = pool_.allocate(req(10, 4096), kLocal);
    EXPECT_EQ(d.offset, 4096u);
}

TEST_F(Pool, OversizeRequestGetsItsOwnBlockAndTheSearchRuleDecidesWhereTheNextGoes) {
    struct Case {
        BlockSearch search;
        size_t blocksAfter;
        size_t blockOfLast;
        VkDeviceSize offsetOfLast;
    };
    // Block 0 (4096 bytes) has room; block 1 is the oversize request's own.
    const Case cases[] = {
        {BlockSearch::NewestOnly, 3, 2, 0},   // only the full newest block is tried
        {BlockSearch::FirstFit, 2, 0, 256},  // the older block is found
    };
    const uint32_t type = static_cast<uint32_t>(findMemoryType(dev_->memory, ~0u, kLocal));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search == BlockSearch::NewestOnly ? "newest only" : "first fit");
        pool_.releaseAll();
        pool_.blockSize = 4096;
        pool_.allocateFrom(type, false, 100, 256, c.search);
        const Allocation big = pool_.allocateFrom(type, false, 10000, 256, c.search);
        ASSERT_EQ(pool_.blocks.size(), 2u);
        EXPECT_EQ(big.offset, 0u);
        EXPECT_EQ(pool_.blocks[1].size, 10000u);
        EXPECT_EQ(pool_.blocks[1].used, 10000u);
        const Allocation last = pool_.allocateFrom(type, false, 100, 256, c.search);
        ASSERT_EQ(pool_.blocks.size(), c.blocksAfter);
        EXPECT_EQ(last.memory, pool_.blocks[c.blockOfLast].memory);
        EXPECT_EQ(last.offset, c.offsetOfLast);
    }
    // allocate() is the newest-only rule.
    pool_.releaseAll();
    pool_.allocate(req(100, 1), kLocal);
    pool_.allocate(req(10000, 1), kLocal);
    pool_.allocate(req(100, 1), kLocal);
    EXPECT_EQ(pool_.blocks.size(), 3u);
}

TEST_F(Pool, MappedAndUnmappedRequestsNeverShareABlock) {
    if (sharedType() < 0) GTEST_SKIP() << "no memory type is both host-visible and device-local";
    const Allocation h1 = pool_.allocate(req(64, 16), kHost);
    const Allocation d1 = pool_.allocate(req(64, 16), kLocal);   // same type, unmapped block
    const Allocation h2 = pool_.allocate(req(64, 16), kHost);    // back in the mapped block
    const Allocation d2 = pool_.allocate(req(64, 16), kLocal);
    ASSERT_EQ(pool_.blocks.size(), 2u);
    EXPECT_EQ(pool_.blocks[0].typeIndex, pool_.blocks[1].typeIndex);
    const MemoryBlock& mapped = pool_.blocks[0];
    const MemoryBlock& plain = pool_.blocks[1];
    ASSERT_NE(mapped.mapped, nullptr);
    EXPECT_EQ(plain.mapped, nullptr);
    EXPECT_EQ(h1.memory, mapped.memory);
    EXPECT_EQ(h2.memory, mapped.memory);
    EXPECT_EQ(d1.memory, plain.memory);
    EXPECT_EQ(d2.memory, plain.memory);
    EXPECT_EQ(h2.offset, 64u);
    EXPECT_EQ(d2.offset, 64u);
    EXPECT_EQ(h1.mapped, mapped.mapped);
    EXPECT_EQ(h2.mapped, static_cast<char*>(mapped.mapped) + 64);
    EXPECT_EQ(d1.mapped, nullptr);
    std::memset(h2.mapped, 0xAB, 64);  // the mapping is live (ASan would flag a bad pointer)
}

TEST_F(Pool, BlockSizeZeroGivesEveryRequestABlockOfExactlyItsSize) {
    pool_.blockSize = 0;
    for (VkDeviceSize size : {100u, 100u, 1u, 65536u}) pool_.allocate(req(size, 1), kLocal);
    ASSERT_EQ(pool_.blocks.size(), 4u);
    EXPECT_EQ(pool_.blocks[0].size, 100u);
    EXPECT_EQ(pool_.blocks[1].size, 100u);
    EXPECT_EQ(pool_.blocks[2].size, 1u);
    EXPECT_EQ(pool_.blocks[3].size, 65536u);
    for (const MemoryBlock& b : pool_.blocks) EXPECT_EQ(b.used, b.size);
}

TEST_F(Pool, NoFittingTypeThrowsAndAllocatesNothing) {
    EXPECT_EQ(errorOf([&] { pool_.allocate(req(64, 1), VK_MEMORY_PROPERTY_PROTECTED_BIT); }),
              "no Vulkan memory type for request");
    EXPECT_EQ(errorOf([&] { pool_.allocate(VkMemoryRequirements{64, 1, 0}, 0); }), "no Vulkan memory type for request");
    EXPECT_TRUE(pool_.blocks.empty());
}

TEST_F(Pool, ReleaseAllFreesEveryBlockAndKeepsThePoolUsable) {
    pool_.blockSize = 16u << 20;
    const size_t before = deviceMemoryBytes();
    pool_.allocate(req(64, 1), kLocal);
    pool_.allocate(req(32u << 20, 1), kLocal);
    pool_.allocate(req(64, 1), kHost);
    ASSERT_EQ(pool_.blocks.size(), 3u);
    EXPECT_GE(deviceMemoryBytes(), before + (48u << 20));
    const size_t capacity = pool_.blocks.capacity();
    pool_.releaseAll();
    EXPECT_TRUE(pool_.blocks.empty());
    EXPECT_EQ(pool_.blocks.capacity(), capacity);
    EXPECT_LT(deviceMemoryBytes(), before + (16u << 20));
    EXPECT_EQ(pool_.allocate(req(64, 1), kLocal).offset, 0u);
    EXPECT_EQ(pool_.blocks.size(), 1u);
}

TEST_F(Pool, BuffersAreBoundInTheirKindOfMemoryAndMappedOnlyWhenHostVisible) {
    const GpuBuffer staging = createBuffer(pool_, 1000, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, kHost);
    buffers_.push_back(staging.buffer);
    const GpuBuffer second = createBuffer(pool_, 24, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, kHost);
    buffers_.push_back(second.buffer);
    const GpuBuffer local = createBuffer(pool_, 1000, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, kLocal);
    buffers_.push_back(local.buffer);
    ASSERT_NE(staging.buffer, VK_NULL_HANDLE);
    ASSERT_NE(staging.mapped, nullptr);
    EXPECT_EQ(local.mapped, nullptr);
    ASSERT_EQ(pool_.blocks.size(), 2u);
    // The second buffer follows the first at the uniform buffer's alignment.
    VkMemoryRequirements r{};
    vkGetBufferMemoryRequirements(dev_->device, second.buffer, &r);
    const char* base = static_cast<const char*>(pool_.blocks[0].mapped);
    EXPECT_EQ(staging.mapped, base);
    const auto offset = static_cast<VkDeviceSize>(static_cast<const char*>(second.mapped) - base);
    EXPECT_GE(offset, 1000u);
    EXPECT_EQ(offset % r.alignment, 0u);
    std::memset(second.mapped, 1, 24);
}

TEST_F(Pool, FailedBufferCreationLeavesNothingBehind) {
    pool_.properties.memoryTypeCount = 0;  // no type can be chosen
    EXPECT_EQ(errorOf([&] { createBuffer(pool_, 64, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, kHost); }),
              "no Vulkan memory type for request");
    EXPECT_TRUE(pool_.blocks.empty());
}

TEST_F(Pool, ImagesGetAViewAClearedRecordAndUnmappedMemory) {
    if (sharedType() >= 0) {
        // A mapped block of the device-local type exists first: the image
        // must not land in it.
        pool_.allocateFrom(static_cast<uint32_t>(sharedType()), true, 64, 1, BlockSearch::NewestOnly);
    }
    GpuImage img;
    img.set = reinterpret_cast<VkDescriptorSet>(uintptr_t{0x1234});
    img.rtIndex = 7;
    img.cube = true;
    createImage(img, pool_, VK_FORMAT_R8G8B8A8_UNORM, 64, 32, 3,
                VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, VK_IMAGE_ASPECT_COLOR_BIT,
                VK_SAMPLE_COUNT_1_BIT, 4);
    images_.push_back(img);
    EXPECT_NE(img.image, VK_NULL_HANDLE);
    EXPECT_NE(img.view, VK_NULL_HANDLE);
    EXPECT_EQ(img.set, VK_NULL_HANDLE);
    EXPECT_EQ(img.rtIndex, 0u);
    EXPECT_FALSE(img.cube);
    const MemoryBlock& last = pool_.blocks.back();
    EXPECT_EQ(last.mapped, nullptr);
    EXPECT_EQ(pool_.blocks.size(), sharedType() >= 0 ? 2u : 1u);
    VkMemoryRequirements r{};
    vkGetImageMemoryRequirements(dev_->device, img.image, &r);
    EXPECT_EQ(last.used, r.size);
}

TEST_F(Pool, SecondImageStartsAtTheGranularityAndBlockSizeZeroNeverShares) {
    struct Case {
        VkDeviceSize blockSize;
        VkDeviceSize granularity;
        size_t blocks;
    };
    const Case cases[] = {{kDefaultBlockSize, 1024, 1}, {0, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockSize);
        for (GpuImage& i : images_) destroyImage(dev_->device, i);
        images_.clear();
        pool_.releaseAll();
        pool_.blockSize = c.blockSize;
        pool_.granularity = c.granularity;
        GpuImage a, b;
        // 24 x 24 RGBA8 is 2304 bytes: not a multiple of 1024.
        createImage(a, pool_, VK_FORMAT_R8G8B8A8_UNORM, 24, 24, 1, VK_IMAGE_USAGE_SAMPLED_BIT,
                    VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
        images_.push_back(a);
        VkMemoryRequirements ra{}, rb{};
        vkGetImageMemoryRequirements(dev_->device, a.image, &ra);
        const VkDeviceSize usedAfterFirst = pool_.blocks.back().used;
        createImage(b, pool_, VK_FORMAT_R8G8B8A8_UNORM, 24, 24, 1, VK_IMAGE_USAGE_SAMPLED_BIT,
                    VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
        images_.push_back(b);
        vkGetImageMemoryRequirements(dev_->device, b.image, &rb);
        ASSERT_EQ(pool_.blocks.size(), c.blocks);
        if (c.blocks == 1) {
            const VkDeviceSize align = std::max<VkDeviceSize>(1024, rb.alignment);
            const VkDeviceSize offset = pool_.blocks[0].used - rb.size;
            EXPECT_EQ(offset, (usedAfterFirst + align - 1) / align * align);
            EXPECT_EQ(offset % 1024, 0u);
            EXPECT_GT(offset, 0u);
        } else {
            EXPECT_EQ(pool_.blocks[0].size, ra.size);
            EXPECT_EQ(pool_.blocks[1].size, rb.size);
        }
    }
}

TEST_F(Pool, ImagesFillOlderBlocksWhenTheNewestIsFull) {
    // Block 0 has room; block 1 is a full oversize block of the same type.
    pool_.blockSize = 1u << 20;
    const uint32_t type = static_cast<uint32_t>(findMemoryType(dev_->memory, ~0u, kLocal));
    pool_.allocateFrom(type, false, 64, 1, BlockSearch::NewestOnly);
    pool_.allocateFrom(type, false, 2u << 20, 1, BlockSearch::NewestOnly);
    ASSERT_EQ(pool_.blocks.size(), 2u);
    GpuImage img;
    createImage(img, pool_, VK_FORMAT_R8G8B8A8_UNORM, 16, 16, 1, VK_IMAGE_USAGE_SAMPLED_BIT,
                VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
    images_.push_back(img);
    EXPECT_EQ(pool_.blocks.size(), 2u);
    EXPECT_GT(pool_.blocks[0].used, 64u);
    EXPECT_EQ(pool_.blocks[1].used, 2u << 20);
}

TEST_F(Pool, ImageWithoutADeviceLocalTypeThrowsAndDestroyImageTwiceIsHarmless) {
    VkPhysicalDeviceMemoryProperties hostOnly = dev_->memory;
    for (uint32_t i = 0; i < hostOnly.memoryTypeCount; ++i)
        hostOnly.memoryTypes[i].propertyFlags &= ~VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    pool_.properties = hostOnly;
    GpuImage img;
    img.rtIndex = 3;
    EXPECT_EQ(errorOf([&] {
                  createImage(img, pool_, VK_FORMAT_R8G8B8A8_UNORM, 8, 8, 1, VK_IMAGE_USAGE_SAMPLED_BIT,
                              VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
              }),
              "no Vulkan memory type for request");
    EXPECT_EQ(img.image, VK_NULL_HANDLE);
    EXPECT_EQ(img.rtIndex, 0u);
    EXPECT_TRUE(pool_.blocks.empty());

    pool_.properties = dev_->memory;
    createImage(img, pool_, VK_FORMAT_D32_SFLOAT, 16, 16, 1, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                VK_IMAGE_ASPECT_DEPTH_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
    img.set = reinterpret_cast<VkDescriptorSet>(uintptr_t{0x99});
    img.cube = true;
    destroyImage(dev_->device, img);
    EXPECT_EQ(img.image, VK_NULL_HANDLE);
    EXPECT_EQ(img.view, VK_NULL_HANDLE);
    EXPECT_EQ(img.set, VK_NULL_HANDLE);
    EXPECT_FALSE(img.cube);
    destroyImage(dev_->device, img);  // null handles: Vulkan ignores them
    EXPECT_EQ(img.image, VK_NULL_HANDLE);
}

TEST(GenerationLifetime, LastReferenceFreesTheBlocksAndThePool) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    // The heap count is the whole process's: the driver's own threads free a
    // few kilobytes of theirs meanwhile (seen: 3888 bytes less in the
    // optimized build), far below the two blocks held.
    constexpr size_t kOthersSlack = 1u << 20;
    const size_t before = deviceMemoryBytes();
    auto gen = std::make_shared<Generation>();
    EXPECT_EQ(gen->memory.granularity, 1u);
    EXPECT_EQ(gen->memory.blockSize, kDefaultBlockSize);
    EXPECT_FALSE(gen->memory.deviceAddress);
    gen->device = dev->device;
    gen->memory.device = dev->device;
    gen->memory.properties = dev->memory;
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4};
    VkDescriptorPoolCreateInfo pci{};
    pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    pci.maxSets = 4;
    pci.poolSizeCount = 1;
    pci.pPoolSizes = &size;
    ASSERT_EQ(vkCreateDescriptorPool(dev->device, &pci, nullptr, &gen->pool), VK_SUCCESS);
    gen->memory.allocate(VkMemoryRequirements{256, 16, ~0u}, kLocal);
    gen->memory.allocate(VkMemoryRequirements{kDefaultBlockSize, 16, ~0u}, kLocal);
    ASSERT_EQ(gen->memory.blocks.size(), 2u);
    EXPECT_GE(deviceMemoryBytes(), before + 2 * kDefaultBlockSize - kOthersSlack);

    // A closure holding a reference keeps the memory until it has run and
    // been destroyed, two frames after its burial.
    BurialQueue queue;
    bool ran = false;
    bury(queue, 10, [gen, &ran] { ran = true; });
    gen.reset();
    EXPECT_EQ(drainBurials(queue, 11), 0u);
    EXPECT_GE(deviceMemoryBytes(), before + 2 * kDefaultBlockSize - kOthersSlack);
    EXPECT_EQ(drainBurials(queue, 12), 1u);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(queue.empty());
    EXPECT_LT(deviceMemoryBytes(), before + kDefaultBlockSize);
}

TEST(BurialQueue, EntriesRunInOrderOnceTheFrameCountIsTwoAhead) {
    std::vector<int> order;
    BurialQueue queue;
    bury(queue, 10, [&] { order.push_back(10); });
    bury(queue, 10, [&] { order.push_back(100); });
    bury(queue, 11, [&] { order.push_back(11); });
    bury(queue, 12, [&] { order.push_back(12); });
    struct Step {
        uint64_t frameCount;
        std::vector<int> ranSoFar;
        size_t left;
    };
    const Step steps[] = {
        {0, {}, 4},
        {11, {}, 4},
        {12, {10, 100}, 2},
        {12, {10, 100}, 2},
        {14, {10, 100, 11, 12}, 0},
    };
    for (const Step& s : steps) {
        drainBurials(queue, s.frameCount);
        EXPECT_EQ(order, s.ranSoFar) << "frame count " << s.frameCount;
        EXPECT_EQ(queue.size(), s.left) << "frame count " << s.frameCount;
    }
}

TEST(BurialQueue, StopsAtTheFirstEntryNotDueAndKeepsWhatActionsBury) {
    std::vector<int> order;
    BurialQueue queue;
    bury(queue, 0, [&] {
        order.push_back(0);
        bury(queue, 5, [&] { order.push_back(5); });  // buried while draining
    });
    bury(queue, 1, [&] { order.push_back(1); });
    EXPECT_EQ(drainBurials(queue, 2), 1u);
    EXPECT_EQ(order, (std::vector<int>{0}));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].stamp, 1u);
    EXPECT_EQ(queue[1].stamp, 5u);

    // Shutdown runs everything, whatever the stamps, including late burials.
    bury(queue, 100, [&] { bury(queue, 200, [&] { order.push_back(200); }); });
    EXPECT_EQ(runAllBurials(queue), 4u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 5, 200}));
    EXPECT_TRUE(queue.empty());
}

TEST(BurialQueue, AThrowingActionIsRemovedSoNothingRunsTwice) {
    int runs = 0;
    BurialQueue queue;
    bury(queue, 0, [&] { ++runs; });
    bury(queue, 0, [&] {
        ++runs;
        throw std::runtime_error("boom");
    });
    bury(queue, 0, [&] { ++runs; });
    EXPECT_THROW(drainBurials(queue, 5), std::runtime_error);
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(queue.size(), 1u);
    drainBurials(queue, 5);
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace qz::render::vk
