// The project's FSR 3 provider behind the FidelityFX API: its answers to the
// calls (codes, queries, version names) and, on lavapipe, the images it
// makes. The image checks compare against a synthetic scene (edges, a
// checkerboard and rings) sampled at pixel centres like a rasteriser: a
// frame rendered at half size with the provider's jitter, upscaled, against
// the same scene drawn natively at display size (PSNR, dB).
#include "render/vk/ImageCompare.h"
#include "render/vk/VkTestDevice.h"
#include "render/vk/resources/TestOneShot.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/device/GpuMemory.h"
#include "render/vk/frame/FsrGlue.h"
#include "render/vk/resources/FfxApi.h"
#include "render/vk/resources/Upload.h"

#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace qz::render::vk {
namespace {

ffx::Api const& api() {
    return ffx::providerApi();
}

// --- the calls without a device ------------------------------------------------

TEST(FfxProvider, ReturnCodesOfBadCalls) {
    ffx::Context none = nullptr;
    ffx::DispatchDescUpscale up;
    EXPECT_EQ(api().dispatch(&none, &up.header), ffx::kParameter);     // the missing context: 6
    EXPECT_EQ(api().dispatch(nullptr, &up.header), ffx::kParameter);
    EXPECT_EQ(api().destroyContext(&none, nullptr), ffx::kParameter);
    ffx::ConfigureDescFrameGeneration config;
    EXPECT_EQ(api().configure(&none, &config.header), ffx::kParameter);
    ffx::Header unknown{0x7777, nullptr};
    EXPECT_EQ(api().dispatch(&none, &unknown), ffx::kUnknownDescType);
    EXPECT_EQ(api().query(&none, &unknown), ffx::kUnknownDescType);
    ffx::CreateContextDescUpscale noBackend;
    noBackend.maxRenderSize = {16, 16};
    noBackend.maxUpscaleSize = {32, 32};
    ffx::Context made = nullptr;
    EXPECT_EQ(api().createContext(&made, &noBackend.header, nullptr), ffx::kParameter);
    EXPECT_EQ(made, nullptr);
    ffx::QueryDescUpscaleResourceRequirements needs;
    EXPECT_EQ(api().query(&none, &needs.header), ffx::kParameter);
}

TEST(FfxProvider, VersionNamesByContextType) {
    struct Case {
        uint64_t type;
        uint64_t count;
        char const* name;
    };
    Case const cases[] = {{ffx::kCreateContextUpscale, 1, "qz upscaler 1.0"},
                          {ffx::kCreateContextFrameGeneration, 1, "qz frame generation 1.0"},
                          {0x30000, 0, nullptr}};
    for (Case const& c : cases) {
        uint64_t count = 1;
        char const* name = nullptr;
        ffx::QueryDescGetVersions q;
        q.createDescType = c.type;
        q.outputCount = &count;
        q.versionNames = &name;
        ASSERT_EQ(api().query(nullptr, &q.header), ffx::kOk);
        EXPECT_EQ(count, c.count);
        if (c.name != nullptr) EXPECT_STREQ(name, c.name);
        else EXPECT_EQ(name, nullptr);
    }
}

int32_t phases(uint32_t render, uint32_t display) {
    int32_t n = 0;
    ffx::QueryDescUpscaleJitterPhaseCount q;
    q.renderWidth = render;
    q.displayWidth = display;
    q.pOutPhaseCount = &n;
    EXPECT_EQ(api().query(nullptr, &q.header), ffx::kOk);
    return n;
}

glm::vec2 jitterOf(int32_t index, int32_t count) {
    glm::vec2 j(9.0f);
    ffx::QueryDescUpscaleJitterOffset q;
    q.index = index;
    q.phaseCount = count;
    q.pOutX = &j.x;
    q.pOutY = &j.y;
    EXPECT_EQ(api().query(nullptr, &q.header), ffx::kOk);
    return j;
}

TEST(FfxProvider, JitterSequenceFollowsTheQualityRatio) {
    // 8 x ratio squared phases: native 8, quality 18, performance 32, ultra 72.
    EXPECT_EQ(phases(1920, 1920), 8);
    EXPECT_EQ(phases(1280, 1920), 18);
    EXPECT_EQ(phases(960, 1920), 32);
    EXPECT_EQ(phases(640, 1920), 72);
    int32_t const n = phases(960, 1920);
    std::set<std::pair<float, float>> seen;
    glm::vec2 mean(0.0f);
    for (int32_t i = 0; i < n; ++i) {
        glm::vec2 const j = jitterOf(i, n);
        EXPECT_GE(j.x, -0.5f);
        EXPECT_LT(j.x, 0.5f);
        EXPECT_GE(j.y, -0.5f);
        EXPECT_LT(j.y, 0.5f);
        seen.insert({j.x, j.y});
        mean += j / float(n);
    }
    EXPECT_EQ(seen.size(), size_t(n));  // every phase a different offset
    EXPECT_LT(std::abs(mean.x), 0.05f);  // centred on the pixel
    EXPECT_LT(std::abs(mean.y), 0.05f);
    EXPECT_EQ(jitterOf(n + 3, n), jitterOf(3, n));  // the sequence repeats
}

TEST(FfxGlue, ResourcesAndErrorText) {
    EXPECT_EQ(fsrError("FSR upscale dispatch", 6), "FSR upscale dispatch failed (ffx-api 6)");
    struct Case {
        VkFormat format;
        VkImageUsageFlags usage;
        uint32_t surface;
        uint32_t ffxUsage;
    };
    Case const cases[] = {
        {VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_STORAGE_BIT, 10, 2},
        {VK_FORMAT_B8G8R8A8_SRGB, VK_IMAGE_USAGE_SAMPLED_BIT, ffx::kFormatB8G8R8A8Srgb, 0},
        {VK_FORMAT_R16G16_SFLOAT, VK_IMAGE_USAGE_SAMPLED_BIT, ffx::kFormatR16G16Float, 0},
        {VK_FORMAT_D32_SFLOAT, VK_IMAGE_USAGE_SAMPLED_BIT, ffx::kFormatR32Float, 4},
        {VK_FORMAT_D24_UNORM_S8_UINT, VK_IMAGE_USAGE_SAMPLED_BIT, ffx::kFormatR32Uint, 36},
        {VK_FORMAT_S8_UINT, VK_IMAGE_USAGE_STORAGE_BIT, 7, 34},
        {VK_FORMAT_R64_SFLOAT, 0, 0, 0},
    };
    auto const image = reinterpret_cast<VkImage>(uintptr_t{0x1234});
    for (Case const& c : cases) {
        ffx::Resource const r = fsrResource(FsrImage{image, c.format, 64, 32, c.usage}, 4);
        EXPECT_EQ(r.resource, static_cast<void*>(image));
        EXPECT_EQ(r.description.type, 2u);
        EXPECT_EQ(r.description.format, c.surface) << c.format;
        EXPECT_EQ(r.description.usage, c.ffxUsage) << c.format;
        EXPECT_EQ(r.description.width, 64u);
        EXPECT_EQ(r.description.height, 32u);
        EXPECT_EQ(r.description.depth, 1u);
        EXPECT_EQ(r.description.mipCount, 1u);
        EXPECT_EQ(r.state, 4u);
    }
    ffx::Resource const empty = fsrResource(FsrImage{}, 2);
    EXPECT_EQ(empty.resource, nullptr);
    EXPECT_EQ(empty.description.type, 0u);
    EXPECT_EQ(empty.state, 0u);
}

// --- on the device -------------------------------------------------------------

/// The synthetic scene at texture coordinate (u, v), RGB in 0..1: a
/// checkerboard of 1/20 tiles, rings and a diagonal edge. `shift` moves the
/// scene (texture units) for the panning checks.
glm::vec3 scene(glm::vec2 uv, glm::vec2 shift = glm::vec2(0.0f)) {
    glm::vec2 const p = uv - shift;
    float const checker = (int(std::floor(p.x * 20.0f)) + int(std::floor(p.y * 20.0f))) % 2 == 0 ? 1.0f : 0.0f;
    float const d = glm::length(p - glm::vec2(0.6f, 0.4f));
    float const rings = 0.5f + 0.5f * std::sin(d * 90.0f);
    float const edge = p.x + 0.7f * p.y > 0.8f ? 1.0f : 0.0f;
    return {0.15f + 0.7f * checker, rings, 0.2f + 0.6f * edge};
}

using test::Rgb;
using test::bilinear;
using test::psnr;

/// The scene point-sampled at the pixel centres of a w x h frame, each
/// centre moved by `offset` pixels (the jittered render: x right, y up).
Rgb render(uint32_t w, uint32_t h, glm::vec2 jitter, glm::vec2 shift = glm::vec2(0.0f)) {
    Rgb out(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            out[size_t(y) * w + x] = scene({(x + 0.5f - jitter.x) / w, (y + 0.5f + jitter.y) / h}, shift);
    return out;
}

/// RGBA8 bytes (rounded) of an image.
std::vector<uint8_t> toBytes(Rgb const& rgb) {
    std::vector<uint8_t> b(rgb.size() * 4);
    for (size_t i = 0; i < rgb.size(); ++i) {
        for (int c = 0; c < 3; ++c) b[i * 4 + c] = uint8_t(std::lround(std::clamp(rgb[i][c], 0.0f, 1.0f) * 255.0f));
        b[i * 4 + 3] = 255;
    }
    return b;
}

Rgb fromBytes(std::vector<uint8_t> const& b) {
    Rgb rgb(b.size() / 4);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = glm::vec3(b[i * 4], b[i * 4 + 1], b[i * 4 + 2]) / 255.0f;
    return rgb;
}

/// The 8-bit quantised image, as the GPU sees it.
Rgb quantised(Rgb const& rgb) {
    return fromBytes(toBytes(rgb));
}

/// The provider's contexts on the shared test device, with input images
/// uploaded by the upload path and the output read back.
class FfxProviderDevice : public ::testing::Test {
protected:
    static constexpr uint32_t kRenderW = 96;
    static constexpr uint32_t kRenderH = 64;
    static constexpr uint32_t kDisplayW = 192;
    static constexpr uint32_t kDisplayH = 128;

    void SetUp() override {
        std::string why;
        dev_ = test::vkTestDevice(why);
        if (!dev_) GTEST_SKIP() << "no Vulkan device: " << why;
        ASSERT_TRUE(shot_.open(*dev_));
        backend_.vkDevice = dev_->device;
        backend_.vkPhysicalDevice = dev_->gpu;
        backend_.vkDeviceProcAddr = vkGetDeviceProcAddr;
    }
    void TearDown() override {
        if (!dev_) return;
        vkDeviceWaitIdle(dev_->device);
        for (ffx::Context& c : contexts_)
            if (c != nullptr) EXPECT_EQ(api().destroyContext(&c, nullptr), ffx::kOk);
        for (GpuImage& img : images_) destroyImage(dev_->device, img);
        for (VkBuffer b : buffers_) vkDestroyBuffer(dev_->device, b, nullptr);
        shot_.close(dev_->device);
    }

    ffx::Context& upscaler() {
        ffx::CreateContextDescUpscale d;
        d.flags = ffx::kUpscaleContextFlags;
        d.maxRenderSize = {kRenderW, kRenderH};
        d.maxUpscaleSize = {kDisplayW, kDisplayH};
        backend_.header.next = nullptr;
        d.header.next = &backend_.header;
        contexts_.push_back(nullptr);
        EXPECT_EQ(api().createContext(&contexts_.back(), &d.header, nullptr), ffx::kOk);
        return contexts_.back();
    }

    ffx::Context& frameGenerator() {
        ffx::CreateContextDescFrameGeneration d;
        d.displaySize = {kDisplayW, kDisplayH};
        d.maxRenderSize = {kRenderW, kRenderH};
        d.backBufferFormat = ffx::kFormatR8G8B8A8Unorm;
        backend_.header.next = nullptr;
        d.header.next = &backend_.header;
        contexts_.push_back(nullptr);
        EXPECT_EQ(api().createContext(&contexts_.back(), &d.header, nullptr), ffx::kOk);
        return contexts_.back();
    }

    FsrImage image(VkFormat format, uint32_t w, uint32_t h, VkImageUsageFlags usage) {
        images_.emplace_back();
        createImage(images_.back(), mem_, format, w, h, 1, usage, VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
        return {images_.back().image, format, w, h, usage};
    }
    FsrImage input(VkFormat format, uint32_t w, uint32_t h) {
        return image(format, w, h, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    }
    FsrImage output() {
        return image(VK_FORMAT_R8G8B8A8_UNORM, kDisplayW, kDisplayH,
                     VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                         VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    }

    /// Uploads bytes; the image ends shader-read-only (the compute-read state).
    void upload(FsrImage const& img, void const* bytes, size_t size) {
        UploadBatch batch;
        ImageUpload u;
        u.image = img.image;
        u.levels.push_back(ImageLevel{bytes, size, img.width, img.height});
        batch.images.push_back(std::move(u));
        flush(ctx_, batch, {});
    }
    void uploadMotion(FsrImage const& img, glm::vec2 motion) {
        std::vector<uint16_t> half(size_t(img.width) * img.height * 2);
        for (size_t i = 0; i < half.size(); i += 2) {
            half[i] = glm::packHalf1x16(motion.x);
            half[i + 1] = glm::packHalf1x16(motion.y);
        }
        upload(img, half.data(), half.size() * 2);
    }

    /// Records `dispatch` with `out` moved to GENERAL before it, then reads
    /// `out` back (leaving it shader-read-only, the compute-read state).
    Rgb run(FsrImage const& out, std::function<void(VkCommandBuffer)> const& dispatch) {
        GpuBuffer host = createBuffer(mem_, VkDeviceSize(out.width) * out.height * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        buffers_.push_back(host.buffer);
        submitOnce(ctx_, [&](VkCommandBuffer cmd) {
            imageBarrier(cmd, imageBarrierInfo(out.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                               VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0,
                                               VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                                               VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT));
            dispatch(cmd);
            imageBarrier(cmd, imageBarrierInfo(out.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_GENERAL,
                                               VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                               VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                                               VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                                               VK_ACCESS_2_TRANSFER_READ_BIT));
            VkBufferImageCopy region{};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {out.width, out.height, 1};
            vkCmdCopyImageToBuffer(cmd, out.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, host.buffer, 1, &region);
            imageBarrier(cmd, imageBarrierInfo(out.image, VK_IMAGE_ASPECT_COLOR_BIT,
                                               VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                               VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                                               0, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                                               VK_ACCESS_2_SHADER_SAMPLED_READ_BIT),
                         nullptr);
            VkMemoryBarrier2 const toHost = memoryBarrierInfo(VK_PIPELINE_STAGE_2_COPY_BIT,
                                                              VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                                              VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
            recordBarrier(cmd, toHost);
        });
        auto const* p = static_cast<uint8_t const*>(host.mapped);
        return fromBytes(std::vector<uint8_t>(p, p + size_t(out.width) * out.height * 4));
    }

    /// One upscale of the scene rendered with jitter `phase` (moved by
    /// `shift`, with `motion` texture units per pixel), sharpening off.
    Rgb upscale(ffx::Context& c, int32_t phase, bool reset, glm::vec2 shift = glm::vec2(0.0f),
                glm::vec2 motion = glm::vec2(0.0f)) {
        int32_t const n = phases(kRenderW, kDisplayW);
        glm::vec2 const j = jitterOf(phase, n);
        std::vector<uint8_t> const colour = toBytes(render(kRenderW, kRenderH, j, shift));
        upload(colorImage_, colour.data(), colour.size());
        uploadMotion(motionImage_, motion);
        ffx::DispatchDescUpscale d;
        d.color = fsrResource(colorImage_, ffx::kStateComputeRead);
        d.motionVectors = fsrResource(motionImage_, ffx::kStateComputeRead);
        d.output = fsrResource(outputImage_, ffx::kStateUnorderedAccess);
        d.jitterOffset = {j.x, j.y};
        d.motionVectorScale = {float(kRenderW), float(kRenderH)};
        d.renderSize = {kRenderW, kRenderH};
        d.upscaleSize = {kDisplayW, kDisplayH};
        d.reset = reset;
        return run(outputImage_, [&](VkCommandBuffer cmd) {
            d.commandList = cmd;
            EXPECT_EQ(api().dispatch(&c, &d.header), ffx::kOk);
        });
    }

    void makeUpscaleImages() {
        colorImage_ = input(VK_FORMAT_R8G8B8A8_UNORM, kRenderW, kRenderH);
        motionImage_ = input(VK_FORMAT_R16G16_SFLOAT, kRenderW, kRenderH);
        outputImage_ = output();
    }

    const test::VkTestDevice* dev_ = nullptr;
    test::TestOneShot shot_;
    OneShotContext& ctx_ = shot_.ctx;
    GpuAllocator& mem_ = shot_.mem;
    std::mutex& mutex_ = shot_.mutex;
    ffx::CreateBackendVulkanDesc backend_;
    std::vector<ffx::Context> contexts_ = std::vector<ffx::Context>();
    std::vector<GpuImage> images_;
    std::vector<VkBuffer> buffers_;
    FsrImage colorImage_;
    FsrImage motionImage_;
    FsrImage outputImage_;
};

TEST_F(FfxProviderDevice, ContextsAnswerTheirQueriesAndGo) {
    contexts_.reserve(4);
    ffx::Context& up = upscaler();
    ASSERT_NE(up, nullptr);
    ffx::QueryDescUpscaleResourceRequirements needs;
    ASSERT_EQ(api().query(&up, &needs.header), ffx::kOk);
    EXPECT_NE((needs.requiredResources | needs.optionalResources) & (1u << 4), 0u);  // reads a reactive mask
    ffx::Context& fg = frameGenerator();
    ASSERT_NE(fg, nullptr);
    ffx::DispatchDescUpscale wrongKind;
    EXPECT_EQ(api().dispatch(&fg, &wrongKind.header), ffx::kParameter);
    ffx::Context gone = up;
    EXPECT_EQ(api().destroyContext(&up, nullptr), ffx::kOk);
    EXPECT_EQ(up, nullptr);
    (void)gone;
}

TEST_F(FfxProviderDevice, UpscaleBeatsBilinearAndAccumulates) {
    contexts_.reserve(2);
    ffx::Context& c = upscaler();
    ASSERT_NE(c, nullptr);
    makeUpscaleImages();
    Rgb const truth = quantised(render(kDisplayW, kDisplayH, glm::vec2(0.0f)));
    Rgb const plain = bilinear(quantised(render(kRenderW, kRenderH, glm::vec2(0.0f))), kRenderW, kRenderH, kDisplayW,
                               kDisplayH);
    double const bilinearDb = psnr(plain, truth);

    double const firstDb = psnr(upscale(c, 0, true), truth);
    Rgb frame;
    for (int32_t i = 1; i < 8; ++i) frame = upscale(c, i, false);
    double const accumulatedDb = psnr(frame, truth);
    std::printf("upscale PSNR: bilinear %.2f dB, first frame %.2f dB, after 8 frames %.2f dB\n", bilinearDb, firstDb,
                accumulatedDb);
    EXPECT_GT(accumulatedDb, firstDb + 1.0);
    EXPECT_GT(accumulatedDb, bilinearDb + 1.0);

    // A reset forgets the history: the frame is a first frame again.
    double const afterReset = psnr(upscale(c, 0, true), truth);
    EXPECT_NEAR(afterReset, firstDb, 0.01);
}

TEST_F(FfxProviderDevice, PanningSceneKeepsItsHistoryThroughTheMotionVectors) {
    contexts_.reserve(2);
    ffx::Context& c = upscaler();
    ASSERT_NE(c, nullptr);
    makeUpscaleImages();
    // The scene moves 0.75 display pixels right per frame: a pixel's point
    // was 0.75 pixels to the left in the previous frame.
    glm::vec2 const step(0.75f / kDisplayW, 0.0f);
    glm::vec2 shift(0.0f);
    double firstDb = 0.0;
    Rgb frame;
    for (int32_t i = 0; i < 12; ++i) {
        shift += step;
        frame = upscale(c, i, i == 0, shift, -step);
        if (i == 0) firstDb = psnr(frame, quantised(render(kDisplayW, kDisplayH, glm::vec2(0.0f), shift)));
    }
    Rgb const truth = quantised(render(kDisplayW, kDisplayH, glm::vec2(0.0f), shift));
    Rgb const plain = bilinear(quantised(render(kRenderW, kRenderH, glm::vec2(0.0f), shift)), kRenderW, kRenderH,
                               kDisplayW, kDisplayH);
    double const panned = psnr(frame, truth);
    std::printf("panning upscale PSNR: bilinear %.2f dB, first frame %.2f dB, after 12 frames %.2f dB\n",
                psnr(plain, truth), firstDb, panned);
    EXPECT_GT(panned, firstDb);
    EXPECT_GT(panned, psnr(plain, truth));
}

glm::vec3 toYCoCg(glm::vec3 c) {
    return {0.25f * c.r + 0.5f * c.g + 0.25f * c.b, 0.5f * c.r - 0.5f * c.b, -0.25f * c.r + 0.5f * c.g - 0.25f * c.b};
}

TEST_F(FfxProviderDevice, EveryRatioStaysWithinTheRenderPixelsRangeUpToTheEdgesAndSharpens) {
    // The ratios of the qualities (native, quality, balanced, performance,
    // ultra performance) and an odd one, at sizes that cut the last blocks
    // and workgroups of a row or column: each picks its module by the render
    // pixels a block of output pixels spans.
    struct Case {
        uint32_t rw, rh, dw, dh;
    };
    Case const cases[] = {{50, 34, 50, 34},  {62, 42, 93, 63},  {55, 38, 93, 65},
                          {47, 33, 93, 65},  {31, 22, 93, 66},  {40, 29, 77, 61}};
    contexts_.reserve(std::size(cases));
    for (Case const& k : cases) {
        SCOPED_TRACE(std::to_string(k.rw) + "x" + std::to_string(k.rh) + " -> " + std::to_string(k.dw) + "x" +
                     std::to_string(k.dh));
        ffx::CreateContextDescUpscale desc;
        desc.flags = ffx::kUpscaleContextFlags;
        desc.maxRenderSize = {k.dw + 2, k.dh};  // holds the refused render size below
        desc.maxUpscaleSize = {k.dw, k.dh};
        backend_.header.next = nullptr;
        desc.header.next = &backend_.header;
        contexts_.push_back(nullptr);
        ffx::Context& c = contexts_.back();
        ASSERT_EQ(api().createContext(&c, &desc.header, nullptr), ffx::kOk);
        FsrImage const colour = input(VK_FORMAT_R8G8B8A8_UNORM, k.rw, k.rh);
        FsrImage const motion = input(VK_FORMAT_R16G16_SFLOAT, k.rw, k.rh);
        FsrImage const out = image(VK_FORMAT_R8G8B8A8_UNORM, k.dw, k.dh,
                                   VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                       VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
        Rgb const frame = quantised(render(k.rw, k.rh, glm::vec2(0.0f)));
        std::vector<uint8_t> const bytes = toBytes(frame);
        upload(colour, bytes.data(), bytes.size());
        uploadMotion(motion, glm::vec2(0.0f));
        // Each dispatch resets, so each output is this frame's estimate alone.
        auto upscaleAt = [&](float sharpness, ffx::Dimensions2D renderSize, ffx::ReturnCode expected) {
            ffx::DispatchDescUpscale d;
            d.color = fsrResource(colour, ffx::kStateComputeRead);
            d.motionVectors = fsrResource(motion, ffx::kStateComputeRead);
            d.output = fsrResource(out, ffx::kStateUnorderedAccess);
            d.motionVectorScale = {float(k.rw), float(k.rh)};
            d.renderSize = renderSize;
            d.upscaleSize = {k.dw, k.dh};
            d.reset = true;
            d.enableSharpening = sharpness > 0.0f;
            d.sharpness = sharpness;
            return run(out, [&](VkCommandBuffer cmd) {
                d.commandList = cmd;
                EXPECT_EQ(api().dispatch(&c, &d.header), expected);
            });
        };
        Rgb const plain = upscaleAt(0.0f, {k.rw, k.rh}, ffx::kOk);
        Rgb const sharp = upscaleAt(1.0f, {k.rw, k.rh}, ffx::kOk);

        // Every pixel of both, the last row and column too, lies in the colour
        // range (YCoCg) of the 3 x 3 render pixels around the render pixel
        // that holds it (edge pixels repeating past the frame), clamped to
        // 0..1 as RGB: inside the RGB bounds of that YCoCg box. The output's
        // 8 bits are the tolerance.
        auto renderAt = [&](int32_t x, int32_t y) {
            return frame[size_t(std::clamp(y, 0, int32_t(k.rh) - 1)) * k.rw +
                         size_t(std::clamp(x, 0, int32_t(k.rw) - 1))];
        };
        int outside = 0;
        int lifted = 0;
        int moved = 0;
        for (int32_t y = 0; y < int32_t(k.dh); ++y) {
            for (int32_t x = 0; x < int32_t(k.dw); ++x) {
                int32_t const hx = int32_t(std::floor((float(x) + 0.5f) * (float(k.rw) / float(k.dw))));
                int32_t const hy = int32_t(std::floor((float(y) + 0.5f) * (float(k.rh) / float(k.dh))));
                glm::vec3 lo(1e9f), hi(-1e9f), mean(0.0f);
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i) {
                        glm::vec3 const v = toYCoCg(renderAt(hx + i, hy + j));
                        lo = glm::min(lo, v);
                        hi = glm::max(hi, v);
                        mean += v / 9.0f;
                    }
                // R = Y + Co - Cg, G = Y + Cg, B = Y - Co - Cg.
                glm::vec3 const rgbLo(lo.x + lo.y - hi.z, lo.x + lo.z, lo.x - hi.y - hi.z);
                glm::vec3 const rgbHi(hi.x + hi.y - lo.z, hi.x + hi.z, hi.x - lo.y - lo.z);
                for (Rgb const* result : {&plain, &sharp}) {
                    glm::vec3 const v = (*result)[size_t(y) * k.dw + size_t(x)];
                    if (glm::any(glm::lessThan(v, rgbLo - 1.0f / 255.0f)) ||
                        glm::any(glm::greaterThan(v, rgbHi + 1.0f / 255.0f)))
                        ++outside;
                }
                // Sharpening moves the pixel away from the mean of those render pixels.
                glm::vec3 const p = toYCoCg(plain[size_t(y) * k.dw + size_t(x)]);
                glm::vec3 const q = toYCoCg(sharp[size_t(y) * k.dw + size_t(x)]);
                if (glm::length(q - p) > 4.0f / 255.0f) {
                    ++moved;
                    if (glm::length(q - mean) > glm::length(p - mean)) ++lifted;
                }
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(moved, int(k.dw * k.dh / 20));  // the scene's edges and rings do get sharper,
        EXPECT_GT(lifted, moved * 9 / 10);        // and away from the local mean

        // A render size above the display size is refused, even within the
        // context's maximum.
        upscaleAt(0.0f, {k.dw + 2, k.dh}, ffx::kParameter);
    }
}

TEST_F(FfxProviderDevice, GeneratedFrameLiesBetweenItsNeighbours) {
    contexts_.reserve(2);
    ffx::Context& c = frameGenerator();
    ASSERT_NE(c, nullptr);
    FsrImage const present = input(VK_FORMAT_R8G8B8A8_UNORM, kDisplayW, kDisplayH);
    FsrImage const motion = input(VK_FORMAT_R16G16_SFLOAT, kRenderW, kRenderH);
    FsrImage const out = output();
    // The scene moves 6 display pixels right and 3 down per frame.
    glm::vec2 const step(6.0f / kDisplayW, 3.0f / kDisplayH);
    Rgb const previous = quantised(render(kDisplayW, kDisplayH, glm::vec2(0.0f)));
    Rgb const current = quantised(render(kDisplayW, kDisplayH, glm::vec2(0.0f), step));
    Rgb const middle = quantised(render(kDisplayW, kDisplayH, glm::vec2(0.0f), 0.5f * step));

    uint64_t frame = 0;
    auto generate = [&](Rgb const& image, bool reset) {
        std::vector<uint8_t> const bytes = toBytes(image);
        upload(present, bytes.data(), bytes.size());
        uploadMotion(motion, -step);
        ++frame;
        return run(out, [&](VkCommandBuffer cmd) {
            ffx::ConfigureDescFrameGeneration config;
            config.frameGenerationEnabled = true;
            config.flags = ffx::kFrameGenerationNoSwapchainNotify;
            config.frameID = frame;
            EXPECT_EQ(api().configure(&c, &config.header), ffx::kOk);
            ffx::DispatchDescFrameGenerationPrepareCamera prepare;
            prepare.frameID = frame;
            prepare.commandList = cmd;
            prepare.renderSize = {kRenderW, kRenderH};
            prepare.motionVectorScale = {float(kRenderW), float(kRenderH)};
            prepare.reset = reset;
            prepare.motionVectors = fsrResource(motion, ffx::kStateComputeRead);
            EXPECT_EQ(api().dispatch(&c, &prepare.header), ffx::kOk);
            ffx::DispatchDescFrameGeneration d;
            d.commandList = cmd;
            d.presentColor = fsrResource(present, ffx::kStateComputeRead);
            d.outputs[0] = fsrResource(out, ffx::kStateUnorderedAccess);
            d.numGeneratedFrames = 1;
            d.reset = reset;
            d.frameID = frame;
            EXPECT_EQ(api().dispatch(&c, &d.header), ffx::kOk);
        });
    };
    Rgb const first = generate(previous, true);
    EXPECT_GT(psnr(first, previous), 40.0);  // nothing to interpolate from yet: the frame itself
    Rgb const generated = generate(current, false);
    double const genDb = psnr(generated, middle);
    double const prevDb = psnr(previous, middle);
    double const curDb = psnr(current, middle);
    std::printf("generated frame PSNR against the middle: generated %.2f dB, previous %.2f dB, current %.2f dB\n",
                genDb, prevDb, curDb);
    EXPECT_GT(genDb, prevDb + 3.0);
    EXPECT_GT(genDb, curDb + 3.0);

    // A frame identifier the configure did not announce is refused.
    ffx::DispatchDescFrameGeneration stale;
    stale.commandList = reinterpret_cast<void*>(uintptr_t{1});
    stale.numGeneratedFrames = 1;
    stale.frameID = frame + 5;
    stale.presentColor = fsrResource(present, ffx::kStateComputeRead);
    stale.outputs[0] = fsrResource(out, ffx::kStateUnorderedAccess);
    EXPECT_EQ(api().dispatch(&c, &stale.header), ffx::kError);
}

}  // namespace
}  // namespace qz::render::vk
