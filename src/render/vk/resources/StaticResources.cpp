#include "render/vk/resources/StaticResources.h"

#include "render/DebugText.h"
#include "render/translated/LightTextures.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/device/VkCheck.h"
#include "render/vk/resources/VkShaders.h"
#include "render/water/Ocean.h"
#include "scene/model/Environment.h"
#include "scene/model/Texture.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qz::render::vk {

namespace {

constexpr VkMemoryPropertyFlags kHostCoherent =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkImageLayout kReadOnly = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;

VkSampler createSampler(VkDevice device, StaticSampler which, float maxAnisotropy, VkSampler& out,
                        char const* callText) {
    VkSamplerCreateInfo const sci = staticSamplerInfo(which, maxAnisotropy);
    vkCheck(vkCreateSampler(device, &sci, nullptr, &out), callText);
    return out;
}

VkDescriptorPool createPool(VkDevice device, uint32_t maxSets,
                            std::vector<VkDescriptorPoolSize> const& sizes, VkDescriptorPool& out,
                            char const* callText) {
    VkDescriptorPoolCreateInfo pci{};
    pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    pci.maxSets = maxSets;
    pci.poolSizeCount = static_cast<uint32_t>(sizes.size());
    pci.pPoolSizes = sizes.data();
    vkCheck(vkCreateDescriptorPool(device, &pci, nullptr, &out), callText);
    return out;
}

void allocateSet(VkDevice device, VkDescriptorPool pool, VkDescriptorSetLayout layout,
                 VkDescriptorSet& out, char const* callText) {
    VkDescriptorSetAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    ai.descriptorPool = pool;
    ai.descriptorSetCount = 1;
    ai.pSetLayouts = &layout;
    vkCheck(vkAllocateDescriptorSets(device, &ai, &out), callText);
}

GpuBuffer frameBuffer(GpuAllocator& memory, VkDeviceSize bytes) {
    return createBuffer(memory, bytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, kHostCoherent);
}

VkWriteDescriptorSet bufferWrite(VkDescriptorSet set, uint32_t binding, VkDescriptorType type,
                                 VkDescriptorBufferInfo const* info) {
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstSet = set;
    w.dstBinding = binding;
    w.descriptorCount = 1;
    w.descriptorType = type;
    w.pBufferInfo = info;
    return w;
}

VkWriteDescriptorSet imageWrite(VkDescriptorSet set, uint32_t binding, VkDescriptorType type,
                                VkDescriptorImageInfo const* info) {
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstSet = set;
    w.dstBinding = binding;
    w.descriptorCount = 1;
    w.descriptorType = type;
    w.pImageInfo = info;
    return w;
}

/// Writes one combined image sampler at `binding` of `set`.
void writeSampled(VkDevice device, VkDescriptorSet set, uint32_t binding, VkSampler sampler,
                  VkImageView view, VkImageLayout layout) {
    VkDescriptorImageInfo const info{sampler, view, layout};
    VkWriteDescriptorSet const w =
        imageWrite(set, binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &info);
    vkUpdateDescriptorSets(device, 1, &w, 0, nullptr);
}

void createOcean(VkDevice device, GpuAllocator& memory, Layouts const& layouts,
                 OneShotContext const& oneShot, float maxAnisotropy, StaticResources& r) {
    ocean::Tables const& tables = ocean::buildCascades();
    VkDeviceSize const tableBytes = tables.h0.size() * sizeof(tables.h0[0]);

    r.oceanSpectrum = createBuffer(memory, kOceanSpectrumBytes,
                                   VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                   VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    r.oceanWork = createBuffer(memory, kOceanWorkBytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                               VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    createImage(r.oceanImage, memory, VK_FORMAT_R16G16B16A16_SFLOAT, kOceanImageSize, kOceanImageSize,
                kOceanLevels,
                VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT,
                VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, kOceanLayers);
    for (uint32_t level = 0; level < kOceanLevels; ++level) {
        VkImageViewCreateInfo vi{};
        vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        vi.image = r.oceanImage.image;
        vi.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
        vi.format = VK_FORMAT_R16G16B16A16_SFLOAT;
        vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, level, 1, 0, kOceanLayers};
        vkCheck(vkCreateImageView(device, &vi, nullptr, &r.oceanStorage[level]),
                "vkCreateImageView(device_, &vi, nullptr, &oceanStorage_[level])");
    }

    // The tables go up in one copy; the image is cleared to zero and left in
    // general layout for the compute passes. The last dependency also makes
    // the copied tables visible to every later shader read.
    UploadBatch batch;
    batch.buffers.push_back({r.oceanSpectrum.buffer, tables.h0.data(), std::min(tableBytes, kOceanSpectrumBytes), 0});
    VkImage const image = r.oceanImage.image;
    flush(oneShot, batch, [image](VkCommandBuffer cmd) {
        imageBarrier(cmd, imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                           VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_NONE,
                                           VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                           VK_ACCESS_2_TRANSFER_WRITE_BIT));
        VkClearColorValue const zero{};
        VkImageSubresourceRange const range{VK_IMAGE_ASPECT_COLOR_BIT, 0, kOceanLevels, 0, kOceanLayers};
        vkCmdClearColorImage(cmd, image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
        VkMemoryBarrier2 const tables =
            memoryBarrierInfo(VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                              VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_SHADER_READ_BIT);
        imageBarrier(cmd,
                     imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_GENERAL,
                                      VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                      VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                                      VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_SHADER_WRITE_BIT),
                     &tables);
    });

    createSampler(device, StaticSampler::Ocean, maxAnisotropy, r.oceanSampler,
                  "vkCreateSampler(device_, &sci, nullptr, &oceanSampler_)");

    constexpr VkShaderStageFlags kC = VK_SHADER_STAGE_COMPUTE_BIT;
    VkDescriptorSetLayoutBinding const bindings[4] = {
        {0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, kC, nullptr},
        {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, kC, nullptr},
        {2, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, kC, nullptr},
        {3, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, kC, nullptr},
    };
    VkDescriptorSetLayoutCreateInfo dl{};
    dl.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    dl.bindingCount = 4;
    dl.pBindings = bindings;
    vkCheck(vkCreateDescriptorSetLayout(device, &dl, nullptr, &r.oceanSetLayout),
            "vkCreateDescriptorSetLayout(device_, &dl, nullptr, &oceanSetLayout_)");

    VkPushConstantRange const push{kC, 0, kOceanPushBytes};
    VkPipelineLayoutCreateInfo pl{};
    pl.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pl.setLayoutCount = 1;
    pl.pSetLayouts = &r.oceanSetLayout;
    pl.pushConstantRangeCount = 1;
    pl.pPushConstantRanges = &push;
    vkCheck(vkCreatePipelineLayout(device, &pl, nullptr, &r.oceanLayout),
            "vkCreatePipelineLayout(device_, &pl, nullptr, &oceanLayout_)");

    std::span<const uint32_t> const code = shaderModule(kOceanShader);
    VkShaderModuleCreateInfo mi{};
    mi.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    mi.codeSize = code.size_bytes();
    mi.pCode = code.data();
    VkShaderModule module = VK_NULL_HANDLE;
    vkCheck(vkCreateShaderModule(device, &mi, nullptr, &module),
            "vkCreateShaderModule(device_, &mi, nullptr, &module)");
    VkComputePipelineCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ci.stage.module = module;
    ci.stage.pName = "main";
    ci.layout = r.oceanLayout;
    VkResult const made = vkCreateComputePipelines(device, layouts.pipelineCache, 1, &ci, nullptr, &r.oceanPipeline);
    vkDestroyShaderModule(device, module, nullptr);
    vkCheck(made, "vkCreateComputePipelines(device_, pipelineCache_, 1, &ci, nullptr, &oceanPipeline_)");

    createPool(device, kOceanPoolSets,
               {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kOceanPoolStorageBuffers},
                {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, kOceanPoolStorageImages}},
               r.oceanPool, "vkCreateDescriptorPool(device_, &pci, nullptr, &oceanPool_)");
    for (uint32_t s = 0; s < kOceanSets; ++s) {
        allocateSet(device, r.oceanPool, r.oceanSetLayout, r.oceanSets[s],
                    "vkAllocateDescriptorSets(device_, &ai, &oceanSets_[s])");
        VkDescriptorBufferInfo const spectrum =
            s == 0 ? VkDescriptorBufferInfo{r.oceanSpectrum.buffer, 0, kOceanSpectrum128Bytes}
                   : VkDescriptorBufferInfo{r.oceanSpectrum.buffer, kOceanSpectrum128Bytes, kOceanSpectrum64Bytes};
        VkDescriptorBufferInfo const work{r.oceanWork.buffer, 0, VK_WHOLE_SIZE};
        VkDescriptorImageInfo const src{VK_NULL_HANDLE, r.oceanStorage[kOceanSetLevels[s][0]], VK_IMAGE_LAYOUT_GENERAL};
        VkDescriptorImageInfo const dst{VK_NULL_HANDLE, r.oceanStorage[kOceanSetLevels[s][1]], VK_IMAGE_LAYOUT_GENERAL};
        VkWriteDescriptorSet const writes[4] = {
            bufferWrite(r.oceanSets[s], 0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &spectrum),
            bufferWrite(r.oceanSets[s], 1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &work),
            imageWrite(r.oceanSets[s], 2, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, &src),
            imageWrite(r.oceanSets[s], 3, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, &dst),
        };
        vkUpdateDescriptorSets(device, 4, writes, 0, nullptr);
    }
}

/// The 1 x 1 cube of six layers: made here rather than by createImage, which
/// knows no cube flag.
void createDefaultCube(VkDevice device, GpuAllocator& memory, GpuImage& img) {
    img = GpuImage{};
    VkImageCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    ci.flags = VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    ci.imageType = VK_IMAGE_TYPE_2D;
    ci.format = VK_FORMAT_R8G8B8A8_UNORM;
    ci.extent = {1, 1, 1};
    ci.mipLevels = 1;
    ci.arrayLayers = 6;
    ci.samples = VK_SAMPLE_COUNT_1_BIT;
    ci.tiling = VK_IMAGE_TILING_OPTIMAL;
    ci.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    vkCheck(vkCreateImage(device, &ci, nullptr, &img.image), "vkCreateImage(device_, &ci, nullptr, &img.image)");
    VkMemoryRequirements req{};
    vkGetImageMemoryRequirements(device, img.image, &req);
    Allocation const a = memory.allocate(req, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    vkCheck(vkBindImageMemory(device, img.image, a.memory, a.offset),
            "vkBindImageMemory(device_, img.image, a.memory, a.offset)");
    VkImageViewCreateInfo vi{};
    vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    vi.image = img.image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_CUBE;
    vi.format = VK_FORMAT_R8G8B8A8_UNORM;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 6};
    vkCheck(vkCreateImageView(device, &vi, nullptr, &img.view), "vkCreateImageView(device_, &vi, nullptr, &img.view)");
    img.cube = true;
}

ImageUpload oneLevelUpload(VkImage image, std::vector<uint8_t> const& bytes, uint32_t width, uint32_t height,
                           uint32_t layers) {
    ImageUpload u;
    u.image = image;
    u.levels.push_back({bytes.data(), bytes.size(), width, height});
    u.layers = layers;
    return u;
}

void createDefaultImages(VkDevice device, GpuAllocator& memory, Layouts const& layouts,
                         OneShotContext const& oneShot, StaticResources& r) {
    constexpr VkImageUsageFlags kUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    constexpr VkImageAspectFlags kColour = VK_IMAGE_ASPECT_COLOR_BIT;
    constexpr VkSampleCountFlagBits kOne = VK_SAMPLE_COUNT_1_BIT;

    std::vector<uint8_t> const white(4, 0xFF);
    createImage(r.whiteImage, memory, VK_FORMAT_R8G8B8A8_UNORM, 1, 1, 1, kUsage, kColour, kOne, 1);
    r.whiteSet = makeTextureSet(device, layouts.setLayout, r.staticPool, r.whiteImage.view, r.sceneSampler);

    std::vector<uint8_t> const font = bakeDebugFont();
    createImage(r.debugFontImage, memory, VK_FORMAT_R8_UNORM, kDebugFontWidth, kDebugFontHeight, 1, kUsage,
                kColour, kOne, 1);
    r.debugFontSet = makeTextureSet(device, layouts.setLayout, r.staticPool, r.debugFontImage.view, r.fontSampler);

    std::vector<uint8_t> const cube(4 * 6, 0xFF);
    createDefaultCube(device, memory, r.defaultCube);

    std::vector<uint8_t> const ramp = lightRampImage(scene::Environment{});
    createImage(r.lightRampImage, memory, VK_FORMAT_R8G8B8A8_UNORM, kRampImageWidth, kRampImageHeight, 1, kUsage,
                kColour, kOne, 1);

    std::vector<uint8_t> const cookies = cookieArray({}, {});
    constexpr size_t kCookieLayerBytes = size_t(kCookieSize) * kCookieSize * 4;
    r.cookieLayers = static_cast<uint32_t>(cookies.size() / kCookieLayerBytes);
    createImage(r.cookieImage, memory, VK_FORMAT_R8G8B8A8_UNORM, kCookieSize, kCookieSize, 1, kUsage, kColour,
                kOne, r.cookieLayers);

    UploadBatch batch;
    batch.images.push_back(oneLevelUpload(r.whiteImage.image, white, 1, 1, 1));
    batch.images.push_back(oneLevelUpload(r.debugFontImage.image, font, kDebugFontWidth, kDebugFontHeight, 1));
    batch.images.push_back(oneLevelUpload(r.defaultCube.image, cube, 1, 1, 6));
    batch.images.push_back(oneLevelUpload(r.lightRampImage.image, ramp, kRampImageWidth, kRampImageHeight, 1));
    batch.images.push_back(oneLevelUpload(r.cookieImage.image, cookies, kCookieSize, kCookieSize, r.cookieLayers));
    flush(oneShot, batch, {});
}

template <typename Handle, typename Destroy>
void release(VkDevice device, Handle& h, Destroy destroy) {
    if (h != VK_NULL_HANDLE) destroy(device, h, nullptr);
    h = VK_NULL_HANDLE;
}

} // namespace

VkSamplerCreateInfo staticSamplerInfo(StaticSampler which, float maxAnisotropy) {
    VkSamplerCreateInfo sci{};
    sci.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    sci.mipLodBias = 0.0f;
    sci.minLod = 0.0f;
    sci.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    sci.unnormalizedCoordinates = VK_FALSE;
    sci.compareOp = VK_COMPARE_OP_ALWAYS;

    auto filters = [&](VkFilter filter, VkSamplerMipmapMode mip) {
        sci.magFilter = filter;
        sci.minFilter = filter;
        sci.mipmapMode = mip;
    };
    auto address = [&](VkSamplerAddressMode mode) {
        sci.addressModeU = mode;
        sci.addressModeV = mode;
        sci.addressModeW = mode;
    };
    auto anisotropy = [&](float value) {
        sci.anisotropyEnable = maxAnisotropy > 1.0f ? VK_TRUE : VK_FALSE;
        sci.maxAnisotropy = sci.anisotropyEnable ? value : 1.0f;
    };
    constexpr VkSamplerAddressMode kClamp = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    constexpr VkSamplerAddressMode kRepeat = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    switch (which) {
    case StaticSampler::Scene:
        filters(VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR);
        address(kRepeat);
        anisotropy(maxAnisotropy);
        sci.maxLod = 1000.0f;
        break;
    case StaticSampler::Font:
        filters(VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST);
        address(kClamp);
        sci.maxLod = 0.0f;
        break;
    case StaticSampler::Post:
        filters(VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_NEAREST);
        address(kClamp);
        sci.maxLod = 0.0f;
        break;
    case StaticSampler::Blur:
        filters(VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR);
        address(kClamp);
        sci.maxLod = 1000.0f;
        break;
    case StaticSampler::Shadow:
        filters(VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_NEAREST);
        address(kClamp);
        sci.compareEnable = VK_TRUE;
        sci.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
        sci.maxLod = 0.0f;
        break;
    case StaticSampler::Ocean:
        filters(VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR);
        address(kRepeat);
        anisotropy(std::min(std::max(maxAnisotropy, 1.0f), static_cast<float>(ocean::kMaxAniso)));
        sci.maxLod = 1000.0f;
        break;
    }
    return sci;
}

VkDescriptorSet makeTextureSet(VkDevice device, VkDescriptorSetLayout setLayout, VkDescriptorPool pool,
                               VkImageView view, VkSampler sampler) {
    VkDescriptorSet set = VK_NULL_HANDLE;
    allocateSet(device, pool, setLayout, set, "vkAllocateDescriptorSets(device_, &ai, &set)");
    writeSampled(device, set, 0, sampler, view, kReadOnly);
    return set;
}

void createStaticResources(VulkanDevice const& d, GpuAllocator& memory, Layouts const& layouts,
                           OneShotContext const& oneShot, StaticResources& r) {
    VkDevice const device = d.device;
    float const aniso = d.maxAnisotropy;

    // 1. Samplers (the ocean's comes with the ocean).
    createSampler(device, StaticSampler::Scene, aniso, r.sceneSampler,
                  "vkCreateSampler(device_, &sci, nullptr, &sceneSampler_)");
    createSampler(device, StaticSampler::Font, aniso, r.fontSampler,
                  "vkCreateSampler(device_, &sci, nullptr, &fontSampler_)");
    createSampler(device, StaticSampler::Post, aniso, r.postSampler,
                  "vkCreateSampler(device_, &sci, nullptr, &postSampler_)");
    createSampler(device, StaticSampler::Blur, aniso, r.blurSampler,
                  "vkCreateSampler(device_, &sci, nullptr, &blurSampler_)");
    createSampler(device, StaticSampler::Shadow, aniso, r.shadowSampler,
                  "vkCreateSampler(device_, &sci, nullptr, &shadowSampler_)");

    // 2. The pool of the shadow, post, default-image and UI sets.
    createPool(device, kStaticPoolSets,
               {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kStaticPoolSamplers},
                {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kStaticPoolUniforms}},
               r.staticPool, "vkCreateDescriptorPool(device_, &pci, nullptr, &staticPool_)");

    // 3. The sun shadow map and each frame's shadow block and set.
    constexpr VkImageUsageFlags kDepthUsage =
        VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    createImage(r.sunShadowMap, memory, d.shadowFormat, kSunShadowWidth, kSunShadowHeight, 1, kDepthUsage,
                VK_IMAGE_ASPECT_DEPTH_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
    for (uint32_t i = 0; i < kFramesInFlight; ++i) {
        r.shadowBlocks[i] = frameBuffer(memory, kShadowBlockBytes);
        allocateSet(device, r.staticPool, layouts.shadowSetLayout, r.shadowSets[i],
                    "vkAllocateDescriptorSets(device_, &sai, &shadowSets_[i])");
        VkDescriptorImageInfo const map{r.shadowSampler, r.sunShadowMap.view, kReadOnly};
        VkDescriptorBufferInfo const block{r.shadowBlocks[i].buffer, 0, kShadowBlockBytes};
        VkWriteDescriptorSet const writes[2] = {
            imageWrite(r.shadowSets[i], 0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &map),
            bufferWrite(r.shadowSets[i], 1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &block),
        };
        vkUpdateDescriptorSets(device, 2, writes, 0, nullptr);
    }

    // 4. The translated shaders' shadow map; both maps start shader-readable.
    createImage(r.origShadowMap, memory, d.shadowFormat, kOrigShadowWidth, kOrigShadowHeight, 1, kDepthUsage,
                VK_IMAGE_ASPECT_DEPTH_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
    VkImage const sun = r.sunShadowMap.image;
    VkImage const orig = r.origShadowMap.image;
    submitOnce(oneShot, [sun, orig](VkCommandBuffer cmd) {
        VkImageMemoryBarrier2 barriers[2];
        VkImage const images[2] = {sun, orig};
        for (int k = 0; k < 2; ++k)
            barriers[k] = imageBarrierInfo(images[k], VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                           kReadOnly, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE,
                                           VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                           VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
        imageBarriers(cmd, barriers, 2);
    });

    // 5. The post set (written by the swapchain build).
    allocateSet(device, r.staticPool, layouts.setLayout, r.postSet,
                "vkAllocateDescriptorSets(device_, &ai, &postSet_)");

    // 6. Water blocks and the water, post-water and splash sets.
    createPool(device, kWaterPoolSets,
               {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kWaterPoolSamplers},
                {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kWaterPoolUniforms}},
               r.waterPool, "vkCreateDescriptorPool(device_, &wpci, nullptr, &waterPool_)");
    for (uint32_t i = 0; i < kFramesInFlight; ++i) {
        r.waterBlocks[i] = frameBuffer(memory, kWaterBlockBytes);
        allocateSet(device, r.waterPool, layouts.waterSetLayout, r.waterSets[i],
                    "vkAllocateDescriptorSets(device_, &wai, &waterSets_[i])");
        allocateSet(device, r.waterPool, layouts.postWaterSetLayout, r.postWaterSets[i],
                    "vkAllocateDescriptorSets(device_, &wai, &postWaterSets_[i])");
        for (VkDescriptorSet& s : r.splashSets[i])
            allocateSet(device, r.waterPool, layouts.splashSetLayout, s, "vkAllocateDescriptorSets(device_, &wai, &s)");
    }

    // 7. The FFT ocean.
    createOcean(device, memory, layouts, oneShot, aniso, r);

    // 8. Buffer and ocean bindings (no targets and no white image yet).
    writeTargetDescriptors(device, r, FrameTargets{});

    // 9. Default images and their sets.
    createDefaultImages(device, memory, layouts, oneShot, r);

    // 10. The translated shaders' frame blocks.
    createPool(device, kOrigStaticPoolSets, {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kOrigStaticPoolUniforms}},
               r.origStaticPool, "vkCreateDescriptorPool(device_, &upci, nullptr, &origStaticPool_)");
    auto frameBlockSet = [&](GpuBuffer& buffer, VkDescriptorSet& set) {
        buffer = frameBuffer(memory, kFrameBlockBytes);
        allocateSet(device, r.origStaticPool, layouts.origFrameLayout, set,
                    "vkAllocateDescriptorSets(device_, &fai, &set)");
        VkDescriptorBufferInfo const info{buffer.buffer, 0, kFrameBlockBytes};
        VkWriteDescriptorSet const w = bufferWrite(set, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &info);
        vkUpdateDescriptorSets(device, 1, &w, 0, nullptr);
    };
    for (uint32_t i = 0; i < kFramesInFlight; ++i) frameBlockSet(r.frameBlocks[i], r.frameBlockSets[i]);
    for (uint32_t i = 0; i < kFramesInFlight; ++i) frameBlockSet(r.mirrorFrameBlocks[i], r.mirrorFrameBlockSets[i]);
}

void writeTargetDescriptors(VkDevice device, StaticResources const& r, FrameTargets const& t) {
    VkImageView const white = r.whiteImage.view;
    auto orWhite = [white](VkImageView v) { return v != VK_NULL_HANDLE ? v : white; };

    for (uint32_t i = 0; i < kFramesInFlight; ++i) {
        if (r.waterSets[i] == VK_NULL_HANDLE) continue;
        VkDescriptorBufferInfo const block{r.waterBlocks[i].buffer, 0, kWaterBlockBytes};
        std::vector<VkWriteDescriptorSet> writes;
        writes.push_back(bufferWrite(r.waterSets[i], 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &block));
        writes.push_back(bufferWrite(r.postWaterSets[i], 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &block));
        for (VkDescriptorSet s : r.splashSets[i])
            writes.push_back(bufferWrite(s, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &block));
        vkUpdateDescriptorSets(device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);

        if (r.oceanImage.image != VK_NULL_HANDLE) {
            VkDescriptorImageInfo const ocean{r.oceanSampler, r.oceanImage.view, VK_IMAGE_LAYOUT_GENERAL};
            VkWriteDescriptorSet const w[2] = {
                imageWrite(r.waterSets[i], 4, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &ocean),
                imageWrite(r.postWaterSets[i], 5, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &ocean),
            };
            vkUpdateDescriptorSets(device, 2, w, 0, nullptr);
        }

        if (r.whiteImage.image != VK_NULL_HANDLE) {
            VkDescriptorImageInfo const scene{r.postSampler, orWhite(t.sceneCopy), kReadOnly};
            VkDescriptorImageInfo const depth{r.fontSampler, orWhite(t.depthCopy), kReadOnly};
            VkDescriptorImageInfo const ripples{r.postSampler, orWhite(t.ripples), kReadOnly};
            VkDescriptorImageInfo const blur{r.blurSampler, orWhite(t.filterBlur), kReadOnly};
            VkDescriptorImageInfo const feedback{r.blurSampler, orWhite(t.feedback), kReadOnly};
            VkDescriptorImageInfo const accum{r.fontSampler, orWhite(t.splashAccum), kReadOnly};
            VkDescriptorImageInfo const resolve{r.fontSampler, orWhite(t.splashResolve), kReadOnly};
            constexpr VkDescriptorType kCis = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            VkWriteDescriptorSet const w[10] = {
                imageWrite(r.waterSets[i], 1, kCis, &scene),
                imageWrite(r.waterSets[i], 2, kCis, &depth),
                imageWrite(r.waterSets[i], 3, kCis, &ripples),
                imageWrite(r.postWaterSets[i], 1, kCis, &depth),
                imageWrite(r.postWaterSets[i], 2, kCis, &blur),
                imageWrite(r.postWaterSets[i], 4, kCis, &feedback),
                imageWrite(r.postWaterSets[i], 3, kCis, &ripples),
                imageWrite(r.splashSets[i][0], 1, kCis, &depth),
                imageWrite(r.splashSets[i][1], 1, kCis, &accum),
                imageWrite(r.splashSets[i][2], 1, kCis, &resolve),
            };
            vkUpdateDescriptorSets(device, 10, w, 0, nullptr);
        }
    }

    if (t.sceneCopy == VK_NULL_HANDLE || t.depthCopy == VK_NULL_HANDLE) return;
    VkImageView const reflection = orWhite(t.reflection);
    for (StageSet const& e : t.waterStageSets) {
        if (reflection == VK_NULL_HANDLE) break;
        for (uint32_t s = 0; s < 16; ++s)
            if (e.mask & (1u << s)) writeSampled(device, e.set, s + 1, r.postSampler, reflection, kReadOnly);
    }
    for (StageSet const& e : t.screenStageSets) {
        for (uint32_t s = 0; s < 32; ++s) {
            if (!(e.mask & (1u << s))) continue;
            if (s < 16)
                writeSampled(device, e.set, s + 1, r.postSampler, t.sceneCopy, kReadOnly);
            else
                writeSampled(device, e.set, s - 16 + 1, r.fontSampler, t.depthCopy, kReadOnly);
        }
    }
}

void destroyStaticResources(VkDevice device, StaticResources& r) {
    release(device, r.origStaticPool, vkDestroyDescriptorPool);
    release(device, r.oceanPool, vkDestroyDescriptorPool);
    release(device, r.waterPool, vkDestroyDescriptorPool);
    release(device, r.staticPool, vkDestroyDescriptorPool);

    release(device, r.oceanPipeline, vkDestroyPipeline);
    release(device, r.oceanLayout, vkDestroyPipelineLayout);
    release(device, r.oceanSetLayout, vkDestroyDescriptorSetLayout);
    for (VkImageView& v : r.oceanStorage) release(device, v, vkDestroyImageView);

    for (GpuImage* img : {&r.cookieImage, &r.lightRampImage, &r.defaultCube, &r.debugFontImage, &r.whiteImage,
                          &r.oceanImage, &r.origShadowMap, &r.sunShadowMap})
        destroyImage(device, *img);

    auto releaseBuffer = [device](GpuBuffer& b) {
        if (b.buffer != VK_NULL_HANDLE) vkDestroyBuffer(device, b.buffer, nullptr);
        b = GpuBuffer{};
    };
    releaseBuffer(r.oceanWork);
    releaseBuffer(r.oceanSpectrum);
    for (FrameBuffers* list : {&r.mirrorFrameBlocks, &r.frameBlocks, &r.waterBlocks, &r.shadowBlocks})
        for (GpuBuffer& b : *list) releaseBuffer(b);

    for (VkSampler* s : {&r.oceanSampler, &r.shadowSampler, &r.blurSampler, &r.postSampler, &r.fontSampler,
                         &r.sceneSampler})
        release(device, *s, vkDestroySampler);

    r = StaticResources{};
}

} // namespace qz::render::vk
