// The FSR provider's dispatches alone, on a headless Vulkan device (Mesa's
// lavapipe here), each iteration timed by GPU timestamps around it (manual
// time):
// - BM_FsrUpscaleDispatch: one upscale of a 640x360 frame to 1280x720 as
//   the renderer records it in "performance" (the frame's sharpness, 0.5;
//   every dispatch after the first keeps the history; the motion is a
//   steady pan of a third of a display pixel a frame, so the history is
//   resampled as in a moving view). Its baseline is one compute pass that
//   only writes every display pixel (16 x 16 invocations of 2 x 2 pixels,
//   the cheapest shape on lavapipe): the ratio is what the upscaler costs
//   against the least a display-size pass can cost (the goal: 6 or less).
// - BM_FsrFrameGenerationDispatch: the frame generator's configure, prepare
//   and dispatch at 1280x720 (the same pan), against the same baseline.
#include "render/vk/device/Barriers.h"
#include "render/vk/device/GpuMemory.h"
#include "render/vk/frame/FsrGlue.h"
#include "render/vk/resources/FfxApi.h"

#include <benchmark/benchmark.h>
#include <shaderc/shaderc.h>
#include <vulkan/vulkan.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qz::render::vk;

constexpr uint32_t kRenderW = 640;
constexpr uint32_t kRenderH = 360;
constexpr uint32_t kDisplayW = 1280;
constexpr uint32_t kDisplayH = 720;

/// A headless device with one queue, a command buffer, two timestamps and a
/// memory pool; `why` says what is missing when `ok` is false.
struct BenchDevice {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t family = 0;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VkQueryPool stamps = VK_NULL_HANDLE;
    float periodNs = 1.0f;
    GpuAllocator memory{};
    bool ok = false;
    std::string why;

    BenchDevice() {
        VkApplicationInfo app{};
        app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        app.pApplicationName = "qz_bench";
        app.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo ici{};
        ici.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        ici.pApplicationInfo = &app;
        if (vkCreateInstance(&ici, nullptr, &instance) != VK_SUCCESS) {
            why = "no Vulkan instance";
            return;
        }
        uint32_t count = 0;
        vkEnumeratePhysicalDevices(instance, &count, nullptr);
        std::vector<VkPhysicalDevice> gpus(count);
        vkEnumeratePhysicalDevices(instance, &count, gpus.data());
        for (VkPhysicalDevice g : gpus) {
            VkPhysicalDeviceProperties p{};
            vkGetPhysicalDeviceProperties(g, &p);
            if (p.apiVersion < VK_API_VERSION_1_3) continue;
            uint32_t families = 0;
            vkGetPhysicalDeviceQueueFamilyProperties(g, &families, nullptr);
            std::vector<VkQueueFamilyProperties> props(families);
            vkGetPhysicalDeviceQueueFamilyProperties(g, &families, props.data());
            for (uint32_t i = 0; i < families && gpu == VK_NULL_HANDLE; ++i)
                if ((props[i].queueFlags & VK_QUEUE_COMPUTE_BIT) != 0 && props[i].timestampValidBits > 0) {
                    gpu = g;
                    family = i;
                    periodNs = p.limits.timestampPeriod;
                }
        }
        if (gpu == VK_NULL_HANDLE) {
            why = "no Vulkan 1.3 device with timestamps on a compute queue";
            return;
        }
        float const priority = 1.0f;
        VkDeviceQueueCreateInfo qi{};
        qi.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        qi.queueFamilyIndex = family;
        qi.queueCount = 1;
        qi.pQueuePriorities = &priority;
        VkPhysicalDeviceVulkan13Features f13{};
        f13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
        f13.synchronization2 = VK_TRUE;
        VkDeviceCreateInfo dci{};
        dci.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        dci.pNext = &f13;
        dci.queueCreateInfoCount = 1;
        dci.pQueueCreateInfos = &qi;
        if (vkCreateDevice(gpu, &dci, nullptr, &device) != VK_SUCCESS) {
            why = "vkCreateDevice failed";
            return;
        }
        vkGetDeviceQueue(device, family, 0, &queue);
        VkCommandPoolCreateInfo pci{};
        pci.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        pci.queueFamilyIndex = family;
        vkCreateCommandPool(device, &pci, nullptr, &pool);
        VkCommandBufferAllocateInfo cai{};
        cai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        cai.commandPool = pool;
        cai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        cai.commandBufferCount = 1;
        vkAllocateCommandBuffers(device, &cai, &cmd);
        VkQueryPoolCreateInfo qpi{};
        qpi.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
        qpi.queryType = VK_QUERY_TYPE_TIMESTAMP;
        qpi.queryCount = 2;
        vkCreateQueryPool(device, &qpi, nullptr, &stamps);
        memory.device = device;
        vkGetPhysicalDeviceMemoryProperties(gpu, &memory.properties);
        memory.blockSize = 0;
        ok = true;
    }
    BenchDevice(BenchDevice const&) = delete;
    BenchDevice& operator=(BenchDevice const&) = delete;
    ~BenchDevice() {
        if (device != VK_NULL_HANDLE) {
            vkDeviceWaitIdle(device);
            memory.releaseAll();
            vkDestroyQueryPool(device, stamps, nullptr);
            vkDestroyCommandPool(device, pool, nullptr);
            vkDestroyDevice(device, nullptr);
        }
        if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
    }

    /// Records `work` and submits it; waits for the queue.
    void submit(std::function<void(VkCommandBuffer)> const& work) {
        vkResetCommandBuffer(cmd, 0);
        VkCommandBufferBeginInfo bi{};
        bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cmd, &bi);
        work(cmd);
        vkEndCommandBuffer(cmd);
        VkSubmitInfo si{};
        si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        si.commandBufferCount = 1;
        si.pCommandBuffers = &cmd;
        vkQueueSubmit(queue, 1, &si, VK_NULL_HANDLE);
        vkQueueWaitIdle(queue);
    }

    /// The GPU time of `work` in seconds, from timestamps around it.
    double timed(std::function<void(VkCommandBuffer)> const& work) {
        submit([&](VkCommandBuffer c) {
            vkCmdResetQueryPool(c, stamps, 0, 2);
            vkCmdWriteTimestamp2(c, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, stamps, 0);
            work(c);
            vkCmdWriteTimestamp2(c, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, stamps, 1);
        });
        std::array<uint64_t, 2> ticks{};
        vkGetQueryPoolResults(device, stamps, 0, 2, sizeof ticks, ticks.data(), sizeof(uint64_t),
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
        return double(ticks[1] - ticks[0]) * double(periodNs) * 1e-9;
    }
};

/// An image of the device's pool described for the provider.
struct BenchImage {
    GpuImage image;
    FsrImage desc;
};

BenchImage makeImage(BenchDevice& dev, VkFormat format, uint32_t w, uint32_t h, VkImageUsageFlags usage) {
    BenchImage out;
    createImage(out.image, dev.memory, format, w, h, 1, usage | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
    out.desc = FsrImage{out.image.image, format, w, h, usage};
    return out;
}

/// Clears `img` to `value` and leaves it in `layout` for compute reads and writes.
void clearTo(VkCommandBuffer cmd, BenchImage const& img, VkClearColorValue const& value, VkImageLayout layout) {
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

/// Fills `img` (RGBA8) with a pattern that has edges and gradients.
void fillPattern(BenchDevice& dev, BenchImage const& img) {
    VkBufferCreateInfo bci{};
    bci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bci.size = VkDeviceSize(img.desc.width) * img.desc.height * 4;
    bci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer staging = VK_NULL_HANDLE;
    vkCreateBuffer(dev.device, &bci, nullptr, &staging);
    VkMemoryRequirements req{};
    vkGetBufferMemoryRequirements(dev.device, staging, &req);
    Allocation const a =
        dev.memory.allocate(req, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    vkBindBufferMemory(dev.device, staging, a.memory, a.offset);
    auto* p = static_cast<uint8_t*>(a.mapped);
    for (uint32_t y = 0; y < img.desc.height; ++y)
        for (uint32_t x = 0; x < img.desc.width; ++x) {
            uint8_t* t = p + (size_t(y) * img.desc.width + x) * 4;
            t[0] = uint8_t(((x / 7 + y / 5) % 2) * 200 + 20);
            t[1] = uint8_t((x * 255) / img.desc.width);
            t[2] = uint8_t((x + 2 * y) % 97 * 2);
            t[3] = 255;
        }
    dev.submit([&](VkCommandBuffer cmd) {
        imageBarrier(cmd, imageBarrierInfo(img.image.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                                           VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT));
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {img.desc.width, img.desc.height, 1};
        vkCmdCopyBufferToImage(cmd, staging, img.image.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        imageBarrier(cmd, imageBarrierInfo(img.image.image, VK_IMAGE_ASPECT_COLOR_BIT,
                                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                           VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                                           VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                                           VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
    });
    vkDestroyBuffer(dev.device, staging, nullptr);
}

/// The provider's resources of the benchmark: a render-size frame with
/// motion and reactive mask, the display-size output and generated image.
struct FsrInputs {
    BenchImage colour, motion, reactive, output, generated;
    explicit FsrInputs(BenchDevice& dev) {
        constexpr VkImageUsageFlags kSampled = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        constexpr VkImageUsageFlags kStorage =
            VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        colour = makeImage(dev, VK_FORMAT_R8G8B8A8_UNORM, kRenderW, kRenderH, kSampled);
        motion = makeImage(dev, VK_FORMAT_R16G16_SFLOAT, kRenderW, kRenderH, kSampled);
        reactive = makeImage(dev, VK_FORMAT_R8_UNORM, kRenderW, kRenderH, kSampled);
        output = makeImage(dev, VK_FORMAT_R8G8B8A8_UNORM, kDisplayW, kDisplayH, kStorage);
        generated = makeImage(dev, VK_FORMAT_R8G8B8A8_UNORM, kDisplayW, kDisplayH, kStorage);
        fillPattern(dev, colour);
        dev.submit([&](VkCommandBuffer cmd) {
            // A third of a display pixel to the right per frame (texture units).
            VkClearColorValue pan{};
            pan.float32[0] = -1.0f / 3.0f / float(kDisplayW);
            clearTo(cmd, motion, pan, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            VkClearColorValue none{};
            clearTo(cmd, reactive, none, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            clearTo(cmd, output, none, VK_IMAGE_LAYOUT_GENERAL);
            clearTo(cmd, generated, none, VK_IMAGE_LAYOUT_GENERAL);
        });
    }
    void destroy(VkDevice device) {
        for (BenchImage* i : {&colour, &motion, &reactive, &output, &generated}) destroyImage(device, i->image);
    }
};

/// The backend description chain of a context on `dev`.
ffx::CreateBackendVulkanDesc backendOf(BenchDevice const& dev) {
    ffx::CreateBackendVulkanDesc b;
    b.vkDevice = dev.device;
    b.vkPhysicalDevice = dev.gpu;
    b.vkDeviceProcAddr = vkGetDeviceProcAddr;
    return b;
}

void BM_FsrUpscaleDispatch(benchmark::State& state) {
    BenchDevice dev;
    if (!dev.ok) {
        state.SkipWithError(dev.why.c_str());
        return;
    }
    FsrInputs in(dev);
    ffx::Api const& api = ffx::providerApi();
    ffx::CreateBackendVulkanDesc backend = backendOf(dev);
    ffx::CreateContextDescUpscaleVersion version;
    version.version = ffx::kUpscaleVersion;
    version.header.next = &backend.header;
    ffx::CreateContextDescUpscale create;
    create.flags = ffx::kUpscaleContextFlags;
    create.maxRenderSize = {kRenderW, kRenderH};
    create.maxUpscaleSize = {kDisplayW, kDisplayH};
    create.header.next = &version.header;
    ffx::Context context = nullptr;
    if (api.createContext(&context, &create.header, nullptr) != ffx::kOk) {
        state.SkipWithError("the upscaler context failed");
        in.destroy(dev.device);
        return;
    }
    int32_t frame = 0;
    ffx::ReturnCode rc = ffx::kOk;
    auto upscale = [&](VkCommandBuffer cmd) {
        float jitter[2] = {0.0f, 0.0f};
        ffx::QueryDescUpscaleJitterPhaseCount phases;
        int32_t count = 1;
        phases.renderWidth = kRenderW;
        phases.displayWidth = kDisplayW;
        phases.pOutPhaseCount = &count;
        api.query(&context, &phases.header);
        ffx::QueryDescUpscaleJitterOffset offset;
        offset.index = frame % count;
        offset.phaseCount = count;
        offset.pOutX = &jitter[0];
        offset.pOutY = &jitter[1];
        api.query(&context, &offset.header);
        ffx::DispatchDescUpscale d;
        d.commandList = cmd;
        d.color = fsrResource(in.colour.desc, ffx::kStateComputeRead);
        d.motionVectors = fsrResource(in.motion.desc, ffx::kStateComputeRead);
        d.reactive = fsrResource(in.reactive.desc, ffx::kStateComputeRead);
        d.output = fsrResource(in.output.desc, ffx::kStateUnorderedAccess);
        d.jitterOffset = {jitter[0], jitter[1]};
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
        if (ffx::ReturnCode const r = api.dispatch(&context, &d.header); r != ffx::kOk) rc = r;
    };
    for (int i = 0; i < 4; ++i) dev.timed(upscale);  // pipelines and history warm
    for (auto _ : state) state.SetIterationTime(dev.timed(upscale));
    if (rc != ffx::kOk) state.SkipWithError(("upscale dispatch failed: " + std::to_string(rc)).c_str());
    vkDeviceWaitIdle(dev.device);
    api.destroyContext(&context, nullptr);
    in.destroy(dev.device);
}
BENCHMARK(BM_FsrUpscaleDispatch)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

void BM_FsrFrameGenerationDispatch(benchmark::State& state) {
    BenchDevice dev;
    if (!dev.ok) {
        state.SkipWithError(dev.why.c_str());
        return;
    }
    FsrInputs in(dev);
    ffx::Api const& api = ffx::providerApi();
    ffx::CreateBackendVulkanDesc backend = backendOf(dev);
    ffx::CreateContextDescFrameGeneration create;
    create.displaySize = {kDisplayW, kDisplayH};
    create.maxRenderSize = {kRenderW, kRenderH};
    create.backBufferFormat = ffx::kFormatR8G8B8A8Unorm;
    create.header.next = &backend.header;
    ffx::Context context = nullptr;
    if (api.createContext(&context, &create.header, nullptr) != ffx::kOk) {
        state.SkipWithError("the frame generation context failed");
        in.destroy(dev.device);
        return;
    }
    // The upscaler's output of the benchmark: the pattern, upscaled.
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
    uint64_t frame = 0;
    ffx::ReturnCode rc = ffx::kOk;
    auto generate = [&](VkCommandBuffer cmd) {
        ++frame;
        ffx::ConfigureDescFrameGeneration config;
        config.frameGenerationEnabled = true;
        config.flags = ffx::kFrameGenerationNoSwapchainNotify;
        config.frameID = frame;
        ffx::ReturnCode r = api.configure(&context, &config.header);
        ffx::DispatchDescFrameGenerationPrepareCamera prepare;
        prepare.frameID = frame;
        prepare.commandList = cmd;
        prepare.renderSize = {kRenderW, kRenderH};
        prepare.motionVectorScale = {float(kRenderW), float(kRenderH)};
        prepare.reset = frame == 1;
        prepare.motionVectors = fsrResource(in.motion.desc, ffx::kStateComputeRead);
        if (r == ffx::kOk) r = api.dispatch(&context, &prepare.header);
        ffx::DispatchDescFrameGeneration d;
        d.commandList = cmd;
        d.presentColor = fsrResource(in.output.desc, ffx::kStateComputeRead);
        d.outputs[0] = fsrResource(in.generated.desc, ffx::kStateUnorderedAccess);
        d.numGeneratedFrames = 1;
        d.reset = frame == 1;
        d.frameID = frame;
        if (r == ffx::kOk) r = api.dispatch(&context, &d.header);
        if (r != ffx::kOk) rc = r;
    };
    for (int i = 0; i < 4; ++i) dev.timed(generate);
    for (auto _ : state) state.SetIterationTime(dev.timed(generate));
    if (rc != ffx::kOk) state.SkipWithError(("frame generation failed: " + std::to_string(rc)).c_str());
    vkDeviceWaitIdle(dev.device);
    api.destroyContext(&context, nullptr);
    in.destroy(dev.device);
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
        for (int x = 0; x < 2; ++x) {
            const ivec2 p = block + ivec2(x, y);
            if (p.x < pc.size.x && p.y < pc.size.y) imageStore(uOutput, p, pc.colour);
        }
}
)";

/// SPIR-V of `source` (a compute shader); empty with the error in `why`.
std::vector<uint32_t> compileCompute(char const* source, std::string& why) {
    shaderc_compiler_t compiler = shaderc_compiler_initialize();
    shaderc_compile_options_t options = shaderc_compile_options_initialize();
    shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
    shaderc_compile_options_set_optimization_level(options, shaderc_optimization_level_performance);
    shaderc_compilation_result_t result =
        shaderc_compile_into_spv(compiler, source, std::strlen(source), shaderc_compute_shader, "fill.comp", "main",
                                 options);
    std::vector<uint32_t> words;
    if (shaderc_result_get_compilation_status(result) == shaderc_compilation_status_success) {
        words.resize(shaderc_result_get_length(result) / 4);
        std::memcpy(words.data(), shaderc_result_get_bytes(result), words.size() * 4);
    } else {
        why = shaderc_result_get_error_message(result);
    }
    shaderc_result_release(result);
    shaderc_compile_options_release(options);
    shaderc_compiler_release(compiler);
    return words;
}

/// The baseline of both: the fill pass over the display-size output.
void fillBaseline(benchmark::State& state) {
    BenchDevice dev;
    if (!dev.ok) {
        state.SkipWithError(dev.why.c_str());
        return;
    }
    std::string why;
    std::vector<uint32_t> const words = compileCompute(kFillSource, why);
    if (words.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    FsrInputs in(dev);
    VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr};
    VkDescriptorSetLayoutCreateInfo li{};
    li.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    li.bindingCount = 1;
    li.pBindings = &binding;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    vkCreateDescriptorSetLayout(dev.device, &li, nullptr, &setLayout);
    VkPushConstantRange range{VK_SHADER_STAGE_COMPUTE_BIT, 0, 32};
    VkPipelineLayoutCreateInfo pl{};
    pl.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pl.setLayoutCount = 1;
    pl.pSetLayouts = &setLayout;
    pl.pushConstantRangeCount = 1;
    pl.pPushConstantRanges = &range;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    vkCreatePipelineLayout(dev.device, &pl, nullptr, &layout);
    VkShaderModuleCreateInfo mi{};
    mi.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    mi.codeSize = words.size() * 4;
    mi.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    vkCreateShaderModule(dev.device, &mi, nullptr, &module);
    VkComputePipelineCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ci.stage.module = module;
    ci.stage.pName = "main";
    ci.layout = layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    vkCreateComputePipelines(dev.device, VK_NULL_HANDLE, 1, &ci, nullptr, &pipeline);
    vkDestroyShaderModule(dev.device, module, nullptr);
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1};
    VkDescriptorPoolCreateInfo pi{};
    pi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    pi.maxSets = 1;
    pi.poolSizeCount = 1;
    pi.pPoolSizes = &size;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    vkCreateDescriptorPool(dev.device, &pi, nullptr, &pool);
    VkDescriptorSetAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    ai.descriptorPool = pool;
    ai.descriptorSetCount = 1;
    ai.pSetLayouts = &setLayout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    vkAllocateDescriptorSets(dev.device, &ai, &set);
    VkDescriptorImageInfo info{VK_NULL_HANDLE, in.output.image.view, VK_IMAGE_LAYOUT_GENERAL};
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstSet = set;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    w.pImageInfo = &info;
    vkUpdateDescriptorSets(dev.device, 1, &w, 0, nullptr);
    struct {
        int32_t size[2];
        int32_t pad[2];
        float colour[4];
    } push{{int32_t(kDisplayW), int32_t(kDisplayH)}, {0, 0}, {0.2f, 0.4f, 0.6f, 1.0f}};
    auto fill = [&](VkCommandBuffer cmd) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, layout, 0, 1, &set, 0, nullptr);
        vkCmdPushConstants(cmd, layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof push, &push);
        vkCmdDispatch(cmd, (kDisplayW + 31) / 32, (kDisplayH + 31) / 32, 1);
    };
    for (int i = 0; i < 4; ++i) dev.timed(fill);
    for (auto _ : state) state.SetIterationTime(dev.timed(fill));
    vkDeviceWaitIdle(dev.device);
    vkDestroyDescriptorPool(dev.device, pool, nullptr);
    vkDestroyPipeline(dev.device, pipeline, nullptr);
    vkDestroyPipelineLayout(dev.device, layout, nullptr);
    vkDestroyDescriptorSetLayout(dev.device, setLayout, nullptr);
    in.destroy(dev.device);
}

void BM_FsrUpscaleDispatch_baseline(benchmark::State& state) { fillBaseline(state); }
BENCHMARK(BM_FsrUpscaleDispatch_baseline)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

void BM_FsrFrameGenerationDispatch_baseline(benchmark::State& state) { fillBaseline(state); }
BENCHMARK(BM_FsrFrameGenerationDispatch_baseline)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

}  // namespace
