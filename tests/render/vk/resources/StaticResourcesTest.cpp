#include "render/vk/resources/StaticResources.h"

#include "render/DebugText.h"
#include "render/translated/LightTextures.h"
#include "render/translated/ShaderTranslate.h"
#include "render/vk/VkTestDevice.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/resources/PipelineCache.h"
#include "render/water/Ocean.h"
#include "scene/model/Environment.h"

#include <gtest/gtest.h>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace qz::render::vk {
namespace {

using test::VkTestDevice;

// --- Sampler parameters (no device) -----------------------------------------

TEST(StaticSamplerInfo, FollowsTheSamplerTable) {
    constexpr auto kLinear = VK_FILTER_LINEAR;
    constexpr auto kNearest = VK_FILTER_NEAREST;
    constexpr auto kMipL = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    constexpr auto kMipN = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    constexpr auto kRepeat = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    constexpr auto kClamp = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    struct Case {
        const char* name;
        StaticSampler which;
        float deviceAniso;
        VkFilter filter;
        VkSamplerMipmapMode mip;
        VkSamplerAddressMode address;
        float aniso;  // 0 = off
        bool compare;
        float maxLod;
    };
    const Case cases[] = {
        {"scene at 16", StaticSampler::Scene, 16, kLinear, kMipL, kRepeat, 16, false, 1000},
        {"scene at 1", StaticSampler::Scene, 1, kLinear, kMipL, kRepeat, 0, false, 1000},
        {"scene at 4", StaticSampler::Scene, 4, kLinear, kMipL, kRepeat, 4, false, 1000},
        {"ocean at 16 is capped", StaticSampler::Ocean, 16, kLinear, kMipL, kRepeat, 8, false, 1000},
        {"ocean at 4", StaticSampler::Ocean, 4, kLinear, kMipL, kRepeat, 4, false, 1000},
        {"ocean at 1", StaticSampler::Ocean, 1, kLinear, kMipL, kRepeat, 0, false, 1000},
        {"font", StaticSampler::Font, 16, kNearest, kMipN, kClamp, 0, false, 0},
        {"post", StaticSampler::Post, 16, kLinear, kMipN, kClamp, 0, false, 0},
        {"blur", StaticSampler::Blur, 16, kLinear, kMipL, kClamp, 0, false, 1000},
        {"shadow", StaticSampler::Shadow, 16, kLinear, kMipN, kClamp, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VkSamplerCreateInfo s = staticSamplerInfo(c.which, c.deviceAniso);
        EXPECT_EQ(s.sType, VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
        EXPECT_EQ(s.magFilter, c.filter);
        EXPECT_EQ(s.minFilter, c.filter);
        EXPECT_EQ(s.mipmapMode, c.mip);
        EXPECT_EQ(s.addressModeU, c.address);
        EXPECT_EQ(s.addressModeV, c.address);
        EXPECT_EQ(s.addressModeW, c.address);
        EXPECT_EQ(s.anisotropyEnable == VK_TRUE, c.aniso > 0);
        if (c.aniso > 0) {
            EXPECT_EQ(s.maxAnisotropy, c.aniso);
        }
        EXPECT_EQ(s.compareEnable == VK_TRUE, c.compare);
        if (c.compare) {
            EXPECT_EQ(s.compareOp, VK_COMPARE_OP_LESS_OR_EQUAL);
        }
        EXPECT_EQ(s.maxLod, c.maxLod);
        EXPECT_EQ(s.minLod, 0.0f);
        EXPECT_EQ(s.mipLodBias, 0.0f);
        EXPECT_EQ(s.borderColor, VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK);
        EXPECT_EQ(s.unnormalizedCoordinates, VK_FALSE);
    }
}

// --- On the device -----------------------------------------------------------

// A compute probe that reads back what a descriptor points at. Any
// descriptor of the resources under test is copied into the probe set
// (vkUpdateDescriptorSets copies), so the fragment-only sets can be read
// from a compute shader too.
constexpr const char* kProbeSource = R"(#version 450
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) uniform sampler2D t2d;
layout(set = 0, binding = 1) uniform sampler2DArray t2da;
layout(set = 0, binding = 2) uniform samplerCube tcube;
layout(set = 0, binding = 3) uniform Head { uvec4 head; };
layout(std430, set = 0, binding = 4) buffer Out { ivec4 info[4]; vec4 texels[]; };
layout(std430, set = 0, binding = 5) readonly buffer Src { vec4 src[]; };
layout(set = 0, binding = 6, rgba16f) uniform readonly image2DArray imgA;
layout(set = 0, binding = 7, rgba16f) uniform readonly image2DArray imgB;
layout(push_constant) uniform P { int mode; int count; } pc;
void main() {
    uint gid = gl_GlobalInvocationID.x;
    uint stride = gl_NumWorkGroups.x * 64u;
    if (pc.mode == 0) {
        ivec2 s = textureSize(t2d, 0);
        if (gid == 0u) info[0] = ivec4(s, textureQueryLevels(t2d), 0);
        for (uint i = gid; i < uint(pc.count); i += stride)
            texels[i] = texelFetch(t2d, ivec2(int(i) % s.x, int(i) / s.x), 0);
    } else if (pc.mode == 1) {
        ivec3 s = textureSize(t2da, 0);
        if (gid == 0u) info[0] = ivec4(s, textureQueryLevels(t2da));
        for (uint i = gid; i < uint(pc.count); i += stride)
            texels[i] = texelFetch(t2da, ivec3(int(i) % s.x, (int(i) / s.x) % s.y, int(i) / (s.x * s.y)), 0);
    } else if (pc.mode == 2) {
        if (gid == 0u) {
            info[0] = ivec4(textureSize(tcube, 0), textureQueryLevels(tcube), 0);
            vec3 d[6] = vec3[](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),
                               vec3(0, 0, 1), vec3(0, 0, -1));
            for (int f = 0; f < 6; ++f) texels[f] = textureLod(tcube, d[f], 0.0);
        }
    } else if (pc.mode == 3) {
        if (gid == 0u) info[0] = ivec4(head);
    } else if (pc.mode == 4) {
        if (gid == 0u) info[0] = ivec4(src.length(), 0, 0, 0);
        for (uint i = gid; i < uint(pc.count); i += stride) texels[i] = src[i];
    } else {
        if (gid == 0u) {
            info[0] = ivec4(imageSize(imgA), 0);
            info[1] = ivec4(imageSize(imgB), 0);
        }
    }
}
)";

enum ProbeBinding : uint32_t { k2D = 0, k2DArray = 1, kCube = 2, kUbo = 3, kOut = 4, kSrc = 5, kImgA = 6, kImgB = 7 };

VkDescriptorSetLayout makeSetLayout(VkDevice device, SetLayoutId id) {
    std::vector<VkDescriptorSetLayoutBinding> b;
    for (const SetBinding& s : setLayoutBindings(id)) b.push_back({s.binding, s.type, s.count, s.stages, nullptr});
    VkDescriptorSetLayoutCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    ci.bindingCount = static_cast<uint32_t>(b.size());
    ci.pBindings = b.data();
    VkDescriptorSetLayout l = VK_NULL_HANDLE;
    EXPECT_EQ(vkCreateDescriptorSetLayout(device, &ci, nullptr, &l), VK_SUCCESS);
    return l;
}

/// What the probe read: info words and texels.
struct Probe {
    glm::ivec4 info0{0};
    glm::ivec4 info1{0};
    std::vector<float> texels;  // 4 floats per texel
};

constexpr VkDeviceSize kOutBytes = 64 + 16ull * 256 * 256 * 16 + 16;

class StaticResourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        dev_ = test::vkTestDevice(why);
        if (!dev_) return;
        VkDevice device = dev_->device;
        layouts_.pipelineCache = createPipelineCache(device, {});
        layouts_.setLayout = makeSetLayout(device, SetLayoutId::Set);
        layouts_.shadowSetLayout = makeSetLayout(device, SetLayoutId::Shadow);
        layouts_.waterSetLayout = makeSetLayout(device, SetLayoutId::Water);
        layouts_.postWaterSetLayout = makeSetLayout(device, SetLayoutId::PostWater);
        layouts_.splashSetLayout = makeSetLayout(device, SetLayoutId::Splash);
        layouts_.origFrameLayout = makeSetLayout(device, SetLayoutId::OrigFrame);
        layouts_.origMatLayout = makeSetLayout(device, SetLayoutId::OrigMat);

        VkCommandPoolCreateInfo pci{};

        pci.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        pci.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
        pci.queueFamilyIndex = dev_->queueFamily;
        vkCreateCommandPool(device, &pci, nullptr, &uploadPool_);
        oneShot_.device = device;
        oneShot_.queue = dev_->queue;
        oneShot_.queueMutex = &queueMutex_;
        oneShot_.uploadPool = uploadPool_;
        oneShot_.memoryProperties = dev_->memory;
        oneShot_.granularity = dev_->properties.limits.bufferImageGranularity;

        memory_.device = device;
        memory_.properties = dev_->memory;
        memory_.granularity = dev_->properties.limits.bufferImageGranularity;
        device_.device = device;
        device_.shadowFormat = VK_FORMAT_D32_SFLOAT;
        device_.maxAnisotropy = 1.0f;  // the test device does not enable anisotropic filtering
        createStaticResources(device_, memory_, layouts_, oneShot_, r_);
        makeProbe();
    }

    static void TearDownTestSuite() {
        if (!dev_) return;
        VkDevice device = dev_->device;
        vkDeviceWaitIdle(device);
        destroyStaticResources(device, r_);
        vkDestroyPipeline(device, probePipeline_, nullptr);
        vkDestroyPipelineLayout(device, probeLayout_, nullptr);
        vkDestroyDescriptorPool(device, probePool_, nullptr);
        vkDestroyDescriptorSetLayout(device, probeSetLayout_, nullptr);
        for (VkBuffer b : {outBuffer_, headBuffer_}) vkDestroyBuffer(device, b, nullptr);
        destroyLayouts(device, layouts_);
        vkDestroyCommandPool(device, uploadPool_, nullptr);
        memory_.releaseAll();
    }

    void SetUp() override {
        if (!dev_) GTEST_SKIP() << "no Vulkan device";
    }

    static void makeProbe() {
        VkDevice device = dev_->device;
        constexpr VkShaderStageFlags kC = VK_SHADER_STAGE_COMPUTE_BIT;
        const VkDescriptorSetLayoutBinding b[8] = {
            {k2D, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, kC, nullptr},
            {k2DArray, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, kC, nullptr},
            {kCube, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, kC, nullptr},
            {kUbo, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, kC, nullptr},
            {kOut, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, kC, nullptr},
            {kSrc, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, kC, nullptr},
            {kImgA, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, kC, nullptr},
            {kImgB, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, kC, nullptr},
        };
        VkDescriptorSetLayoutCreateInfo dl{};
        dl.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        dl.bindingCount = 8;
        dl.pBindings = b;
        vkCreateDescriptorSetLayout(device, &dl, nullptr, &probeSetLayout_);
        const VkPushConstantRange push{kC, 0, 8};
        VkPipelineLayoutCreateInfo pl{};
        pl.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
        pl.setLayoutCount = 1;
        pl.pSetLayouts = &probeSetLayout_;
        pl.pushConstantRangeCount = 1;
        pl.pPushConstantRanges = &push;
        vkCreatePipelineLayout(device, &pl, nullptr, &probeLayout_);
        std::string why;
        const std::vector<uint32_t> code = original::compileGlsl(kProbeSource, original::GlslStage::compute, "probe.comp", why);
        if (code.empty()) ADD_FAILURE() << why;
        VkShaderModuleCreateInfo mi{};
        mi.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        mi.codeSize = code.size() * 4;
        mi.pCode = code.data();
        VkShaderModule m = VK_NULL_HANDLE;
        vkCreateShaderModule(device, &mi, nullptr, &m);
        VkComputePipelineCreateInfo ci{};
        ci.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
        ci.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_COMPUTE_BIT, m,
                    "main", nullptr};
        ci.layout = probeLayout_;
        vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &ci, nullptr, &probePipeline_);
        vkDestroyShaderModule(device, m, nullptr);

        const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 3 + 3 * 17},
                                              {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1 + 3},
                                              {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2},
                                              {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 2}};
        VkDescriptorPoolCreateInfo pci{};
        pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        pci.maxSets = 4;
        pci.poolSizeCount = 4;
        pci.pPoolSizes = sizes;
        vkCreateDescriptorPool(device, &pci, nullptr, &probePool_);
        VkDescriptorSetAllocateInfo ai{};
        ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        ai.descriptorPool = probePool_;
        ai.descriptorSetCount = 1;
        ai.pSetLayouts = &probeSetLayout_;
        vkAllocateDescriptorSets(device, &ai, &probeSet_);

        const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        GpuBuffer out = createBuffer(memory_, kOutBytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, host);
        GpuBuffer head = createBuffer(memory_, 16, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, host);
        outBuffer_ = out.buffer;
        outMapped_ = out.mapped;
        headBuffer_ = head.buffer;
    }

    /// Fills every probe binding with a valid default, so that only the
    /// binding under test changes.
    static void resetProbe() {
        const VkDescriptorImageInfo i2d{r_.sceneSampler, r_.whiteImage.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        const VkDescriptorImageInfo i2da{r_.sceneSampler, r_.cookieImage.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        const VkDescriptorImageInfo icube{r_.sceneSampler, r_.defaultCube.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        const VkDescriptorImageInfo istore{VK_NULL_HANDLE, r_.oceanStorage[0], VK_IMAGE_LAYOUT_GENERAL};
        const VkDescriptorBufferInfo head{headBuffer_, 0, 16};
        const VkDescriptorBufferInfo out{outBuffer_, 0, VK_WHOLE_SIZE};
        std::vector<VkWriteDescriptorSet> w;
        auto add = [&](uint32_t binding, VkDescriptorType type, const VkDescriptorImageInfo* ii,
                       const VkDescriptorBufferInfo* bi) {
            VkWriteDescriptorSet x{};
            x.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            x.dstSet = probeSet_;
            x.dstBinding = binding;
            x.descriptorCount = 1;
            x.descriptorType = type;
            x.pImageInfo = ii;
            x.pBufferInfo = bi;
            w.push_back(x);
        };
        add(k2D, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &i2d, nullptr);
        add(k2DArray, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &i2da, nullptr);
        add(kCube, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &icube, nullptr);
        add(kUbo, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, nullptr, &head);
        add(kOut, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, nullptr, &out);
        add(kSrc, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, nullptr, &out);
        add(kImgA, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, &istore, nullptr);
        add(kImgB, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, &istore, nullptr);
        vkUpdateDescriptorSets(dev_->device, static_cast<uint32_t>(w.size()), w.data(), 0, nullptr);
    }

    /// Copies binding `binding` of `set` into probe binding `to`.
    static void copyIn(VkDescriptorSet set, uint32_t binding, uint32_t to) {
        VkCopyDescriptorSet c{};
        c.sType = VK_STRUCTURE_TYPE_COPY_DESCRIPTOR_SET;
        c.srcSet = set;
        c.srcBinding = binding;
        c.dstSet = probeSet_;
        c.dstBinding = to;
        c.descriptorCount = 1;
        vkUpdateDescriptorSets(dev_->device, 0, nullptr, 1, &c);
    }

    /// Writes a combined image sampler straight into probe binding `to`.
    static void writeIn(uint32_t to, VkImageView view, VkImageLayout layout) {
        const VkDescriptorImageInfo ii{r_.fontSampler, view, layout};
        VkWriteDescriptorSet x{};
        x.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        x.dstSet = probeSet_;
        x.dstBinding = to;
        x.descriptorCount = 1;
        x.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        x.pImageInfo = &ii;
        vkUpdateDescriptorSets(dev_->device, 1, &x, 0, nullptr);
    }

    /// Runs the probe in `mode` over `count` texels and returns what it wrote.
    static Probe run(int mode, int count) {
        std::memset(outMapped_, 0, 64);
        const int pc[2] = {mode, count};
        EXPECT_EQ(test::runOneShot(*dev_, [&](VkCommandBuffer cmd) {
                      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, probePipeline_);
                      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, probeLayout_, 0, 1, &probeSet_, 0,
                                              nullptr);
                      vkCmdPushConstants(cmd, probeLayout_, VK_SHADER_STAGE_COMPUTE_BIT, 0, 8, pc);
                      vkCmdDispatch(cmd, 64, 1, 1);
                      const VkMemoryBarrier2 m = memoryBarrierInfo(
                          VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_WRITE_BIT,
                          VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
                      memoryBarrier(cmd, &m);
                  }),
                  VK_SUCCESS);
        Probe p;
        const auto* words = static_cast<const int32_t*>(outMapped_);
        p.info0 = {words[0], words[1], words[2], words[3]};
        p.info1 = {words[4], words[5], words[6], words[7]};
        const auto* f = reinterpret_cast<const float*>(static_cast<const uint8_t*>(outMapped_) + 64);
        p.texels.assign(f, f + size_t(count) * 4);
        return p;
    }

    /// The first word the uniform-buffer binding `binding` of `set` reads.
    static int uboWord(VkDescriptorSet set, uint32_t binding) {
        resetProbe();
        copyIn(set, binding, kUbo);
        return run(3, 0).info0.x;
    }

    /// Size and levels (x, y, layers-or-levels...) of the image at binding
    /// `binding` of `set`, probed as `to` (k2D, k2DArray or kCube).
    static glm::ivec4 sizeAt(VkDescriptorSet set, uint32_t binding, uint32_t to = k2D) {
        resetProbe();
        copyIn(set, binding, to);
        return run(to == k2D ? 0 : to == k2DArray ? 1 : 2, 0).info0;
    }

    static const VkTestDevice* dev_;
    static Layouts layouts_;
    static std::mutex queueMutex_;
    static VkCommandPool uploadPool_;
    static OneShotContext oneShot_;
    static GpuAllocator memory_;
    static VulkanDevice device_;
    static StaticResources r_;
    static VkDescriptorSetLayout probeSetLayout_;
    static VkPipelineLayout probeLayout_;
    static VkPipeline probePipeline_;
    static VkDescriptorPool probePool_;
    static VkDescriptorSet probeSet_;
    static VkBuffer outBuffer_;
    static void* outMapped_;
    static VkBuffer headBuffer_;
};

const VkTestDevice* StaticResourcesTest::dev_ = nullptr;
Layouts StaticResourcesTest::layouts_;
std::mutex StaticResourcesTest::queueMutex_;
VkCommandPool StaticResourcesTest::uploadPool_ = VK_NULL_HANDLE;
OneShotContext StaticResourcesTest::oneShot_;
GpuAllocator StaticResourcesTest::memory_;
VulkanDevice StaticResourcesTest::device_;
StaticResources StaticResourcesTest::r_;
VkDescriptorSetLayout StaticResourcesTest::probeSetLayout_ = VK_NULL_HANDLE;
VkPipelineLayout StaticResourcesTest::probeLayout_ = VK_NULL_HANDLE;
VkPipeline StaticResourcesTest::probePipeline_ = VK_NULL_HANDLE;
VkDescriptorPool StaticResourcesTest::probePool_ = VK_NULL_HANDLE;
VkDescriptorSet StaticResourcesTest::probeSet_ = VK_NULL_HANDLE;
VkBuffer StaticResourcesTest::outBuffer_ = VK_NULL_HANDLE;
void* StaticResourcesTest::outMapped_ = nullptr;
VkBuffer StaticResourcesTest::headBuffer_ = VK_NULL_HANDLE;

/// Every handle of a record, for "all made" and "all released" checks.
std::vector<uint64_t> handlesOf(const StaticResources& r) {
    std::vector<uint64_t> h;
    auto add = [&](auto handle) { h.push_back(reinterpret_cast<uint64_t>(handle)); };
    for (VkSampler s : {r.sceneSampler, r.fontSampler, r.postSampler, r.blurSampler, r.shadowSampler, r.oceanSampler})
        add(s);
    for (const GpuImage* i : {&r.sunShadowMap, &r.origShadowMap, &r.oceanImage, &r.whiteImage, &r.debugFontImage,
                              &r.defaultCube, &r.lightRampImage, &r.cookieImage}) {
        add(i->image);
        add(i->view);
    }
    for (const FrameBuffers* l : {&r.shadowBlocks, &r.waterBlocks, &r.frameBlocks, &r.mirrorFrameBlocks})
        for (const GpuBuffer& b : *l) {
            add(b.buffer);
            add(b.mapped);
        }
    for (VkDescriptorPool p : {r.staticPool, r.waterPool, r.oceanPool, r.origStaticPool}) add(p);
    for (uint32_t i = 0; i < kFramesInFlight; ++i) {
        for (VkDescriptorSet s : {r.shadowSets[i], r.waterSets[i], r.postWaterSets[i], r.frameBlockSets[i],
                                  r.mirrorFrameBlockSets[i]})
            add(s);
        for (VkDescriptorSet s : r.splashSets[i]) add(s);
    }
    for (VkDescriptorSet s : {r.postSet, r.whiteSet, r.debugFontSet}) add(s);
    add(r.oceanSpectrum.buffer);
    add(r.oceanWork.buffer);
    for (VkImageView v : r.oceanStorage) add(v);
    add(r.oceanSetLayout);
    add(r.oceanLayout);
    add(r.oceanPipeline);
    for (VkDescriptorSet s : r.oceanSets) add(s);
    return h;
}

TEST_F(StaticResourcesTest, ImagesMatchTheDriversSizeForTheirFormatExtentLevelsAndLayers) {
    // The driver's memory size of a reference image made with the expected
    // parameters must equal that of the image made.
    VkDevice device = dev_->device;
    struct Case {
        const char* name;
        VkImage image;
        VkFormat format;
        uint32_t w, h, levels, layers;
        VkImageUsageFlags usage;
        VkImageCreateFlags flags;
    };
    constexpr VkImageUsageFlags kDepth = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    constexpr VkImageUsageFlags kTex = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    const Case cases[] = {
        {"sun shadow map", r_.sunShadowMap.image, VK_FORMAT_D32_SFLOAT, 6144, 2048, 1, 1, kDepth, 0},
        {"translated shadow map", r_.origShadowMap.image, VK_FORMAT_D32_SFLOAT, 4096, 3072, 1, 1, kDepth, 0},
        {"ocean", r_.oceanImage.image, VK_FORMAT_R16G16B16A16_SFLOAT, 128, 128, 8, 9,
         kTex | VK_IMAGE_USAGE_STORAGE_BIT, 0},
        {"white", r_.whiteImage.image, VK_FORMAT_R8G8B8A8_UNORM, 1, 1, 1, 1, kTex, 0},
        {"debug font", r_.debugFontImage.image, VK_FORMAT_R8_UNORM, 128, 48, 1, 1, kTex, 0},
        {"cube", r_.defaultCube.image, VK_FORMAT_R8G8B8A8_UNORM, 1, 1, 1, 6, kTex, VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT},
        {"light ramp", r_.lightRampImage.image, VK_FORMAT_R8G8B8A8_UNORM, 256, 128, 1, 1, kTex, 0},
        {"cookies", r_.cookieImage.image, VK_FORMAT_R8G8B8A8_UNORM, 256, 256, 1, 16, kTex, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VkImageCreateInfo ci{};
        ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        ci.flags = c.flags;
        ci.imageType = VK_IMAGE_TYPE_2D;
        ci.format = c.format;
        ci.extent = {c.w, c.h, 1};
        ci.mipLevels = c.levels;
        ci.arrayLayers = c.layers;
        ci.samples = VK_SAMPLE_COUNT_1_BIT;
        ci.tiling = VK_IMAGE_TILING_OPTIMAL;
        ci.usage = c.usage;
        VkImage ref = VK_NULL_HANDLE;
        ASSERT_EQ(vkCreateImage(device, &ci, nullptr, &ref), VK_SUCCESS);
        VkMemoryRequirements want{}, got{};
        vkGetImageMemoryRequirements(device, ref, &want);
        vkGetImageMemoryRequirements(device, c.image, &got);
        vkDestroyImage(device, ref, nullptr);
        EXPECT_EQ(got.size, want.size);
    }
    EXPECT_EQ(r_.cookieLayers, 16u);
    EXPECT_TRUE(r_.defaultCube.cube);

    // The views, as a shader sees them: (width, height[, layers], levels).
    struct ViewCase {
        const char* name;
        VkImageView view;
        VkImageLayout layout;
        uint32_t as;
        glm::ivec4 size;
    };
    constexpr VkImageLayout kRead = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    const ViewCase views[] = {
        {"translated shadow map", r_.origShadowMap.view, kRead, k2D, {4096, 3072, 1, 0}},
        {"ocean", r_.oceanImage.view, VK_IMAGE_LAYOUT_GENERAL, k2DArray, {128, 128, 9, 8}},
        {"light ramp", r_.lightRampImage.view, kRead, k2D, {256, 128, 1, 0}},
        {"cookies", r_.cookieImage.view, kRead, k2DArray, {256, 256, 16, 1}},
        {"cube", r_.defaultCube.view, kRead, kCube, {1, 1, 1, 0}},
    };
    for (const ViewCase& v : views) {
        SCOPED_TRACE(v.name);
        resetProbe();
        writeIn(v.as, v.view, v.layout);
        EXPECT_EQ(run(v.as == k2D ? 0 : v.as == k2DArray ? 1 : 2, 0).info0, v.size);
    }
}

TEST_F(StaticResourcesTest, DefaultImagesHoldTheirBytes) {
    constexpr VkImageLayout kRead = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    auto bytesMatch = [](const Probe& p, const std::vector<uint8_t>& want, int channels) {
        int bad = 0;
        for (size_t t = 0; t < want.size() / channels; ++t)
            for (int c = 0; c < channels; ++c)
                if (std::lround(p.texels[t * 4 + c] * 255.0f) != want[t * channels + c]) ++bad;
        return bad;
    };

    // The white and font images through their own sets (made by makeTextureSet).
    resetProbe();
    copyIn(r_.whiteSet, 0, k2D);
    Probe white = run(0, 1);
    EXPECT_EQ(white.info0, glm::ivec4(1, 1, 1, 0));
    EXPECT_EQ(bytesMatch(white, {255, 255, 255, 255}, 4), 0);

    resetProbe();
    copyIn(r_.debugFontSet, 0, k2D);
    Probe font = run(0, kDebugFontWidth * kDebugFontHeight);
    EXPECT_EQ(font.info0, glm::ivec4(128, 48, 1, 0));
    EXPECT_EQ(bytesMatch(font, bakeDebugFont(), 1), 0);

    resetProbe();
    writeIn(kCube, r_.defaultCube.view, kRead);
    Probe cube = run(2, 6);
    EXPECT_EQ(bytesMatch(cube, std::vector<uint8_t>(24, 255), 4), 0);

    resetProbe();
    writeIn(k2D, r_.lightRampImage.view, kRead);
    EXPECT_EQ(bytesMatch(run(0, kRampImageWidth * kRampImageHeight), lightRampImage(scene::Environment{}), 4), 0);

    resetProbe();
    writeIn(k2DArray, r_.cookieImage.view, kRead);
    const std::vector<uint8_t> cookies = cookieArray({}, {});
    EXPECT_EQ(bytesMatch(run(1, static_cast<int>(cookies.size() / 4)), cookies, 4), 0);
}

TEST_F(StaticResourcesTest, ShadowAndFrameBlockSetsPointAtTheirOwnBuffersAndMaps) {
    // A distinct marker in every per-frame block shows which buffer a set reads.
    int marker = 100;
    for (uint32_t i = 0; i < kFramesInFlight; ++i) {
        for (const FrameBuffers* l : {&r_.shadowBlocks, &r_.waterBlocks, &r_.frameBlocks, &r_.mirrorFrameBlocks}) {
            ASSERT_NE((*l)[i].mapped, nullptr);
            const int m = marker++;
            std::memcpy((*l)[i].mapped, &m, 4);
        }
    }
    for (uint32_t i = 0; i < kFramesInFlight; ++i) {
        SCOPED_TRACE(i);
        const int base = 100 + 4 * int(i);
        EXPECT_EQ(uboWord(r_.shadowSets[i], 1), base);
        EXPECT_EQ(uboWord(r_.frameBlockSets[i], 0), base + 2);
        EXPECT_EQ(uboWord(r_.mirrorFrameBlockSets[i], 0), base + 3);
        EXPECT_EQ(sizeAt(r_.shadowSets[i], 0), glm::ivec4(6144, 2048, 1, 0));
        // The water block feeds binding 0 of all five water-side sets.
        EXPECT_EQ(uboWord(r_.waterSets[i], 0), base + 1);
        EXPECT_EQ(uboWord(r_.postWaterSets[i], 0), base + 1);
        for (VkDescriptorSet s : r_.splashSets[i]) EXPECT_EQ(uboWord(s, 0), base + 1);
        // The ocean as the water and post-water passes sample it.
        EXPECT_EQ(sizeAt(r_.waterSets[i], 4, k2DArray), glm::ivec4(128, 128, 9, 8));
        EXPECT_EQ(sizeAt(r_.postWaterSets[i], 5, k2DArray), glm::ivec4(128, 128, 9, 8));
    }
}

TEST_F(StaticResourcesTest, OceanSetsChainTheLevelsOverTheCascadeTables) {
    const std::vector<glm::vec4>& h0 = ocean::buildCascades().h0;
    // (read, write) levels of each set: down the chain, the last back up from 1 to 0.
    const int chain[kOceanSets][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {1, 0}};
    for (uint32_t s = 0; s < kOceanSets; ++s) {
        SCOPED_TRACE(s);
        resetProbe();
        copyIn(r_.oceanSets[s], 2, kImgA);
        copyIn(r_.oceanSets[s], 3, kImgB);
        const Probe levels = run(5, 0);
        const int a = chain[s][0], b = chain[s][1];
        EXPECT_EQ(levels.info0, glm::ivec4(128 >> a, 128 >> a, 9, 0));
        EXPECT_EQ(levels.info1, glm::ivec4(128 >> b, 128 >> b, 9, 0));

        resetProbe();
        copyIn(r_.oceanSets[s], 0, kSrc);
        const int entries = s == 0 ? 49152 : 12288;
        const size_t first = s == 0 ? 0 : 49152;
        const Probe table = run(4, entries);
        EXPECT_EQ(table.info0.x, entries);
        EXPECT_EQ(std::memcmp(table.texels.data(), &h0[first], size_t(entries) * 16), 0);

        resetProbe();
        copyIn(r_.oceanSets[s], 1, kSrc);
        EXPECT_EQ(run(4, 0).info0.x, int(kOceanWorkBytes / 16));
    }

    // The ocean image starts cleared: every texel of level 0 is zero.
    resetProbe();
    writeIn(k2DArray, r_.oceanImage.view, VK_IMAGE_LAYOUT_GENERAL);
    const Probe image = run(1, 128 * 128 * 9);
    int nonZero = 0;
    for (float f : image.texels) nonZero += f != 0.0f;
    EXPECT_EQ(nonZero, 0);
}

TEST_F(StaticResourcesTest, TargetDescriptorsFollowTheTargetsAndFallBackToWhite) {
    VkDevice device = dev_->device;
    // Eight targets told apart by their widths, plus a sentinel for the
    // material bindings that must stay untouched.
    enum { kScene, kDepthCopy, kRipples, kBlur, kFeedback, kAccum, kResolve, kReflection, kSentinel, kCount };
    GpuAllocator pool;
    pool.device = device;
    pool.properties = dev_->memory;
    pool.granularity = dev_->properties.limits.bufferImageGranularity;
    std::vector<GpuImage> images(kCount);
    std::vector<VkImageMemoryBarrier2> barriers;
    for (int k = 0; k < kCount; ++k) {
        createImage(images[k], pool, VK_FORMAT_R8G8B8A8_UNORM, 2 + k, 1, 1,
                    VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, VK_IMAGE_ASPECT_COLOR_BIT,
                    VK_SAMPLE_COUNT_1_BIT, 1);
        barriers.push_back(imageBarrierInfo(images[k].image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_NONE,
                                            VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                                            VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
    }
    ASSERT_EQ(test::runOneShot(*dev_, [&](VkCommandBuffer cmd) {
                  imageBarriers(cmd, barriers.data(), static_cast<uint32_t>(barriers.size()));
              }),
              VK_SUCCESS);
    auto width = [](int k) { return 2 + k; };

    // Three material sets of the translated shaders, every stage binding on the sentinel.
    const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 48},
                                          {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 3}};
    VkDescriptorPoolCreateInfo pci{};
    pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    pci.maxSets = 3;
    pci.poolSizeCount = 2;
    pci.pPoolSizes = sizes;
    VkDescriptorPool matPool = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDescriptorPool(device, &pci, nullptr, &matPool), VK_SUCCESS);
    VkDescriptorSet mats[3];
    const VkDescriptorSetLayout matLayouts[3] = {layouts_.origMatLayout, layouts_.origMatLayout,
                                                 layouts_.origMatLayout};
    VkDescriptorSetAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    ai.descriptorPool = matPool;
    ai.descriptorSetCount = 3;
    ai.pSetLayouts = matLayouts;
    ASSERT_EQ(vkAllocateDescriptorSets(device, &ai, mats), VK_SUCCESS);
    auto resetMaterials = [&] {
        for (VkDescriptorSet m : mats)
            for (uint32_t b = 1; b <= 16; ++b) {
                const VkDescriptorImageInfo ii{r_.postSampler, images[kSentinel].view,
                                               VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
                VkWriteDescriptorSet w{};
                w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
                w.dstSet = m;
                w.dstBinding = b;
                w.descriptorCount = 1;
                w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
                w.pImageInfo = &ii;
                vkUpdateDescriptorSets(device, 1, &w, 0, nullptr);
            }
    };
    // mats[0]: water stages 0 and 15; mats[1]: screen stages 2 (colour) and
    // 16 + 5 (depth at binding 6); mats[2]: screen stage 31 (depth at binding 16).
    const StageSet water[] = {{mats[0], (1u << 0) | (1u << 15)}};
    const StageSet screen[] = {{mats[1], (1u << 2) | (1u << 21)}, {mats[2], 1u << 31}};

    struct Expect {
        const char* name;
        VkDescriptorSet set;
        uint32_t binding;
        int target;  // -1 = the white image
    };
    auto check = [&](const std::vector<Expect>& list) {
        for (const Expect& e : list) {
            SCOPED_TRACE(e.name);
            const glm::ivec4 got = sizeAt(e.set, e.binding);
            EXPECT_EQ(got.x, e.target < 0 ? 1 : width(e.target));
        }
    };
    auto frameBindings = [&](uint32_t i, bool all) {
        auto t = [all](int k) { return all ? k : -1; };
        return std::vector<Expect>{
            {"water uScene", r_.waterSets[i], 1, t(kScene)},
            {"water uDepth", r_.waterSets[i], 2, t(kDepthCopy)},
            {"water uRipples", r_.waterSets[i], 3, t(kRipples)},
            {"post-water uDepth", r_.postWaterSets[i], 1, t(kDepthCopy)},
            {"post-water uFilterBlur", r_.postWaterSets[i], 2, t(kBlur)},
            {"post-water uRipples", r_.postWaterSets[i], 3, t(kRipples)},
            {"post-water uFeedback", r_.postWaterSets[i], 4, t(kFeedback)},
            {"splash 0 depth", r_.splashSets[i][0], 1, t(kDepthCopy)},
            {"splash 1 accumulation", r_.splashSets[i][1], 1, t(kAccum)},
            {"splash 2 resolve", r_.splashSets[i][2], 1, t(kResolve)},
        };
    };

    // No targets yet: every target binding samples the white image, and no
    // material binding is written.
    resetMaterials();
    writeTargetDescriptors(device, r_, FrameTargets{{}, {}, {}, {}, {}, {}, {}, {}, water, screen});
    for (uint32_t i = 0; i < kFramesInFlight; ++i) check(frameBindings(i, false));
    check({{"water material untouched", mats[0], 1, kSentinel}, {"screen material untouched", mats[1], 3, kSentinel}});

    // Every target present.
    FrameTargets all{images[kScene].view, images[kDepthCopy].view, images[kRipples].view,
                     images[kBlur].view,  images[kFeedback].view,  images[kAccum].view,
                     images[kResolve].view, images[kReflection].view, water, screen};
    writeTargetDescriptors(device, r_, all);
    for (uint32_t i = 0; i < kFramesInFlight; ++i) check(frameBindings(i, true));
    check({
        {"water stage 0", mats[0], 1, kReflection},
        {"water stage 15", mats[0], 16, kReflection},
        {"water stage 1 not in mask", mats[0], 2, kSentinel},
        {"screen colour stage 2", mats[1], 3, kScene},
        {"screen depth stage 5", mats[1], 6, kDepthCopy},
        {"screen stage 5 colour not in mask", mats[1], 1, kSentinel},
        {"screen depth stage 15", mats[2], 16, kDepthCopy},
        {"screen stage 15 colour not in mask", mats[2], 1, kSentinel},
    });
    // The ocean and block bindings are still in place after a rebuild.
    EXPECT_EQ(sizeAt(r_.waterSets[0], 4, k2DArray), glm::ivec4(128, 128, 9, 8));

    // A rebuild without the depth copy: its bindings fall back to white and
    // the material sets keep what they had.
    resetMaterials();
    FrameTargets noDepth = all;
    noDepth.depthCopy = VK_NULL_HANDLE;
    writeTargetDescriptors(device, r_, noDepth);
    check({{"water uDepth", r_.waterSets[1], 2, -1},
           {"splash 0 depth", r_.splashSets[1][0], 1, -1},
           {"water uScene stays", r_.waterSets[1], 1, kScene},
           {"material untouched", mats[1], 3, kSentinel}});

    // No reflection colour: the water stages sample white instead.
    FrameTargets noReflection = all;
    noReflection.reflection = VK_NULL_HANDLE;
    writeTargetDescriptors(device, r_, noReflection);
    check({{"water stage without reflection", mats[0], 1, -1}});

    // Leave the shared sets on the white image before the targets go.
    writeTargetDescriptors(device, r_, FrameTargets{});
    vkDeviceWaitIdle(device);
    vkDestroyDescriptorPool(device, matPool, nullptr);
    for (GpuImage& img : images) destroyImage(device, img);
    pool.releaseAll();
}

TEST_F(StaticResourcesTest, CreateMakesEveryHandleAndDestroyReleasesThemAll) {
    // A second, independent set of static resources.
    GpuAllocator pool;
    pool.device = dev_->device;
    pool.properties = dev_->memory;
    pool.granularity = dev_->properties.limits.bufferImageGranularity;
    StaticResources r;
    createStaticResources(device_, pool, layouts_, oneShot_, r);
    std::vector<uint64_t> made = handlesOf(r);
    for (size_t k = 0; k < made.size(); ++k) EXPECT_NE(made[k], 0u) << "handle " << k;
    std::sort(made.begin(), made.end());
    EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end()) << "a handle appears twice";

    destroyStaticResources(dev_->device, r);
    for (uint64_t h : handlesOf(r)) EXPECT_EQ(h, 0u);
    EXPECT_EQ(r.cookieLayers, 0u);
    destroyStaticResources(dev_->device, r);  // a cleared record is safe to release again
    pool.releaseAll();
}

}  // namespace
}  // namespace qz::render::vk
