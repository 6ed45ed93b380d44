// The project's own FSR 3 provider behind the FidelityFX API (FfxApi.h):
// a temporal upscaler (one compute pass that accumulates, sharpens and
// writes the output, over a history pair at display size) and a frame
// generator (one compute pass that interpolates the middle frame and keeps
// the current image for the next dispatch). Every dispatch is recorded into
// the caller's command buffer; nothing is submitted here.
//
// Each context owns its pipelines, a ring of descriptor sets per pipeline
// (more sets than frames in flight, so a set is never rewritten while a
// submitted frame may still read it), the image views of the resources it
// was handed (kept until the context goes, which the back end does at every
// swapchain rebuild, when the images change) and its history images.
#include "render/vk/resources/FfxApi.h"

#include "render/vk/device/Barriers.h"
#include "render/vk/resources/VkShaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <vector>

namespace qz::render::vk::ffx {
namespace {

constexpr char kUpscalerName[] = "qz upscaler 1.0";
constexpr char kFrameGenerationName[] = "qz frame generation 1.0";
constexpr uint64_t kUpscalerId = 0x71A0'0001;
constexpr uint64_t kFrameGenerationId = 0x71A0'0002;
/// Descriptor sets per pipeline: well above the two frames in flight.
constexpr uint32_t kRing = 8;
/// Both modules run workgroups of 32 x 2 invocations, each making a block of
/// 4 x 4 output pixels (CPU drivers such as lavapipe pay per invocation, and
/// a block shares its fetches).
constexpr uint32_t kBlock = 4;
constexpr uint32_t kGroupWidth = 32;
constexpr uint32_t kGroupHeight = 2;
/// Output pixels a workgroup makes, across and down.
constexpr uint32_t kGroupPixelsAcross = kGroupWidth * kBlock;
constexpr uint32_t kGroupPixelsDown = kGroupHeight * kBlock;
/// The upscaler's modules by patch side (4, 5, 6: index side - 4).
constexpr std::array<std::string_view, 3> kUpscaleModules{
    "vk/shaders/ffx_upscale.comp", "vk/shaders/ffx_upscale_p5.comp", "vk/shaders/ffx_upscale_p6.comp"};
/// Radius of a render sample's weight around its position, in output
/// pixels: a little over one, and at least three quarters of the sample
/// spacing, so that sparse samples (ultra performance) still reach every
/// pixel.
constexpr float kSampleReach = 1.25f;
constexpr float kSampleReachOfSpacing = 0.75f;
/// The accumulated sample weight of the history is capped here.
constexpr float kMaxHistoryWeight = 12.0f;
/// Resource bits of the requirements query.
constexpr uint64_t kNeedColor = 1u << 0;
constexpr uint64_t kNeedMotion = 1u << 2;
constexpr uint64_t kNeedReactive = 1u << 4;

/// A failed device call inside the provider (turned into kRuntimeError).
struct DeviceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void check(VkResult r, char const* what) {
    if (r != VK_SUCCESS) throw DeviceError(what);
}

struct OwnedImage {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
};

struct ComputePipeline {
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, kRing> sets{};
    uint32_t next = 0;
};

enum class Kind { Upscale, FrameGeneration };

/// The upscaler module's push block (68 bytes).
struct UpscalePush {
    int32_t renderSize[2];
    int32_t displaySize[2];
    float toRender[2];     ///< render / display size
    float scale[2];        ///< display / render size
    float jitter[2];       ///< render pixels, y up
    float motionScale[2];  ///< motion * motionScale = texture units
    int32_t reset;
    int32_t hasReactive;
    float maxWeight;
    float sharpness;       ///< 0..1
    float reach;           ///< 1 / (a sample's reach in output pixels)^2
};
static_assert(sizeof(UpscalePush) == 68);

/// What a context holds; `Kind` says which half is used.
struct ProviderContext {
    Kind kind = Kind::Upscale;
    VkDevice device = VK_NULL_HANDLE;
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;       ///< linear, clamp to edge
    VkDescriptorPool pool = VK_NULL_HANDLE;
    /// Views of the caller's images by (image, view format, width, height).
    std::map<std::tuple<VkImage, VkFormat, uint32_t, uint32_t>, VkImageView> views;
    /// Upscale: one per patch side (kUpscaleModules), made when first
    /// needed; frame generation: [0].
    std::array<ComputePipeline, 3> pipelines{};
    std::array<OwnedImage, 2> images{};       ///< the history pair / the kept-frame pair
    uint32_t current = 0;                     ///< images[current] holds the last result
    bool imagesReady = false;                 ///< the pair left VK_IMAGE_LAYOUT_UNDEFINED
    Dimensions2D maxRenderSize;               ///< upscale: the limit of renderSize
    Dimensions2D size;                        ///< upscale size / display size (the pair's size)

    // Frame generation: the last configure and prepare.
    bool enabled = false;
    uint64_t configuredFrame = 0;
    bool prepared = false;
    uint64_t preparedFrame = 0;
    bool preparedReset = false;
    Resource preparedMotion;
    FloatCoords2D preparedMotionScale;
    Dimensions2D preparedRenderSize;
};

template <typename T>
T const* findDesc(Header const* h, uint64_t type) {
    for (; h != nullptr; h = h->next)
        if (h->type == type) return reinterpret_cast<T const*>(h);
    return nullptr;
}

VkFormat vulkanFormat(uint32_t surface) {
    switch (surface) {
    case kFormatR16G16B16A16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case kFormatR32G32Float: return VK_FORMAT_R32G32_SFLOAT;
    case kFormatR8G8B8A8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case kFormatR8G8B8A8Srgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case kFormatB8G8R8A8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case kFormatB8G8R8A8Srgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case kFormatR16G16Float: return VK_FORMAT_R16G16_SFLOAT;
    case kFormatR8Unorm: return VK_FORMAT_R8_UNORM;
    case kFormatR32Float: return VK_FORMAT_R32_SFLOAT;
    default: return VK_FORMAT_UNDEFINED;
    }
}

uint32_t memoryType(VkPhysicalDevice gpu, uint32_t allowed, VkMemoryPropertyFlags wanted) {
    VkPhysicalDeviceMemoryProperties props{};
    vkGetPhysicalDeviceMemoryProperties(gpu, &props);
    for (uint32_t i = 0; i < props.memoryTypeCount; ++i)
        if ((allowed & (1u << i)) != 0 && (props.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
    throw DeviceError("no memory type");
}

void makeImage(ProviderContext const& c, OwnedImage& out, VkFormat format, Dimensions2D size) {
    VkImageCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    ci.imageType = VK_IMAGE_TYPE_2D;
    ci.format = format;
    ci.extent = {size.width, size.height, 1};
    ci.mipLevels = 1;
    ci.arrayLayers = 1;
    ci.samples = VK_SAMPLE_COUNT_1_BIT;
    ci.tiling = VK_IMAGE_TILING_OPTIMAL;
    ci.usage = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    check(vkCreateImage(c.device, &ci, nullptr, &out.image), "vkCreateImage");
    VkMemoryRequirements req{};
    vkGetImageMemoryRequirements(c.device, out.image, &req);
    VkMemoryAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = memoryType(c.gpu, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    check(vkAllocateMemory(c.device, &ai, nullptr, &out.memory), "vkAllocateMemory");
    check(vkBindImageMemory(c.device, out.image, out.memory, 0), "vkBindImageMemory");
    VkImageViewCreateInfo vi{};
    vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    vi.image = out.image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = format;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    check(vkCreateImageView(c.device, &vi, nullptr, &out.view), "vkCreateImageView");
}

/// A compute pipeline over `module` with `bindings` (combined samplers
/// first, then storage images) and a push block of `pushBytes`, and its
/// ring of sets from the context's pool.
void makePipeline(ProviderContext const& c, ComputePipeline& p, std::string_view module, uint32_t samplers,
                  uint32_t storage, uint32_t pushBytes) {
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (uint32_t i = 0; i < samplers + storage; ++i) {
        VkDescriptorSetLayoutBinding b{};
        b.binding = i;
        b.descriptorType = i < samplers ? VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER : VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        b.descriptorCount = 1;
        b.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
        bindings.push_back(b);
    }
    VkDescriptorSetLayoutCreateInfo li{};
    li.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    li.bindingCount = static_cast<uint32_t>(bindings.size());
    li.pBindings = bindings.data();
    check(vkCreateDescriptorSetLayout(c.device, &li, nullptr, &p.setLayout), "vkCreateDescriptorSetLayout");
    VkPushConstantRange range{VK_SHADER_STAGE_COMPUTE_BIT, 0, pushBytes};
    VkPipelineLayoutCreateInfo pl{};
    pl.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pl.setLayoutCount = 1;
    pl.pSetLayouts = &p.setLayout;
    pl.pushConstantRangeCount = 1;
    pl.pPushConstantRanges = &range;
    check(vkCreatePipelineLayout(c.device, &pl, nullptr, &p.layout), "vkCreatePipelineLayout");

    std::span<uint32_t const> const words = shaderModule(module);
    VkShaderModuleCreateInfo mi{};
    mi.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    mi.codeSize = words.size_bytes();
    mi.pCode = words.data();
    VkShaderModule sm = VK_NULL_HANDLE;
    check(vkCreateShaderModule(c.device, &mi, nullptr, &sm), "vkCreateShaderModule");
    VkComputePipelineCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ci.stage.module = sm;
    ci.stage.pName = "main";
    ci.layout = p.layout;
    VkResult const r = vkCreateComputePipelines(c.device, VK_NULL_HANDLE, 1, &ci, nullptr, &p.pipeline);
    vkDestroyShaderModule(c.device, sm, nullptr);
    check(r, "vkCreateComputePipelines");

    std::array<VkDescriptorSetLayout, kRing> layouts;
    layouts.fill(p.setLayout);
    VkDescriptorSetAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    ai.descriptorPool = c.pool;
    ai.descriptorSetCount = kRing;
    ai.pSetLayouts = layouts.data();
    check(vkAllocateDescriptorSets(c.device, &ai, p.sets.data()), "vkAllocateDescriptorSets");
}

void destroyContextObjects(ProviderContext& c) {
    VkDevice const d = c.device;
    for (auto& [key, view] : c.views) vkDestroyImageView(d, view, nullptr);
    c.views.clear();
    for (ComputePipeline& p : c.pipelines) {
        vkDestroyPipeline(d, p.pipeline, nullptr);
        vkDestroyPipelineLayout(d, p.layout, nullptr);
        vkDestroyDescriptorSetLayout(d, p.setLayout, nullptr);
        p = ComputePipeline{};
    }
    for (OwnedImage& img : c.images) {
        vkDestroyImageView(d, img.view, nullptr);
        vkDestroyImage(d, img.image, nullptr);
        vkFreeMemory(d, img.memory, nullptr);
        img = OwnedImage{};
    }
    vkDestroyDescriptorPool(d, c.pool, nullptr);
    vkDestroySampler(d, c.sampler, nullptr);
    c.pool = VK_NULL_HANDLE;
    c.sampler = VK_NULL_HANDLE;
}

void makeShared(ProviderContext& c) {
    VkSamplerCreateInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    si.magFilter = VK_FILTER_LINEAR;
    si.minFilter = VK_FILTER_LINEAR;
    si.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    si.addressModeU = si.addressModeV = si.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    si.maxLod = 0.0f;
    check(vkCreateSampler(c.device, &si, nullptr, &c.sampler), "vkCreateSampler");
    // The three upscale pipelines' rings: three samplers and three storage
    // images a set (frame generation needs fewer).
    std::array<VkDescriptorPoolSize, 2> sizes{{{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 9 * kRing},
                                               {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 9 * kRing}}};
    VkDescriptorPoolCreateInfo pi{};
    pi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    pi.maxSets = 3 * kRing;
    pi.poolSizeCount = static_cast<uint32_t>(sizes.size());
    pi.pPoolSizes = sizes.data();
    check(vkCreateDescriptorPool(c.device, &pi, nullptr, &c.pool), "vkCreateDescriptorPool");
}

bool positive(Dimensions2D d) {
    return d.width > 0 && d.height > 0;
}

/// Render pixels per output pixel along an axis, as the upscaler's
/// dispatch hands it to the module.
float toRender(uint32_t render, uint32_t display) {
    return float(render) / float(display);
}

/// The most render pixels that hold the output pixels of one 4-pixel run
/// of `display` output pixels (render <= display, so 1 to 4).
uint32_t heldSpan(uint32_t render, uint32_t display) {
    float const r = toRender(render, display);
    uint32_t most = 1;
    for (uint32_t k = 0; k < display; k += kBlock) {
        auto const held = [&](uint32_t x) { return uint32_t(std::floor((float(x) + 0.5f) * r)); };
        uint32_t const last = std::min(k + kBlock, display) - 1;
        most = std::max(most, held(last) - held(k) + 1);
    }
    return most;
}

/// The upscaler module for a render size within the display size: the
/// index into kUpscaleModules of the smallest patch (held span + 2) that
/// holds both axes.
size_t upscaleModule(Dimensions2D render, Dimensions2D display) {
    uint32_t const span = std::max(heldSpan(render.width, display.width), heldSpan(render.height, display.height));
    return std::clamp<size_t>(span, 2, 4) - 2;
}

ReturnCode createContextImpl(Context* context, Header* desc, AllocationCallbacks const*) {
    if (context == nullptr || desc == nullptr) return kParameter;
    auto const* backend = findDesc<CreateBackendVulkanDesc>(desc, kCreateBackendVulkan);
    if (backend == nullptr || backend->vkDevice == VK_NULL_HANDLE || backend->vkPhysicalDevice == VK_NULL_HANDLE)
        return kParameter;
    // The modules' workgroups must fit the device.
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(backend->vkPhysicalDevice, &props);
    if (props.limits.maxComputeWorkGroupInvocations < kGroupWidth * kGroupHeight ||
        props.limits.maxComputeWorkGroupSize[0] < kGroupWidth || props.limits.maxComputeWorkGroupSize[1] < kGroupHeight)
        return kNoProvider;
    auto* c = new (std::nothrow) ProviderContext;
    if (c == nullptr) return kOutOfMemory;
    c->device = backend->vkDevice;
    c->gpu = backend->vkPhysicalDevice;
    try {
        if (desc->type == kCreateContextUpscale) {
            auto const* d = reinterpret_cast<CreateContextDescUpscale const*>(desc);
            if (!positive(d->maxRenderSize) || !positive(d->maxUpscaleSize)) {
                delete c;
                return kParameter;
            }
            c->kind = Kind::Upscale;
            c->maxRenderSize = d->maxRenderSize;
            c->size = d->maxUpscaleSize;
            makeShared(*c);
            // The module of the largest render size; smaller ones make theirs when first used.
            size_t const module = upscaleModule(
                {std::min(d->maxRenderSize.width, c->size.width), std::min(d->maxRenderSize.height, c->size.height)},
                c->size);
            makePipeline(*c, c->pipelines[module], kUpscaleModules[module], 3, 3, sizeof(UpscalePush));
            for (OwnedImage& img : c->images) makeImage(*c, img, VK_FORMAT_R16G16B16A16_SFLOAT, c->size);
        } else if (desc->type == kCreateContextFrameGeneration) {
            auto const* d = reinterpret_cast<CreateContextDescFrameGeneration const*>(desc);
            if (!positive(d->displaySize) || vulkanFormat(d->backBufferFormat) == VK_FORMAT_UNDEFINED) {
                delete c;
                return kParameter;
            }
            c->kind = Kind::FrameGeneration;
            c->maxRenderSize = d->maxRenderSize;
            c->size = d->displaySize;
            makeShared(*c);
            makePipeline(*c, c->pipelines[0], "vk/shaders/ffx_framegen.comp", 2, 3, 32);
            for (OwnedImage& img : c->images) makeImage(*c, img, VK_FORMAT_R8G8B8A8_UNORM, c->size);
        } else {
            delete c;
            return kUnknownDescType;
        }
    } catch (DeviceError const&) {
        destroyContextObjects(*c);
        delete c;
        return kRuntimeError;
    } catch (std::out_of_range const&) {  // a module missing from the build
        destroyContextObjects(*c);
        delete c;
        return kNoProvider;
    }
    *context = c;
    return kOk;
}

ReturnCode destroyContextImpl(Context* context, AllocationCallbacks const*) {
    if (context == nullptr || *context == nullptr) return kParameter;
    auto* c = static_cast<ProviderContext*>(*context);
    destroyContextObjects(*c);
    delete c;
    *context = nullptr;
    return kOk;
}

// --- recording helpers -----------------------------------------------------

/// The view of a caller's image (made on first use); null when the
/// resource is empty or its format unknown.
VkImageView viewOf(ProviderContext& c, Resource const& r) {
    if (r.resource == nullptr) return VK_NULL_HANDLE;
    VkFormat const format = vulkanFormat(r.description.format);
    if (format == VK_FORMAT_UNDEFINED) return VK_NULL_HANDLE;
    auto const image = static_cast<VkImage>(r.resource);
    auto const key = std::make_tuple(image, format, r.description.width, r.description.height);
    if (auto it = c.views.find(key); it != c.views.end()) return it->second;
    VkImageViewCreateInfo vi{};
    vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    vi.image = image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = format;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    check(vkCreateImageView(c.device, &vi, nullptr, &view), "vkCreateImageView");
    c.views.emplace(key, view);
    return view;
}

/// One descriptor of a set: a sampled view in `layout`, or a storage view.
struct Binding {
    VkImageView view = VK_NULL_HANDLE;
    VkImageLayout layout = VK_IMAGE_LAYOUT_GENERAL;
    bool storage = false;
};

/// Takes the pipeline's next ring set, writes `bindings` into it and binds
/// pipeline and set.
void bindSet(ProviderContext const& c, ComputePipeline& p, VkCommandBuffer cmd, std::span<Binding const> bindings) {
    VkDescriptorSet const set = p.sets[p.next];
    p.next = (p.next + 1) % kRing;
    std::vector<VkDescriptorImageInfo> infos(bindings.size());
    std::vector<VkWriteDescriptorSet> writes(bindings.size());
    for (size_t i = 0; i < bindings.size(); ++i) {
        infos[i] = {bindings[i].storage ? VK_NULL_HANDLE : c.sampler, bindings[i].view, bindings[i].layout};
        VkWriteDescriptorSet& w = writes[i];
        w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w.dstSet = set;
        w.dstBinding = static_cast<uint32_t>(i);
        w.descriptorCount = 1;
        w.descriptorType =
            bindings[i].storage ? VK_DESCRIPTOR_TYPE_STORAGE_IMAGE : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &infos[i];
    }
    vkUpdateDescriptorSets(c.device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, p.pipeline);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, p.layout, 0, 1, &set, 0, nullptr);
}

/// Compute work before this dispatch (earlier dispatches of the context, in
/// this or an earlier submission) is done before this one reads or writes.
/// On first use the context's image pair leaves VK_IMAGE_LAYOUT_UNDEFINED
/// cleared to zero (the modules read it whole even when they discard it,
/// and undefined contents could hold NaNs).
void computeBarrier(ProviderContext& c, VkCommandBuffer cmd) {
    constexpr VkAccessFlags2 kCompute = VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT |
                                        VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT;
    constexpr VkPipelineStageFlags2 kCs = VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
    if (!c.imagesReady) {
        std::array<VkImageMemoryBarrier2, 2> toClear{};
        std::array<VkImageMemoryBarrier2, 2> toUse{};
        for (size_t i = 0; i < c.images.size(); ++i) {
            VkImage const image = c.images[i].image;
            toClear[i] = imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                          VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                                          VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
            toUse[i] = imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                        VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                        VK_ACCESS_2_TRANSFER_WRITE_BIT, kCs, kCompute);
        }
        imageBarriers(cmd, toClear.data(), static_cast<uint32_t>(toClear.size()));
        VkClearColorValue const zero{};
        VkImageSubresourceRange const range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        for (OwnedImage const& img : c.images)
            vkCmdClearColorImage(cmd, img.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
        imageBarriers(cmd, toUse.data(), static_cast<uint32_t>(toUse.size()));
    }
    VkMemoryBarrier2 const mb = memoryBarrierInfo(kCs, kCompute, kCs, kCompute);
    memoryBarrier(cmd, &mb);
}

uint32_t groups(uint32_t pixels, uint32_t side) {
    return (pixels + side - 1) / side;
}

bool fits(Dimensions2D size, Dimensions2D limit) {
    return positive(size) && size.width <= limit.width && size.height <= limit.height;
}

ProviderContext* contextOf(Context* context, Kind kind) {
    if (context == nullptr || *context == nullptr) return nullptr;
    auto* c = static_cast<ProviderContext*>(*context);
    return c->kind == kind ? c : nullptr;
}

ReturnCode dispatchUpscale(ProviderContext& c, DispatchDescUpscale const& d) {
    auto const cmd = static_cast<VkCommandBuffer>(d.commandList);
    // The module's patch holds the render pixels of a block of output
    // pixels for a render size up to the display size.
    if (cmd == VK_NULL_HANDLE || !fits(d.renderSize, c.maxRenderSize) || d.upscaleSize.width != c.size.width ||
        d.upscaleSize.height != c.size.height || !fits(d.renderSize, d.upscaleSize))
        return kParameter;
    VkImageView const color = viewOf(c, d.color);
    VkImageView const motion = viewOf(c, d.motionVectors);
    VkImageView const output = viewOf(c, d.output);
    VkImageView const reactive = viewOf(c, d.reactive);
    if (color == VK_NULL_HANDLE || motion == VK_NULL_HANDLE || output == VK_NULL_HANDLE) return kParameter;
    size_t const module = upscaleModule(d.renderSize, d.upscaleSize);
    ComputePipeline& pipeline = c.pipelines[module];
    if (pipeline.pipeline == VK_NULL_HANDLE)
        makePipeline(c, pipeline, kUpscaleModules[module], 3, 3, sizeof(UpscalePush));

    bool const reset = d.reset || !c.imagesReady;
    computeBarrier(c, cmd);
    c.imagesReady = true;
    OwnedImage const& history = c.images[c.current];
    OwnedImage const& next = c.images[1 - c.current];
    constexpr VkImageLayout kRead = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    std::array<Binding, 6> const bindings{{{color, kRead},
                                           {motion, kRead},
                                           {reactive != VK_NULL_HANDLE ? reactive : color, kRead},
                                           {history.view, VK_IMAGE_LAYOUT_GENERAL, true},
                                           {next.view, VK_IMAGE_LAYOUT_GENERAL, true},
                                           {output, VK_IMAGE_LAYOUT_GENERAL, true}}};
    bindSet(c, pipeline, cmd, bindings);
    float const spacing = std::max(float(d.upscaleSize.width) / float(d.renderSize.width),
                                   float(d.upscaleSize.height) / float(d.renderSize.height));
    float const reach = std::max(kSampleReach, kSampleReachOfSpacing * spacing);
    UpscalePush const push{{int32_t(d.renderSize.width), int32_t(d.renderSize.height)},
                           {int32_t(d.upscaleSize.width), int32_t(d.upscaleSize.height)},
                           {toRender(d.renderSize.width, d.upscaleSize.width),
                            toRender(d.renderSize.height, d.upscaleSize.height)},
                           {float(d.upscaleSize.width) / float(d.renderSize.width),
                            float(d.upscaleSize.height) / float(d.renderSize.height)},
                           {d.jitterOffset.x, d.jitterOffset.y},
                           {d.motionVectorScale.x / float(d.renderSize.width),
                            d.motionVectorScale.y / float(d.renderSize.height)},
                           reset ? 1 : 0,
                           reactive != VK_NULL_HANDLE ? 1 : 0,
                           kMaxHistoryWeight,
                           d.enableSharpening ? std::clamp(d.sharpness, 0.0f, 1.0f) : 0.0f,
                           1.0f / (reach * reach)};
    vkCmdPushConstants(cmd, pipeline.layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof push, &push);
    vkCmdDispatch(cmd, groups(d.upscaleSize.width, kGroupPixelsAcross), groups(d.upscaleSize.height, kGroupPixelsDown),
                  1);
    c.current = 1 - c.current;
    return kOk;
}

ReturnCode prepareFrameGeneration(ProviderContext& c, DispatchDescFrameGenerationPrepareCamera const& d) {
    if (d.commandList == nullptr) return kParameter;
    c.prepared = true;
    c.preparedFrame = d.frameID;
    c.preparedReset = d.reset;
    c.preparedMotion = d.motionVectors;
    c.preparedMotionScale = d.motionVectorScale;
    c.preparedRenderSize = d.renderSize;
    return kOk;
}

ReturnCode dispatchFrameGeneration(ProviderContext& c, DispatchDescFrameGeneration const& d) {
    auto const cmd = static_cast<VkCommandBuffer>(d.commandList);
    if (cmd == VK_NULL_HANDLE || d.numGeneratedFrames != 1) return kParameter;
    if (!c.enabled || c.configuredFrame != d.frameID) return kError;
    VkImageView const current = viewOf(c, d.presentColor);
    VkImageView const output = viewOf(c, d.outputs[0]);
    if (current == VK_NULL_HANDLE || output == VK_NULL_HANDLE) return kParameter;
    if (d.presentColor.description.width != c.size.width || d.presentColor.description.height != c.size.height)
        return kParameter;
    bool const motionKnown = c.prepared && c.preparedFrame == d.frameID && !c.preparedReset &&
                             positive(c.preparedRenderSize);
    VkImageView const motion = motionKnown ? viewOf(c, c.preparedMotion) : VK_NULL_HANDLE;
    bool const hasPrevious = c.imagesReady && !d.reset;

    computeBarrier(c, cmd);
    c.imagesReady = true;
    constexpr VkImageLayout kRead = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    std::array<Binding, 5> const bindings{{{current, kRead},
                                           {motion != VK_NULL_HANDLE ? motion : current, kRead},
                                           {c.images[c.current].view, VK_IMAGE_LAYOUT_GENERAL, true},
                                           {output, VK_IMAGE_LAYOUT_GENERAL, true},
                                           {c.images[1 - c.current].view, VK_IMAGE_LAYOUT_GENERAL, true}}};
    bindSet(c, c.pipelines[0], cmd, bindings);
    // Without motion the module's motion fetches read the colour, at
    // display size, and weigh it by 0.
    Dimensions2D const motionSize = motion != VK_NULL_HANDLE ? c.preparedRenderSize : c.size;
    struct {
        int32_t displaySize[2];
        float motionScale[2];
        int32_t hasPrevious;
        int32_t hasMotion;
        int32_t renderSize[2];
    } push{{int32_t(c.size.width), int32_t(c.size.height)},
           {motion != VK_NULL_HANDLE ? c.preparedMotionScale.x / float(c.preparedRenderSize.width) : 0.0f,
            motion != VK_NULL_HANDLE ? c.preparedMotionScale.y / float(c.preparedRenderSize.height) : 0.0f},
           hasPrevious ? 1 : 0,
           motion != VK_NULL_HANDLE ? 1 : 0,
           {int32_t(motionSize.width), int32_t(motionSize.height)}};
    vkCmdPushConstants(cmd, c.pipelines[0].layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof push, &push);
    vkCmdDispatch(cmd, groups(c.size.width, kGroupPixelsAcross), groups(c.size.height, kGroupPixelsDown), 1);
    c.current = 1 - c.current;
    c.prepared = false;
    return kOk;
}

ReturnCode dispatchImpl(Context* context, Header const* desc) {
    if (desc == nullptr) return kParameter;
    try {
        switch (desc->type) {
        case kDispatchUpscale: {
            ProviderContext* c = contextOf(context, Kind::Upscale);
            if (c == nullptr) return kParameter;
            return dispatchUpscale(*c, *reinterpret_cast<DispatchDescUpscale const*>(desc));
        }
        case kDispatchFrameGenerationPrepareCamera: {
            ProviderContext* c = contextOf(context, Kind::FrameGeneration);
            if (c == nullptr) return kParameter;
            return prepareFrameGeneration(*c, *reinterpret_cast<DispatchDescFrameGenerationPrepareCamera const*>(desc));
        }
        case kDispatchFrameGeneration: {
            ProviderContext* c = contextOf(context, Kind::FrameGeneration);
            if (c == nullptr) return kParameter;
            return dispatchFrameGeneration(*c, *reinterpret_cast<DispatchDescFrameGeneration const*>(desc));
        }
        default: return kUnknownDescType;
        }
    } catch (DeviceError const&) {
        return kRuntimeError;
    }
}

ReturnCode configureImpl(Context* context, Header const* desc) {
    if (desc == nullptr) return kParameter;
    if (desc->type != kConfigureFrameGeneration) return kUnknownDescType;
    ProviderContext* c = contextOf(context, Kind::FrameGeneration);
    if (c == nullptr) return kParameter;
    auto const* d = reinterpret_cast<ConfigureDescFrameGeneration const*>(desc);
    c->enabled = d->frameGenerationEnabled;
    c->configuredFrame = d->frameID;
    return kOk;
}

/// Element `index` (1-based) of the Halton sequence of `base`.
float halton(int32_t index, int32_t base) {
    float f = 1.0f;
    float r = 0.0f;
    for (int32_t i = index; i > 0; i /= base) {
        f /= float(base);
        r += f * float(i % base);
    }
    return r;
}

ReturnCode queryImpl(Context* context, Header* desc) {
    if (desc == nullptr) return kParameter;
    switch (desc->type) {
    case kQueryGetVersions: {
        auto* d = reinterpret_cast<QueryDescGetVersions*>(desc);
        if (d->outputCount == nullptr) return kParameter;
        char const* name = nullptr;
        uint64_t id = 0;
        if (d->createDescType == kCreateContextUpscale) name = kUpscalerName, id = kUpscalerId;
        if (d->createDescType == kCreateContextFrameGeneration) name = kFrameGenerationName, id = kFrameGenerationId;
        uint64_t const room = *d->outputCount;
        *d->outputCount = name != nullptr ? 1 : 0;
        if (name != nullptr && room > 0) {
            if (d->versionIds != nullptr) d->versionIds[0] = id;
            if (d->versionNames != nullptr) d->versionNames[0] = name;
        }
        return kOk;
    }
    case kQueryUpscaleJitterPhaseCount: {
        auto* d = reinterpret_cast<QueryDescUpscaleJitterPhaseCount*>(desc);
        if (d->pOutPhaseCount == nullptr || d->renderWidth == 0 || d->displayWidth == 0) return kParameter;
        double const ratio = double(d->displayWidth) / double(d->renderWidth);
        *d->pOutPhaseCount = std::max(1, int32_t(std::ceil(8.0 * ratio * ratio)));
        return kOk;
    }
    case kQueryUpscaleJitterOffset: {
        auto* d = reinterpret_cast<QueryDescUpscaleJitterOffset*>(desc);
        if (d->pOutX == nullptr || d->pOutY == nullptr || d->phaseCount <= 0) return kParameter;
        int32_t const i = ((d->index % d->phaseCount) + d->phaseCount) % d->phaseCount;
        *d->pOutX = halton(i + 1, 2) - 0.5f;
        *d->pOutY = halton(i + 1, 3) - 0.5f;
        return kOk;
    }
    case kQueryUpscaleResourceRequirements: {
        if (contextOf(context, Kind::Upscale) == nullptr) return kParameter;
        auto* d = reinterpret_cast<QueryDescUpscaleResourceRequirements*>(desc);
        d->requiredResources = kNeedColor | kNeedMotion;
        d->optionalResources = kNeedReactive;
        return kOk;
    }
    default: return kUnknownDescType;
    }
}

}  // namespace

Api const& providerApi() {
    static Api const api{createContextImpl, destroyContextImpl, configureImpl, queryImpl, dispatchImpl};
    return api;
}

uint32_t surfaceFormat(VkFormat format) {
    switch (format) {
    case VK_FORMAT_R16G16B16A16_SFLOAT: return kFormatR16G16B16A16Float;
    case VK_FORMAT_R32G32_SFLOAT: return kFormatR32G32Float;
    case VK_FORMAT_R8G8B8A8_UNORM: return kFormatR8G8B8A8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB: return kFormatR8G8B8A8Srgb;
    case VK_FORMAT_B8G8R8A8_UNORM: return kFormatB8G8R8A8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB: return kFormatB8G8R8A8Srgb;
    case VK_FORMAT_R16G16_SFLOAT: return kFormatR16G16Float;
    case VK_FORMAT_R8_UNORM: return kFormatR8Unorm;
    case VK_FORMAT_R32_SFLOAT: return kFormatR32Float;
    case VK_FORMAT_D32_SFLOAT:
    case VK_FORMAT_D32_SFLOAT_S8_UINT: return kFormatR32Float;
    case VK_FORMAT_D16_UNORM:
    case VK_FORMAT_D16_UNORM_S8_UINT: return kFormatR16Unorm;
    case VK_FORMAT_X8_D24_UNORM_PACK32:
    case VK_FORMAT_D24_UNORM_S8_UINT: return kFormatR32Uint;
    case VK_FORMAT_S8_UINT: return kFormatR8Uint;
    default: return kFormatUnknown;
    }
}

}  // namespace qz::render::vk::ffx
