#include "render/vk/resources/VkShaders.h"

#include "render/shadow/SunShadow.h"
#include "render/vk/VkTestDevice.h"
#include "render/vk/resources/SpirvReflect.h"
#include "render/water/WaterBlock.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace qz::render::vk {
namespace {

/// The interface of the embedded module `role`.
test::SpirvInterface describe(std::string_view role) { return test::reflectSpirv(shaderModule(role)); }

// ---------------------------------------------------------------------------
// The expected interfaces.

constexpr uint32_t kVertex = 0, kFragment = 4, kCompute = 5;
const std::string kWater = "ubo Water";
const std::string kShadow = "ubo QzShadow";

struct Expected {
    std::string role;
    uint32_t model;
    std::map<uint32_t, std::string> in;
    std::map<uint32_t, std::string> out;
    std::map<std::string, std::string> descriptors;
    uint32_t pushBegin;
    uint32_t pushEnd; // 0 = no push block
    bool rayQuery = false;
};

const std::map<std::string, std::string> kRtSet2 = {
    {"2.0", "accel"}, {"2.1", "ssbo QzGeoms"}, {"2.2", "sampler2D[]"}};

std::map<std::string, std::string> merged(std::map<std::string, std::string> a,
                                          const std::map<std::string, std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

const std::map<std::string, std::string> kSceneFragSets = {
    {"0.0", "sampler2D"}, {"1.0", "sampler2DShadow"}, {"1.1", kShadow}};
const std::map<std::string, std::string> kWaterFragSets = {
    {"0.0", kWater},        {"0.1", "sampler2D"}, {"0.2", "sampler2D"}, {"0.3", "sampler2D"},
    {"0.4", "sampler2DArray"}, {"1.0", "sampler2DShadow"}, {"1.1", kShadow}};
const std::map<std::string, std::string> kIndirectImages = {
    {"0.1", "image2D"}, {"0.2", "image2D"}, {"0.3", "image2D"},  {"0.4", "image2D"},
    {"0.5", "image2D"}, {"0.6", "image2D"}, {"0.7", "image2D"},  {"0.8", "image2D"},
    {"0.9", "image2D"}, {"0.10", "image2D"}, {"0.11", "image2D"}, {"2.1", kShadow}};
const std::map<std::string, std::string> kUpscaleBindings = {
    {"0.0", "sampler2D"}, {"0.1", "sampler2D"}, {"0.2", "sampler2D"},
    {"0.3", "image2D"},   {"0.4", "image2D"},   {"0.5", "image2D"}};

const std::vector<Expected>& expectedModules() {
    static const std::vector<Expected> table = {
        {"vk/shaders/scene.vert", kVertex, {{0, "vec3"}, {1, "vec3"}, {2, "vec2"}, {3, "vec4"}},
         {}, {}, 0, 140},
        {"vk/shaders/scene.frag", kFragment, {{0, "vec3"}, {1, "vec2"}, {2, "vec4"}, {3, "vec3"}},
         {{0, "vec4"}}, kSceneFragSets, 0, 144},
        {"vk/shaders/scene_rt.frag", kFragment, {{0, "vec3"}, {1, "vec2"}, {2, "vec4"}, {3, "vec3"}},
         {{0, "vec4"}},
         merged(merged(kSceneFragSets, {{"1.2", "sampler2D"}, {"1.3", "sampler2D"}}), kRtSet2), 0, 144, true},
        {"vk/shaders/prepass.vert", kVertex, {{0, "vec3"}, {2, "vec2"}, {3, "vec4"}}, {}, {}, 0, 136},
        {"vk/shaders/prepass.frag", kFragment, {{0, "vec2"}, {1, "vec4"}}, {}, {{"0.0", "sampler2D"}}, 0, 136},
        {"vk/shaders/shadow.vert", kVertex, {{0, "vec3"}, {2, "vec2"}}, {}, {}, 0, 136},
        {"vk/shaders/shadow.frag", kFragment, {{0, "vec2"}}, {}, {{"0.0", "sampler2D"}}, 0, 136},
        {"vk/shaders/line.vert", kVertex, {{0, "vec3"}, {1, "vec4"}}, {}, {}, 0, 64},
        {"vk/shaders/line.frag", kFragment, {{0, "vec4"}}, {{0, "vec4"}}, {}, 0, 0},
        {"vk/shaders/overlay.vert", kVertex, {{0, "vec2"}, {1, "vec2"}, {2, "vec4"}}, {}, {}, 0, 8},
        {"vk/shaders/overlay.frag", kFragment, {{0, "vec2"}, {1, "vec4"}}, {{0, "vec4"}},
         {{"0.0", "sampler2D"}, {"1.0", "sampler2D"}, {"2.0", "sampler2D"}, {"3.0", "sampler2D"}}, 0, 0},
        {"vk/shaders/fullscreen.vert", kVertex, {}, {}, {}, 0, 0},
        {"vk/shaders/post.frag", kFragment, {{0, "vec2"}}, {{0, "vec4"}},
         {{"0.0", "sampler2D"},
          {"1.0", kWater},
          {"1.1", "sampler2D"},
          {"1.2", "sampler2D"},
          {"1.3", "sampler2D"},
          {"1.4", "sampler2D"},
          {"1.5", "sampler2DArray"},
          {"2.0", "sampler2DShadow"},
          {"2.1", kShadow}},
         0, 20},
        {"water.vert", kVertex, {{0, "vec3"}, {1, "vec3"}, {2, "vec2"}, {3, "vec4"}}, {},
         {{"0.0", kWater}, {"0.3", "sampler2D"}, {"0.4", "sampler2DArray"}}, 0, 128},
        {"water.frag", kFragment, {}, {{0, "vec4"}}, kWaterFragSets, 0, 0},
        {"water_rt.frag", kFragment, {}, {{0, "vec4"}},
         merged(merged(kWaterFragSets, {{"1.2", "sampler2D"}, {"1.3", "sampler2D"}}), kRtSet2), 0, 0, true},
        {"splash.vert", kVertex, {{0, "vec3"}, {1, "vec2"}, {2, "float"}}, {}, {{"0.0", kWater}}, 0, 0},
        {"splash_splat.frag", kFragment, {}, {{0, "vec2"}}, {{"0.0", kWater}, {"0.1", "sampler2D"}}, 0, 0},
        {"splash_triangle.vert", kVertex, {}, {}, {}, 0, 0},
        {"splash_blur.frag", kFragment, {}, {{0, "vec2"}}, {{"0.0", kWater}, {"0.1", "sampler2D"}}, 0, 8},
        {"splash_composite.frag", kFragment, {}, {{0, "vec4"}}, {{"0.0", kWater}, {"0.1", "sampler2D"}}, 0, 0},
        {"vk/shaders/particle.vert", kVertex, {{0, "vec3"}, {1, "vec2"}, {2, "vec4"}}, {}, {}, 0, 64},
        {"vk/shaders/particle.frag", kFragment, {{0, "vec2"}, {1, "vec4"}}, {{0, "vec4"}},
         {{"0.0", "sampler2D"}, {"1.1", "sampler2D"}, {"1.2", "sampler2D"}, {"2.0", "sampler2D"}}, 64, 96},
        {"vk/shaders/fsr_mask.vert", kVertex, {{0, "vec3"}, {2, "vec2"}, {3, "vec4"}, {4, "vec3"}}, {}, {}, 0, 208},
        {"vk/shaders/fsr_mask.frag", kFragment, {{0, "vec2"}, {1, "vec4"}, {2, "vec4"}, {3, "vec4"}}, {{0, "vec2"}, {1, "float"}}, {{"0.0", "sampler2D"}}, 0, 208},
        {"vk/shaders/fsr_camera.frag", kFragment, {{0, "vec2"}}, {{0, "vec2"}, {1, "float"}},
         {{"0.0", "sampler2D"}}, 0, 72},
        {"vk/shaders/fsr_particle.vert", kVertex, {{0, "vec3"}, {1, "vec2"}, {2, "vec4"}}, {}, {}, 0, 64},
        {"vk/shaders/fsr_particle.frag", kFragment, {{0, "vec2"}, {1, "vec4"}}, {{0, "vec2"}, {1, "float"}},
         {{"0.0", "sampler2D"}}, 64, 80},
        {"vk/shaders/fsr_splash.frag", kFragment, {{0, "vec2"}, {1, "float"}, {2, "vec3"}}, {{0, "vec2"}, {1, "float"}}, {}, 0, 0},
        {"vk/shaders/fsr_weather.frag", kFragment, {{0, "vec2"}}, {{0, "vec2"}, {1, "float"}},
         {{"1.0", kWater}, {"1.1", "sampler2D"}}, 0, 0},
        {"shaders/ocean.comp", kCompute, {}, {}, {{"0.0", "ssbo Spectrum"}, {"0.1", "ssbo Work"},
                                                {"0.2", "image2DArray"}, {"0.3", "image2DArray"}}, 0, 80},
        {"vk/shaders/indirect_trace.comp", kCompute, {}, {},
         merged(merged(kIndirectImages, {{"0.0", "sampler2D"}}),
                {{"1.0", "accel"}, {"1.1", "ssbo QzGeoms"}, {"1.2", "sampler2D[]"}}),
         0, 128, true},
        {"vk/shaders/indirect_trace_ms.comp", kCompute, {}, {},
         merged(merged(kIndirectImages, {{"0.0", "sampler2DMS"}}),
                {{"1.0", "accel"}, {"1.1", "ssbo QzGeoms"}, {"1.2", "sampler2D[]"}}),
         0, 128, true},
        {"vk/shaders/indirect_denoise.comp", kCompute, {}, {}, kIndirectImages, 0, 128},
        {"vk/shaders/ffx_upscale.comp", kCompute, {}, {}, kUpscaleBindings, 0, 68},
        {"vk/shaders/ffx_upscale_p5.comp", kCompute, {}, {}, kUpscaleBindings, 0, 68},
        {"vk/shaders/ffx_upscale_p6.comp", kCompute, {}, {}, kUpscaleBindings, 0, 68},
        {"vk/shaders/ffx_framegen.comp", kCompute, {}, {},
         {{"0.0", "sampler2D"}, {"0.1", "sampler2D"}, {"0.2", "image2D"}, {"0.3", "image2D"}, {"0.4", "image2D"}},
         0, 32},
    };
    return table;
}

// The varyings of the shared fragment stages are their own business; they
// are checked against their vertex stage by the pairing test instead.
bool inputsChecked(const Expected& e) { return e.model != kFragment || e.role.find('/') != std::string::npos; }

TEST(VkShaders, EveryRoleOfTheListIsEmbeddedOnceAndInOrder) {
    std::vector<std::string> listed;
    for (const ShaderModuleInfo& m : shaderModules()) listed.emplace_back(m.role);
    std::vector<std::string> expected;
    for (const Expected& e : expectedModules()) expected.push_back(e.role);
    EXPECT_EQ(listed, expected);
    for (const ShaderModuleInfo& m : shaderModules()) {
        const std::span<const uint32_t> code = shaderModule(m.role);
        EXPECT_EQ(code.data(), m.code.data()) << m.role;
        ASSERT_GE(code.size(), 5u) << m.role;
        EXPECT_EQ(code[0], 0x07230203u) << m.role;
    }
}

TEST(VkShaders, UnknownRoleThrowsOutOfRangeNamingIt) {
    for (const std::string_view role : {"vk/shaders/nope.frag", "", "scene.frag", "vk/shaders/scene.frag "}) {
        try {
            shaderModule(role);
            ADD_FAILURE() << "no exception for '" << role << "'";
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find("'" + std::string(role) + "'"), std::string::npos) << e.what();
        }
    }
}

TEST(VkShaders, EveryModulePassesSpirvVal) {
    if (std::system("spirv-val --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "spirv-val not installed";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qz-vk-shaders-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const ShaderModuleInfo& m : shaderModules()) {
        std::string stem(m.role);
        for (char& c : stem)
            if (c == '/' || c == '.') c = '_';
        const std::filesystem::path file = dir / (stem + ".spv");
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(m.code.data()), static_cast<std::streamsize>(m.code.size_bytes()));
        }
        const std::string cmd = "spirv-val --target-env vulkan1.3 '" + file.string() + "' 2>&1";
        std::string output;
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        while (fgets(buf, sizeof buf, p)) output += buf;
        EXPECT_EQ(pclose(p), 0) << m.role << ": " << output;
    }
    std::filesystem::remove_all(dir);
}

TEST(VkShaders, InterfacesMatchThePipelineLayouts) {
    for (const Expected& e : expectedModules()) {
        SCOPED_TRACE(e.role);
        const test::SpirvInterface f = describe(e.role);
        EXPECT_EQ(f.model, e.model);
        if (inputsChecked(e)) {
            EXPECT_EQ(f.in, e.in);
        }
        if (e.model == kFragment) {
            EXPECT_EQ(f.out, e.out);
            EXPECT_TRUE(f.upperLeft);
        }
        EXPECT_EQ(f.descriptorKinds(), e.descriptors);
        EXPECT_EQ(f.pushEnd, e.pushEnd);
        if (e.pushEnd != 0) {
            EXPECT_EQ(f.pushBegin, e.pushBegin);
        }
        EXPECT_EQ(f.rayQuery, e.rayQuery);
        bool flagged = false;
        for (const ShaderModuleInfo& m : shaderModules())
            if (m.role == e.role) flagged = m.rayQuery;
        EXPECT_EQ(flagged, e.rayQuery) << "ray-query flag of the table entry";
    }
}

TEST(VkShaders, ComputeLocalSizes) {
    EXPECT_EQ(describe("shaders/ocean.comp").localSize, (std::vector<uint32_t>{64, 1, 1}));
    for (const char* role : {"vk/shaders/indirect_trace.comp", "vk/shaders/indirect_trace_ms.comp",
                             "vk/shaders/indirect_denoise.comp"})
        EXPECT_EQ(describe(role).localSize, (std::vector<uint32_t>{8, 8, 1})) << role;
    for (const char* role : {"vk/shaders/ffx_upscale.comp", "vk/shaders/ffx_upscale_p5.comp",
                             "vk/shaders/ffx_upscale_p6.comp", "vk/shaders/ffx_framegen.comp"})
        EXPECT_EQ(describe(role).localSize, (std::vector<uint32_t>{32, 2, 1})) << role;
}

TEST(VkShaders, UniformBlocksHaveTheHostLayout) {
    // The full water block is the host record byte for byte; the splash
    // stages declare only its leading members, which must sit at the same
    // offsets.
    const test::SpirvInterface post = describe("vk/shaders/post.frag");
    ASSERT_TRUE(post.blockSizes.contains("Water"));
    ASSERT_TRUE(post.blockSizes.contains("QzShadow"));
    EXPECT_EQ(post.blockSizes.at("Water"), sizeof(WaterBlock));
    EXPECT_EQ(post.blockSizes.at("Water"), 13808u);
    EXPECT_EQ(post.blockSizes.at("QzShadow"), sizeof(SunShadowBlock));
    EXPECT_EQ(post.blockSizes.at("QzShadow"), 304u);
    const std::vector<uint32_t>& water = post.blockOffsets.at("Water");
    EXPECT_EQ(water[16], offsetof(WaterBlock, weather));
    const std::vector<uint32_t>& shadow = post.blockOffsets.at("QzShadow");

    const std::set<std::string> prefixOnly = {"splash.vert", "splash_splat.frag", "splash_blur.frag",
                                              "splash_composite.frag"};
    for (const ShaderModuleInfo& m : shaderModules()) {
        SCOPED_TRACE(std::string(m.role));
        const test::SpirvInterface f = describe(m.role);
        if (f.blockSizes.contains("Water")) {
            const std::vector<uint32_t>& offsets = f.blockOffsets.at("Water");
            ASSERT_LE(offsets.size(), water.size());
            EXPECT_TRUE(std::equal(offsets.begin(), offsets.end(), water.begin()));
            if (!prefixOnly.contains(std::string(m.role))) {
                EXPECT_EQ(f.blockSizes.at("Water"), 13808u);
            }
        }
        if (f.blockSizes.contains("QzShadow")) {
            EXPECT_EQ(f.blockSizes.at("QzShadow"), 304u);
            EXPECT_EQ(f.blockOffsets.at("QzShadow"), shadow);
        }
    }
}

TEST(VkShaders, VertexOutputsFeedTheFragmentInputs) {
    // Every vertex/fragment pair the pipelines are made of: each fragment
    // input location must be written by the vertex stage with the same type.
    const std::pair<const char*, const char*> pairs[] = {
        {"vk/shaders/scene.vert", "vk/shaders/scene.frag"},
        {"vk/shaders/scene.vert", "vk/shaders/scene_rt.frag"},
        {"vk/shaders/prepass.vert", "vk/shaders/prepass.frag"},
        {"vk/shaders/shadow.vert", "vk/shaders/shadow.frag"},
        {"vk/shaders/line.vert", "vk/shaders/line.frag"},
        {"vk/shaders/overlay.vert", "vk/shaders/overlay.frag"},
        {"vk/shaders/fullscreen.vert", "vk/shaders/post.frag"},
        {"vk/shaders/fullscreen.vert", "vk/shaders/fsr_camera.frag"},
        {"vk/shaders/fullscreen.vert", "vk/shaders/fsr_weather.frag"},
        {"water.vert", "water.frag"},
        {"water.vert", "water_rt.frag"},
        {"splash.vert", "splash_splat.frag"},
        {"splash_triangle.vert", "splash_blur.frag"},
        {"splash_triangle.vert", "splash_composite.frag"},
        {"vk/shaders/particle.vert", "vk/shaders/particle.frag"},
        {"vk/shaders/fsr_mask.vert", "vk/shaders/fsr_mask.frag"},
        {"vk/shaders/fsr_particle.vert", "vk/shaders/fsr_particle.frag"},
        {"splash.vert", "vk/shaders/fsr_splash.frag"},
    };
    for (const auto& [vs, fs] : pairs) {
        SCOPED_TRACE(std::string(vs) + " -> " + fs);
        const test::SpirvInterface v = describe(vs);
        const test::SpirvInterface f = describe(fs);
        for (const auto& [location, type] : f.in) {
            ASSERT_TRUE(v.out.contains(location)) << "location " << location << " not written";
            EXPECT_EQ(v.out.at(location), type) << "location " << location;
        }
    }
}

TEST(VkShaders, TheDriverAcceptsEveryModuleWithoutRayQueries) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    for (const ShaderModuleInfo& m : shaderModules()) {
        if (m.rayQuery) continue;
        const VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO, nullptr, 0,
                                          m.code.size_bytes(), m.code.data()};
        VkShaderModule module = VK_NULL_HANDLE;
        EXPECT_EQ(vkCreateShaderModule(dev->device, &ci, nullptr, &module), VK_SUCCESS) << m.role;
        vkDestroyShaderModule(dev->device, module, nullptr);
    }
}


// ---------------------------------------------------------------------------
// The overlay program drawn for real: window-pixel positions with the origin
// at the top left under the overlay's (0, H, W, -H) viewport, solid boxes,
// font coverage and the three UI pages chosen by u.

/// Vulkan objects of the render test, released in reverse order.
struct Scratch {
    VkDevice device = VK_NULL_HANDLE;
    std::vector<std::function<void()>> releases;
    ~Scratch() {
        for (auto it = releases.rbegin(); it != releases.rend(); ++it) (*it)();
    }
};

VkDeviceMemory allocate(const test::VkTestDevice& dev, Scratch& s, VkMemoryRequirements req,
                        VkMemoryPropertyFlags flags) {
    uint32_t type = 0;
    while (type < dev.memory.memoryTypeCount &&
           !((req.memoryTypeBits & (1u << type)) && (dev.memory.memoryTypes[type].propertyFlags & flags) == flags))
        ++type;
    if (type == dev.memory.memoryTypeCount) throw std::runtime_error("no memory type");
    const VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, nullptr, req.size, type};
    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (vkAllocateMemory(dev.device, &ai, nullptr, &memory) != VK_SUCCESS) throw std::runtime_error("vkAllocateMemory");
    s.releases.push_back([d = dev.device, memory] { vkFreeMemory(d, memory, nullptr); });
    return memory;
}

struct TestImage {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
};

TestImage makeImage(const test::VkTestDevice& dev, Scratch& s, uint32_t w, uint32_t h, VkImageUsageFlags usage) {
    VkImageCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    ci.imageType = VK_IMAGE_TYPE_2D;
    ci.format = VK_FORMAT_R8G8B8A8_UNORM;
    ci.extent = {w, h, 1};
    ci.mipLevels = 1;
    ci.arrayLayers = 1;
    ci.samples = VK_SAMPLE_COUNT_1_BIT;
    ci.tiling = VK_IMAGE_TILING_OPTIMAL;
    ci.usage = usage;
    TestImage img;
    if (vkCreateImage(dev.device, &ci, nullptr, &img.image) != VK_SUCCESS) throw std::runtime_error("vkCreateImage");
    s.releases.push_back([d = dev.device, i = img.image] { vkDestroyImage(d, i, nullptr); });
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(dev.device, img.image, &req);
    vkBindImageMemory(dev.device, img.image, allocate(dev, s, req, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT), 0);
    VkImageViewCreateInfo vi{};
    vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    vi.image = img.image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = ci.format;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (vkCreateImageView(dev.device, &vi, nullptr, &img.view) != VK_SUCCESS) throw std::runtime_error("view");
    s.releases.push_back([d = dev.device, v = img.view] { vkDestroyImageView(d, v, nullptr); });
    return img;
}

void transition(VkCommandBuffer cmd, VkImage image, VkImageLayout from, VkImageLayout to) {
    VkImageMemoryBarrier2 b{};
    b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
    b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo d{};
    d.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    d.imageMemoryBarrierCount = 1;
    d.pImageMemoryBarriers = &b;
    vkCmdPipelineBarrier2(cmd, &d);
}

VkShaderModule moduleOf(VkDevice device, Scratch& s, std::string_view role) {
    const std::span<const uint32_t> code = shaderModule(role);
    const VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO, nullptr, 0, code.size_bytes(),
                                      code.data()};
    VkShaderModule m = VK_NULL_HANDLE;
    if (vkCreateShaderModule(device, &ci, nullptr, &m) != VK_SUCCESS) throw std::runtime_error("module");
    s.releases.push_back([device, m] { vkDestroyShaderModule(device, m, nullptr); });
    return m;
}

/// Holds off the leak checker of sanitized builds while it lives.
struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#endif
};

struct OverlayVertex {
    float x, y, u, v;
    uint32_t colour; // R in bits 0-7 .. A in bits 24-31
};
static_assert(sizeof(OverlayVertex) == 20);

TEST(VkShadersRender, OverlayPlacesBoxesGlyphsAndPagesFromTheTopLeft) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    const VkDevice device = dev->device;
    Scratch s;
    constexpr uint32_t kW = 16, kH = 8;

    // Target and the four sampled images: the font (coverage 1 in red) and
    // the pages 0, 1 and 2 in three plain colours.
    const TestImage target = makeImage(*dev, s, kW, kH,
                                       VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    const VkClearColorValue texColours[4] = {
        {{1.0f, 0.0f, 0.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f, 1.0f}}, {{0.0f, 1.0f, 0.0f, 1.0f}}, {{0.0f, 0.0f, 1.0f, 1.0f}}};
    TestImage textures[4];
    for (TestImage& t : textures)
        t = makeImage(*dev, s, 2, 2, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);

    VkSamplerCreateInfo sci{};

    sci.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    sci.magFilter = sci.minFilter = VK_FILTER_NEAREST;
    sci.addressModeU = sci.addressModeV = sci.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    VkSampler sampler = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateSampler(device, &sci, nullptr, &sampler), VK_SUCCESS);
    s.releases.push_back([device, sampler] { vkDestroySampler(device, sampler, nullptr); });

    const VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                                               VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    const VkDescriptorSetLayoutCreateInfo dl{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO, nullptr, 0, 1, &binding};
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDescriptorSetLayout(device, &dl, nullptr, &setLayout), VK_SUCCESS);
    s.releases.push_back([device, setLayout] { vkDestroyDescriptorSetLayout(device, setLayout, nullptr); });
    const VkDescriptorPoolSize poolSize{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4};
    const VkDescriptorPoolCreateInfo pci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO, nullptr, 0, 4, 1, &poolSize};
    VkDescriptorPool pool = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDescriptorPool(device, &pci, nullptr, &pool), VK_SUCCESS);
    s.releases.push_back([device, pool] { vkDestroyDescriptorPool(device, pool, nullptr); });
    const VkDescriptorSetLayout layouts[4] = {setLayout, setLayout, setLayout, setLayout};
    const VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO, nullptr, pool, 4, layouts};
    VkDescriptorSet sets[4];
    ASSERT_EQ(vkAllocateDescriptorSets(device, &ai, sets), VK_SUCCESS);
    for (int i = 0; i < 4; ++i) {
        const VkDescriptorImageInfo info{sampler, textures[i].view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet w{};
        w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w.dstSet = sets[i];
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &info;
        vkUpdateDescriptorSets(device, 1, &w, 0, nullptr);
    }

    const VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT, 0, 8};
    const VkPipelineLayoutCreateInfo pl{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO, nullptr, 0, 4, layouts, 1, &push};
    VkPipelineLayout layout = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreatePipelineLayout(device, &pl, nullptr, &layout), VK_SUCCESS);
    s.releases.push_back([device, layout] { vkDestroyPipelineLayout(device, layout, nullptr); });

    // The overlay pipeline: 20-byte vertices, alpha blending, no depth.
    const VkPipelineShaderStageCreateInfo stages[2] = {
        {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT,
         moduleOf(device, s, "vk/shaders/overlay.vert"), "main", nullptr},
        {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_FRAGMENT_BIT,
         moduleOf(device, s, "vk/shaders/overlay.frag"), "main", nullptr}};
    const VkVertexInputBindingDescription vb{0, sizeof(OverlayVertex), VK_VERTEX_INPUT_RATE_VERTEX};
    const VkVertexInputAttributeDescription va[3] = {{0, 0, VK_FORMAT_R32G32_SFLOAT, 0},
                                                     {1, 0, VK_FORMAT_R32G32_SFLOAT, 8},
                                                     {2, 0, VK_FORMAT_R8G8B8A8_UNORM, 16}};
    VkPipelineVertexInputStateCreateInfo vi{};
    vi.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vi.vertexBindingDescriptionCount = 1;
    vi.pVertexBindingDescriptions = &vb;
    vi.vertexAttributeDescriptionCount = 3;
    vi.pVertexAttributeDescriptions = va;
    VkPipelineInputAssemblyStateCreateInfo ia{};
    ia.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo vp{};
    vp.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    vp.viewportCount = vp.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rs{};
    rs.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    rs.polygonMode = VK_POLYGON_MODE_FILL;
    rs.cullMode = VK_CULL_MODE_NONE;
    rs.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo ms{};
    ms.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState blend{};
    blend.blendEnable = VK_TRUE;
    blend.srcColorBlendFactor = blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    blend.dstColorBlendFactor = blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.colorWriteMask = 0xF;
    VkPipelineColorBlendStateCreateInfo cb{};
    cb.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    cb.attachmentCount = 1;
    cb.pAttachments = &blend;
    const VkDynamicState dynamics[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dyn{};
    dyn.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dyn.dynamicStateCount = 2;
    dyn.pDynamicStates = dynamics;
    const VkFormat colorFormat = VK_FORMAT_R8G8B8A8_UNORM;
    VkPipelineRenderingCreateInfo ri{};
    ri.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
    ri.colorAttachmentCount = 1;
    ri.pColorAttachmentFormats = &colorFormat;
    VkGraphicsPipelineCreateInfo gp{};
    gp.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    gp.pNext = &ri;
    gp.stageCount = 2;
    gp.pStages = stages;
    gp.pVertexInputState = &vi;
    gp.pInputAssemblyState = &ia;
    gp.pViewportState = &vp;
    gp.pRasterizationState = &rs;
    gp.pMultisampleState = &ms;
    gp.pColorBlendState = &cb;
    gp.pDynamicState = &dyn;
    gp.layout = layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    {
        // Mesa's lavapipe keeps a small allocation for good when it builds a
        // pipeline whose shaders sample textures; the leak check is held off
        // around that call only.
        [[maybe_unused]] LeakCheckPause pause;
        ASSERT_EQ(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &gp, nullptr, &pipeline), VK_SUCCESS);
    }
    s.releases.push_back([device, pipeline] { vkDestroyPipeline(device, pipeline, nullptr); });

    // Quads in window pixels, each 4 x 4: top row a solid box (u < 0, half
    // transparent), a glyph (u in 0..2, font coverage 1) and page 0; bottom
    // row pages 1 and 2, the page quads tinted by nothing (white).
    std::vector<OverlayVertex> vertices;
    auto quad = [&](float x, float y, float u, uint32_t colour) {
        const OverlayVertex a{x, y, u, 0.5f, colour}, b{x + 4, y, u, 0.5f, colour}, c{x + 4, y + 4, u, 0.5f, colour},
            d{x, y + 4, u, 0.5f, colour};
        vertices.insert(vertices.end(), {a, b, c, a, c, d});
    };
    quad(0, 0, -1.0f, 0x80FF0000u); // blue at alpha 128
    quad(4, 0, 0.5f, 0xFF00FF00u);  // green glyph
    quad(8, 0, 2.5f, 0xFFFFFFFFu);  // page 0: red
    quad(0, 4, 4.5f, 0xFFFFFFFFu);  // page 1: green
    quad(4, 4, 6.5f, 0xFFFFFFFFu);  // page 2: blue

    auto hostBuffer = [&](VkDeviceSize size, VkBufferUsageFlags usage, void** mapped) {
        const VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO, nullptr, 0, size, usage,
                                    VK_SHARING_MODE_EXCLUSIVE, 0, nullptr};
        VkBuffer buffer = VK_NULL_HANDLE;
        if (vkCreateBuffer(device, &bi, nullptr, &buffer) != VK_SUCCESS) throw std::runtime_error("vkCreateBuffer");
        s.releases.push_back([device, buffer] { vkDestroyBuffer(device, buffer, nullptr); });
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(device, buffer, &req);
        const VkDeviceMemory memory = allocate(*dev, s, req,
                                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        vkBindBufferMemory(device, buffer, memory, 0);
        vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, mapped);
        return buffer;
    };
    void* vertexMap = nullptr;
    void* readMap = nullptr;
    const VkBuffer vertexBuffer =
        hostBuffer(vertices.size() * sizeof(OverlayVertex), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, &vertexMap);
    std::memcpy(vertexMap, vertices.data(), vertices.size() * sizeof(OverlayVertex));
    const VkBuffer readBuffer = hostBuffer(kW * kH * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, &readMap);

    const VkResult run = test::runOneShot(*dev, [&](VkCommandBuffer cmd) {
        const VkImageSubresourceRange all{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        for (int i = 0; i < 4; ++i) {
            transition(cmd, textures[i].image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
            vkCmdClearColorImage(cmd, textures[i].image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &texColours[i], 1, &all);
            transition(cmd, textures[i].image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                       VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        }
        transition(cmd, target.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        VkRenderingAttachmentInfo color{};
        color.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        color.imageView = target.view;
        color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        color.clearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
        VkRenderingInfo info{};
        info.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
        info.renderArea = {{0, 0}, {kW, kH}};
        info.layerCount = 1;
        info.colorAttachmentCount = 1;
        info.pColorAttachments = &color;
        vkCmdBeginRendering(cmd, &info);
        const VkViewport viewport{0.0f, float(kH), float(kW), -float(kH), 0.0f, 1.0f};
        vkCmdSetViewport(cmd, 0, 1, &viewport);
        const VkRect2D scissor{{0, 0}, {kW, kH}};
        vkCmdSetScissor(cmd, 0, 1, &scissor);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 4, sets, 0, nullptr);
        const float screen[2] = {float(kW), float(kH)};
        vkCmdPushConstants(cmd, layout, VK_SHADER_STAGE_VERTEX_BIT, 0, 8, screen);
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &vertexBuffer, &offset);
        vkCmdDraw(cmd, static_cast<uint32_t>(vertices.size()), 1, 0, 0);
        vkCmdEndRendering(cmd);
        transition(cmd, target.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {kW, kH, 1};
        vkCmdCopyImageToBuffer(cmd, target.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readBuffer, 1, &copy);
    });
    ASSERT_EQ(run, VK_SUCCESS);

    const auto* px = static_cast<const uint8_t*>(readMap);
    auto at = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = px + 4 * (y * kW + x);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    struct Case {
        uint32_t x, y;
        std::vector<int> rgb;
        const char* what;
    };
    const Case cases[] = {
        {1, 1, {0, 0, 128}, "solid box, alpha-blended over black"},
        {5, 2, {0, 255, 0}, "glyph: vertex colour at the font's coverage"},
        {9, 1, {255, 0, 0}, "page 0"},
        {1, 6, {0, 255, 0}, "page 1"},
        {6, 5, {0, 0, 255}, "page 2"},
        {13, 1, {0, 0, 0}, "nothing drawn right of the top row"},
        {10, 6, {0, 0, 0}, "nothing drawn right of the bottom row"},
    };
    for (const Case& c : cases) {
        const std::vector<int> got = at(c.x, c.y);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.rgb[k], 1) << c.what << " at (" << c.x << ", " << c.y << ")";
    }
}

} // namespace
} // namespace qz::render::vk
