// The FSR provider's dispatches alone, on the headless Vulkan device of the
// back end's tests (Mesa's lavapipe here), each iteration timed by GPU
// timestamps around it (manual time):
// - BM_FsrUpscaleDispatch: one upscale of a 640x360 frame to 1280x720 as
//   the renderer records it in "performance" (the frame's sharpness, 0.5;
//   every dispatch after the first keeps the history; the motion is a
//   steady pan of a third of a display pixel a frame, so the history is
//   resampled as in a moving view).
// - BM_FsrFrameGenerationDispatch: the frame generator's configure, prepare
//   and dispatch at 1280x720 with the same motion.
// The baseline of both is one compute pass that only writes every display
// pixel (16 x 16 invocations of 2 x 2 pixels, the cheapest shape on
// lavapipe): the ratios are what the provider's passes cost against the
// least a display-size pass can cost (the upscaler's goal: 6 or less).
#include "render/translated/ShaderTranslate.h"
#include "render/vk/VkTestDevice.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/frame/FsrGlue.h"
#include "render/vk/resources/FfxApi.h"
#include "render/vk/resources/TestOneShot.h"

#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qz::render::vk;

constexpr uint32_t kRenderW = 640;
constexpr uint32_t kRenderH = 360;
constexpr uint32_t kDisplayW = 1280;
constexpr uint32_t kDisplayH = 720;

/// The shared test device with a memory pool and two timestamps; `why`
/// says what is missing when `ok` is false.
struct BenchDevice {
    test::VkTestDevice const* dev = nullptr;
    test::TestOneShot shot;
    VkQueryPool stamps = VK_NULL_HANDLE;
    bool ok = false;
    std::string why;

    BenchDevice() {
        dev = test::vkTestDevice(why);
        if (dev == nullptr) return;
        if (!shot.open(*dev)) {
            why = "no command pool";
            return;
        }
        VkQueryPoolCreateInfo qi{};
        qi.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
        qi.queryType = VK_QUERY_TYPE_TIMESTAMP;
        qi.queryCount = 2;
        ok = vkCreateQueryPool(dev->device, &qi, nullptr, &stamps) == VK_SUCCESS;
        if (!ok) why = "no timestamp pool";
    }
    BenchDevice(BenchDevice const&) = delete;
    BenchDevice& operator=(BenchDevice const&) = delete;
    ~BenchDevice() {
        if (dev == nullptr) return;
        vkDeviceWaitIdle(dev->device);
        vkDestroyQueryPool(dev->device, stamps, nullptr);
        if (shot.pool != VK_NULL_HANDLE) shot.close(dev->device);
    }

    void submit(std::function<void(VkCommandBuffer)> const& work) const { test::runOneShot(*dev, work); }

    /// The GPU time of `work` in seconds, from timestamps around it.
    double timed(std::function<void(VkCommandBuffer)> const& work) const {
        submit([&](VkCommandBuffer c) {
            vkCmdResetQueryPool(c, stamps, 0, 2);
            vkCmdWriteTimestamp2(c, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, stamps, 0);
            work(c);
            vkCmdWriteTimestamp2(c, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, stamps, 1);
        });
        std::array<uint64_t, 2> ticks{};
        vkGetQueryPoolResults(dev->device, stamps, 0, 2, sizeof ticks, ticks.data(), sizeof(uint64_t),
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
        return double(ticks[1] - ticks[0]) * double(dev->properties.limits.timestampPeriod) * 1e-9;
    }
};

/// An image of the device's pool as the provider is told of it.
struct BenchImage {
    GpuImage image;
    FsrImage desc;
};

/// The provider's resources of the benchmarks: a render-size frame with its
/// motion and reactive mask, the display-size output and generated image.
struct FsrInputs {
    BenchDevice& dev;
    BenchImage colour, motion, reactive, output, generated;

    explicit FsrInputs(BenchDevice& d) : dev(d) {
        constexpr VkImageUsageFlags kSampled = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        constexpr VkImageUsageFlags kStorage =
            VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        colour = make(VK_FORMAT_R8G8B8A8_UNORM, kRenderW, kRenderH, kSampled);
        motion = make(VK_FORMAT_R16G16_SFLOAT, kRenderW, kRenderH, kSampled);
        reactive = make(VK_FORMAT_R8_UNORM, kRenderW, kRenderH, kSampled);
        output = make(VK_FORMAT_R8G8B8A8_UNORM, kDisplayW, kDisplayH, kStorage);
        generated = make(VK_FORMAT_R8G8B8A8_UNORM, kDisplayW, kDisplayH, kStorage);
        // A pattern with edges and gradients; the upload leaves it shader-read-only.
        std::vector<uint8_t> pattern(size_t(kRenderW) * kRenderH * 4);
        for (uint32_t y = 0; y < kRenderH; ++y)
            for (uint32_t x = 0; x < kRenderW; ++x) {
                uint8_t* t = pattern.data() + (size_t(y) * kRenderW + x) * 4;
                t[0] = uint8_t(((x / 7 + y / 5) % 2) * 200 + 20);
                t[1] = uint8_t((x * 255) / kRenderW);
                t[2] = uint8_t((x + 2 * y) % 97 * 2);
                t[3] = 255;
            }
        UploadBatch batch;
        ImageUpload u;
        u.image = colour.image.image;
        u.levels.push_back(ImageLevel{pattern.data(), pattern.size(), kRenderW, kRenderH});
        batch.images.push_back(std::move(u));
        flush(dev.shot.ctx, batch, {});
        dev.submit([&](VkCommandBuffer cmd) {
            // A third of a display pixel to the right per frame (texture units).
            VkClearColorValue pan{};
            pan.float32[0] = -1.0f / 3.0f / float(kDisplayW);
            clearTo(cmd, motion, pan, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            VkClearColorValue const none{};
            clearTo(cmd, reactive, none, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            clearTo(cmd, output, none, VK_IMAGE_LAYOUT_GENERAL);
            clearTo(cmd, generated, none, VK_IMAGE_LAYOUT_GENERAL);
        });
    }
    FsrInputs(FsrInputs const&) = delete;
    FsrInputs& operator=(FsrInputs const&) = delete;
    ~FsrInputs() {
        vkDeviceWaitIdle(dev.dev->device);
        for (BenchImage* i : {&colour, &motion, &reactive, &output, &generated})
            destroyImage(dev.dev->device, i->image);
    }

    BenchImage make(VkFormat format, uint32_t w, uint32_t h, VkImageUsageFlags usage) {
        BenchImage out;
        createImage(out.image, dev.shot.mem, format, w, h, 1, usage | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                    VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
        out.desc = FsrImage{out.image.image, format, w, h, usage};
        return out;
    }

    /// Clears `img` to `value` and leaves it in `layout` for compute reads and writes.
    static void clearTo(VkCommandBuffer cmd, BenchImage const& img, VkClearColorValue const& value,
                        VkImageLayout layout) {
        imageBarrier(cmd, imageBarrierInfo(img.image.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                                           VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT));
        VkImageSubresourceRange const range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdClearColorImage(cmd, img.image.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1, &range);
        imageBarrier(cmd, imageBarrierInfo(img.image.image, VK_IMAGE_ASPECT_COLOR_BIT,
                                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, layout, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                           VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                                           VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT));
    }
};

/// A provider context made from `create` (its chain ends in the Vulkan
/// back end of the device), destroyed with the record.
struct BenchContext {
    ffx::Context context = nullptr;
    bool ok = false;
    BenchContext(BenchDevice const& dev, ffx::Header& create, ffx::Header*& chainEnd) {
        backend.vkDevice = dev.dev->device;
        backend.vkPhysicalDevice = dev.dev->gpu;
        backend.vkDeviceProcAddr = vkGetDeviceProcAddr;
        chainEnd = &backend.header;
        ok = ffx::providerApi().createContext(&context, &create, nullptr) == ffx::kOk;
    }
    BenchContext(BenchContext const&) = delete;
    BenchContext& operator=(BenchContext const&) = delete;
    ~BenchContext() {
        if (context != nullptr) ffx::providerApi().destroyContext(&context, nullptr);
    }
    ffx::CreateBackendVulkanDesc backend;
};

/// Times `work` over the benchmark's iterations after `warmUp` rounds (the
/// pipelines made, the history filled); skips with `failure` when set after.
void timeIterations(benchmark::State& state, BenchDevice const& dev, std::function<void(VkCommandBuffer)> const& work,
                    std::string const& failure) {
    for (int i = 0; i < 4; ++i) dev.timed(work);
    for (auto _ : state) state.SetIterationTime(dev.timed(work));
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}

void BM_FsrUpscaleDispatch(benchmark::State& state) {
    BenchDevice dev;
    if (!dev.ok) return state.SkipWithError(dev.why.c_str());
    FsrInputs const in(dev);
    ffx::CreateContextDescUpscaleVersion version;
    version.version = ffx::kUpscaleVersion;
    ffx::CreateContextDescUpscale create;
    create.flags = ffx::kUpscaleContextFlags;
    create.maxRenderSize = {kRenderW, kRenderH};
    create.maxUpscaleSize = {kDisplayW, kDisplayH};
    create.header.next = &version.header;
    BenchContext c(dev, create.header, version.header.next);
    if (!c.ok) return state.SkipWithError("the upscaler context failed");
    ffx::Api const& api = ffx::providerApi();
    int32_t frame = 0;
    std::string failure;
    timeIterations(state, dev, [&](VkCommandBuffer cmd) {
        int32_t phases = 1;
        ffx::QueryDescUpscaleJitterPhaseCount count;
        count.renderWidth = kRenderW;
        count.displayWidth = kDisplayW;
        count.pOutPhaseCount = &phases;
        api.query(&c.context, &count.header);
        ffx::DispatchDescUpscale d;
        ffx::QueryDescUpscaleJitterOffset offset;
        offset.index = frame % phases;
        offset.phaseCount = phases;
        offset.pOutX = &d.jitterOffset.x;
        offset.pOutY = &d.jitterOffset.y;
        api.query(&c.context, &offset.header);
        d.commandList = cmd;
        d.color = fsrResource(in.colour.desc, ffx::kStateComputeRead);
        d.motionVectors = fsrResource(in.motion.desc, ffx::kStateComputeRead);
        d.reactive = fsrResource(in.reactive.desc, ffx::kStateComputeRead);
        d.output = fsrResource(in.output.desc, ffx::kStateUnorderedAccess);
        d.motionVectorScale = {float(kRenderW), float(kRenderH)};
        d.renderSize = {kRenderW, kRenderH};
        d.upscaleSize = {kDisplayW, kDisplayH};
        d.enableSharpening = true;
        d.sharpness = 0.5f;
        d.frameTimeDelta = 16.7f;
        d.preExposure = 1.0f;
        d.reset = frame == 0;
        d.viewSpaceToMetersFactor = 0.01f;
        ++frame;
        if (ffx::ReturnCode const r = api.dispatch(&c.context, &d.header); r != ffx::kOk)
            failure = "upscale dispatch failed: " + std::to_string(r);
    }, failure);
}
BENCHMARK(BM_FsrUpscaleDispatch)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

void BM_FsrFrameGenerationDispatch(benchmark::State& state) {
    BenchDevice dev;
    if (!dev.ok) return state.SkipWithError(dev.why.c_str());
    FsrInputs const in(dev);
    ffx::CreateContextDescFrameGeneration create;
    create.displaySize = {kDisplayW, kDisplayH};
    create.maxRenderSize = {kRenderW, kRenderH};
    create.backBufferFormat = ffx::kFormatR8G8B8A8Unorm;
    BenchContext c(dev, create.header, create.header.next);
    if (!c.ok) return state.SkipWithError("the frame generation context failed");
    // The frame it interpolates: the pattern, upscaled.
    dev.submit([&](VkCommandBuffer cmd) {
        imageBarrier(cmd, imageBarrierInfo(in.colour.image.image, VK_IMAGE_ASPECT_COLOR_BIT,
                                           VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                           VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                                           0, VK_PIPELINE_STAGE_2_BLIT_BIT, VK_ACCESS_2_TRANSFER_READ_BIT));
        imageBarrier(cmd, imageBarrierInfo(in.output.image.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_GENERAL,
                                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                                           0, VK_PIPELINE_STAGE_2_BLIT_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT));
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.srcOffsets[1] = {int32_t(kRenderW), int32_t(kRenderH), 1};
        blit.dstOffsets[1] = {int32_t(kDisplayW), int32_t(kDisplayH), 1};
        vkCmdBlitImage(cmd, in.colour.image.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, in.output.image.image,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
        imageBarrier(cmd, imageBarrierInfo(in.output.image.image, VK_IMAGE_ASPECT_COLOR_BIT,
                                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                           VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_BLIT_BIT,
                                           VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                                           VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
    });
    ffx::Api const& api = ffx::providerApi();
    uint64_t frame = 0;
    std::string failure;
    timeIterations(state, dev, [&](VkCommandBuffer cmd) {
        ++frame;
        ffx::ConfigureDescFrameGeneration config;
        config.frameGenerationEnabled = true;
        config.flags = ffx::kFrameGenerationNoSwapchainNotify;
        config.frameID = frame;
        ffx::ReturnCode r = api.configure(&c.context, &config.header);
        ffx::DispatchDescFrameGenerationPrepareCamera prepare;
        prepare.frameID = frame;
        prepare.commandList = cmd;
        prepare.renderSize = {kRenderW, kRenderH};
        prepare.motionVectorScale = {float(kRenderW), float(kRenderH)};
        prepare.reset = frame == 1;
        prepare.motionVectors = fsrResource(in.motion.desc, ffx::kStateComputeRead);
        if (r == ffx::kOk) r = api.dispatch(&c.context, &prepare.header);
        ffx::DispatchDescFrameGeneration d;
        d.commandList = cmd;
        d.presentColor = fsrResource(in.output.desc, ffx::kStateComputeRead);
        d.outputs[0] = fsrResource(in.generated.desc, ffx::kStateUnorderedAccess);
        d.numGeneratedFrames = 1;
        d.reset = frame == 1;
        d.frameID = frame;
        if (r == ffx::kOk) r = api.dispatch(&c.context, &d.header);
        if (r != ffx::kOk) failure = "frame generation failed: " + std::to_string(r);
    }, failure);
}
BENCHMARK(BM_FsrFrameGenerationDispatch)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

/// The baseline's compute pass: every pixel of the display-size image
/// written with one colour, 2 x 2 pixels per invocation.
constexpr char kFillSource[] = R"(#version 460
layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;
layout(set = 0, binding = 0, rgba8) uniform writeonly image2D uOutput;
layout(push_constant) uniform Fill { ivec2 size; vec4 colour; } pc;
void main() {
    const ivec2 block = ivec2(gl_GlobalInvocationID.xy) * 2;
    if (block.x >= pc.size.x || block.y >= pc.size.y) return;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) imageStore(uOutput, block + ivec2(x, y), pc.colour);
}
)";

/// The fill pass over an image of `in`: its pipeline, layouts and set.
struct FillPass {
    VkDevice device = VK_NULL_HANDLE;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;

    FillPass(VkDevice d, std::vector<uint32_t> const& words, VkImageView target) : device(d) {
        VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT,
                                             nullptr};
        VkDescriptorSetLayoutCreateInfo li{};
        li.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        li.bindingCount = 1;
        li.pBindings = &binding;
        vkCreateDescriptorSetLayout(device, &li, nullptr, &setLayout);
        VkPushConstantRange range{VK_SHADER_STAGE_COMPUTE_BIT, 0, 32};
        VkPipelineLayoutCreateInfo pl{};
        pl.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
        pl.setLayoutCount = 1;
        pl.pSetLayouts = &setLayout;
        pl.pushConstantRangeCount = 1;
        pl.pPushConstantRanges = &range;
        vkCreatePipelineLayout(device, &pl, nullptr, &layout);
        VkShaderModuleCreateInfo mi{};
        mi.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        mi.codeSize = words.size() * 4;
        mi.pCode = words.data();
        VkShaderModule module = VK_NULL_HANDLE;
        vkCreateShaderModule(device, &mi, nullptr, &module);
        VkComputePipelineCreateInfo ci{};
        ci.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
        ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        ci.stage.module = module;
        ci.stage.pName = "main";
        ci.layout = layout;
        vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &ci, nullptr, &pipeline);
        vkDestroyShaderModule(device, module, nullptr);
        VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1};
        VkDescriptorPoolCreateInfo pi{};
        pi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        pi.maxSets = 1;
        pi.poolSizeCount = 1;
        pi.pPoolSizes = &size;
        vkCreateDescriptorPool(device, &pi, nullptr, &pool);
        VkDescriptorSetAllocateInfo ai{};
        ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        ai.descriptorPool = pool;
        ai.descriptorSetCount = 1;
        ai.pSetLayouts = &setLayout;
        vkAllocateDescriptorSets(device, &ai, &set);
        VkDescriptorImageInfo info{VK_NULL_HANDLE, target, VK_IMAGE_LAYOUT_GENERAL};
        VkWriteDescriptorSet w{};
        w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w.dstSet = set;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        w.pImageInfo = &info;
        vkUpdateDescriptorSets(device, 1, &w, 0, nullptr);
    }
    FillPass(FillPass const&) = delete;
    FillPass& operator=(FillPass const&) = delete;
    ~FillPass() {
        vkDeviceWaitIdle(device);
        vkDestroyDescriptorPool(device, pool, nullptr);
        vkDestroyPipeline(device, pipeline, nullptr);
        vkDestroyPipelineLayout(device, layout, nullptr);
        vkDestroyDescriptorSetLayout(device, setLayout, nullptr);
    }
};

/// The baseline of both: the fill pass over the display-size output.
void fillBaseline(benchmark::State& state) {
    BenchDevice dev;
    if (!dev.ok) return state.SkipWithError(dev.why.c_str());
    std::string why;
    std::vector<uint32_t> const words = qz::render::original::compileGlsl(kFillSource, qz::render::original::GlslStage::compute, "fill.comp", why);
    if (words.empty()) return state.SkipWithError(why.c_str());
    FsrInputs const in(dev);
    FillPass const fill(dev.dev->device, words, in.output.image.view);
    struct {
        int32_t size[2];
        int32_t pad[2];
        float colour[4];
    } const push{{int32_t(kDisplayW), int32_t(kDisplayH)}, {0, 0}, {0.2f, 0.4f, 0.6f, 1.0f}};
    timeIterations(state, dev, [&](VkCommandBuffer cmd) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, fill.pipeline);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, fill.layout, 0, 1, &fill.set, 0, nullptr);
        vkCmdPushConstants(cmd, fill.layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof push, &push);
        vkCmdDispatch(cmd, (kDisplayW + 31) / 32, (kDisplayH + 31) / 32, 1);
    }, {});
}

void BM_FsrUpscaleDispatch_baseline(benchmark::State& state) { fillBaseline(state); }
BENCHMARK(BM_FsrUpscaleDispatch_baseline)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

void BM_FsrFrameGenerationDispatch_baseline(benchmark::State& state) { fillBaseline(state); }
BENCHMARK(BM_FsrFrameGenerationDispatch_baseline)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

}  // namespace
