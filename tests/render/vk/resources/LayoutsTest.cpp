#include "render/vk/resources/Layouts.h"

#include "render/translated/ShaderTranslate.h"
#include "render/vk/VkTestDevice.h"
#include "render/vk/resources/Pipelines.h"
#include "render/vk/resources/VkShaders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace qz::render::vk {
namespace {

/// A set layout's bindings written as "binding type stages[ xcount][ partial]"
/// joined by "; " (types CIS, UBO, SSBO, AS, SI; stages V, F, C).
std::string describe(std::vector<SetBinding> const& bindings) {
    std::ostringstream o;
    for (size_t i = 0; i < bindings.size(); ++i) {
        SetBinding const& b = bindings[i];
        if (i) o << "; ";
        o << b.binding << ' ';
        switch (b.type) {
        case VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER: o << "CIS"; break;
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER: o << "UBO"; break;
        case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER: o << "SSBO"; break;
        case VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR: o << "AS"; break;
        case VK_DESCRIPTOR_TYPE_STORAGE_IMAGE: o << "SI"; break;
        default: o << "?" << b.type; break;
        }
        o << ' ';
        if (b.stages & VK_SHADER_STAGE_VERTEX_BIT) o << 'V';
        if (b.stages & VK_SHADER_STAGE_FRAGMENT_BIT) o << 'F';
        if (b.stages & VK_SHADER_STAGE_COMPUTE_BIT) o << 'C';
        if (b.count != 1) o << " x" << b.count;
        if (b.flags == VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT) o << " partial";
        else if (b.flags != 0) o << " flags" << b.flags;
    }
    return o.str();
}

std::string repeat(int from, int to, char const* what) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "; " + std::to_string(i) + " " + what;
    return s;
}

TEST(LayoutTables, SetLayoutBindings) {
    struct Case {
        SetLayoutId id;
        std::string expected;
    };
    Case const cases[] = {
        {SetLayoutId::Set, "0 CIS F"},
        {SetLayoutId::Shadow, "0 CIS FC; 1 UBO FC; 2 CIS FC; 3 CIS FC"},
        {SetLayoutId::Rt, "0 AS FC; 1 SSBO FC; 2 CIS FC x4096 partial"},
        {SetLayoutId::Water, "0 UBO VF; 1 CIS F; 2 CIS F; 3 CIS VF; 4 CIS VF"},
        {SetLayoutId::PostWater, "0 UBO F" + repeat(1, 5, "CIS F")},
        {SetLayoutId::Splash, "0 UBO VF; 1 CIS F"},
        {SetLayoutId::OrigFrame, "0 UBO VF"},
        {SetLayoutId::OrigMat, "0 UBO VF" + repeat(1, 16, "CIS F")},
        {SetLayoutId::Ind, "0 CIS C" + repeat(1, 11, "SI C")},
    };
    for (Case const& c : cases)
        EXPECT_EQ(describe(setLayoutBindings(c.id)), c.expected) << static_cast<int>(c.id);
}

TEST(LayoutTables, PipelineLayoutSetsAndPushRanges) {
    using S = SetLayoutId;
    using P = PipelineLayoutId;
    constexpr VkShaderStageFlags V = VK_SHADER_STAGE_VERTEX_BIT;
    constexpr VkShaderStageFlags F = VK_SHADER_STAGE_FRAGMENT_BIT;
    constexpr VkShaderStageFlags C = VK_SHADER_STAGE_COMPUTE_BIT;
    struct Case {
        P id;
        std::vector<S> sets;     // without ray tracing
        bool rtSetAppended;      // the ray-tracing set follows when available
        VkShaderStageFlags stages;
        std::uint32_t size;
    };
    Case const cases[] = {
        {P::Scene, {S::Set, S::Shadow}, true, V | F, 144},
        {P::Text, {S::Set, S::Set, S::Set, S::Set}, false, V, 8},
        {P::Water, {S::Water, S::Shadow}, true, V, 128},
        {P::Splash, {S::Splash}, false, F, 8},
        {P::Post, {S::Set, S::PostWater, S::Shadow}, false, F, 20},
        {P::Line, {}, false, V, 64},
        {P::Fx, {S::Set, S::Water, S::Set}, false, V | F, 96},
        {P::Orig, {S::OrigFrame, S::OrigMat, S::Shadow}, true, V | F, 256},
        {P::Ind, {S::Ind, S::Rt, S::Shadow}, false, C, 128},
        {P::FsrMask, {S::Set}, false, V | F, 208},
        {P::FsrCamera, {S::Set}, false, F, 72},
        {P::FsrFx, {S::Set}, false, V | F, 80},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        EXPECT_EQ(pipelineLayoutSets(c.id, false), c.sets);
        std::vector<S> withRt = c.sets;
        if (c.rtSetAppended) withRt.push_back(S::Rt);
        EXPECT_EQ(pipelineLayoutSets(c.id, true), withRt);
        EXPECT_EQ(pipelineLayoutPush(c.id).stages, c.stages);
        EXPECT_EQ(pipelineLayoutPush(c.id).size, c.size);
    }
}

/// Trivial modules for every role: the pipelines only need valid stages.
struct TestShaders {
    std::vector<std::uint32_t> vert, frag, fsrFrag;
    std::set<std::string> asked;

    TestShaders() {
        std::string err;
        vert = original::compileSpirv(
            "#version 450\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n", false,
            err);
        frag = original::compileSpirv(
            "#version 450\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(1.0); }\n",
            true, err);
        fsrFrag = original::compileSpirv(
            "#version 450\nlayout(location = 0) out vec2 m;\nlayout(location = 1) out float r;\n"
            "void main() { m = vec2(0.0); r = 1.0; }\n",
            true, err);
        EXPECT_FALSE(vert.empty() || frag.empty() || fsrFrag.empty()) << err;
    }

    ShaderLookup lookup() {
        return [this](std::string_view role) -> std::vector<std::uint32_t> {
            std::string const r(role);
            asked.insert(r);
            if (r.ends_with(".vert")) return vert;
            if (r.ends_with(".frag")) return r.find("/fsr_") != std::string::npos ? fsrFrag : frag;
            return {};   // no compute modules: only needed with ray tracing
        };
    }
};

LayoutContext testContext(VkDevice device, ShaderLookup shaders, bool fsr) {
    LayoutContext c;
    c.device = device;
    c.rtAvailable = false;
    c.fsrAvailable = fsr;
    c.swapchainFormat = VK_FORMAT_B8G8R8A8_UNORM;
    c.shadowFormat = VK_FORMAT_D32_SFLOAT;
    c.depthFormat = VK_FORMAT_D32_SFLOAT;
    c.shaders = std::move(shaders);
    return c;
}

TEST(CreateLayouts, WithoutRayTracingMakesEverythingElseAndDestroysIt) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    for (bool fsr : {true, false}) {
        SCOPED_TRACE(fsr ? "FSR available" : "FSR off");
        TestShaders shaders;
        Layouts l;
        createLayouts(testContext(dev->device, shaders.lookup(), fsr), l);

        for (VkDescriptorSetLayout s : {l.setLayout, l.shadowSetLayout, l.waterSetLayout,
                                        l.postWaterSetLayout, l.splashSetLayout,
                                        l.origFrameLayout, l.origMatLayout})
            EXPECT_NE(s, VK_NULL_HANDLE);
        for (VkPipelineLayout p : {l.sceneLayout, l.textLayout, l.waterLayout, l.splashLayout,
                                   l.postLayout, l.lineLayout, l.fxLayout, l.origLayout})
            EXPECT_NE(p, VK_NULL_HANDLE);
        for (VkPipeline p : {l.textPipeline, l.postPipeline, l.shadowPipeline,
                             l.shadowDynamicBiasPipeline})
            EXPECT_NE(p, VK_NULL_HANDLE);
        EXPECT_NE(l.pipelineCache, VK_NULL_HANDLE);

        // Ray-tracing state stays null without ray tracing.
        EXPECT_EQ(l.rtSetLayout, VK_NULL_HANDLE);
        EXPECT_EQ(l.indSetLayout, VK_NULL_HANDLE);
        EXPECT_EQ(l.indLayout, VK_NULL_HANDLE);
        EXPECT_EQ(l.indTracePipeline, VK_NULL_HANDLE);
        EXPECT_EQ(l.indTraceMsPipeline, VK_NULL_HANDLE);
        EXPECT_EQ(l.indDenoisePipeline, VK_NULL_HANDLE);
        EXPECT_EQ(l.indPool, VK_NULL_HANDLE);
        EXPECT_EQ(l.indSets[0], VK_NULL_HANDLE);
        EXPECT_EQ(l.indSets[1], VK_NULL_HANDLE);
        EXPECT_FALSE(shaders.asked.contains(kIndTraceShader));

        // FSR state exists exactly when FSR is available.
        for (VkPipelineLayout p : {l.fsrMaskLayout, l.fsrCameraLayout, l.fsrFxLayout})
            EXPECT_EQ(p != VK_NULL_HANDLE, fsr);
        for (VkPipeline p : l.fsrMaskPipelines) EXPECT_EQ(p != VK_NULL_HANDLE, fsr);
        EXPECT_EQ(l.fsrPool != VK_NULL_HANDLE, fsr);
        EXPECT_EQ(l.fsrDepthSet != VK_NULL_HANDLE, fsr);
        EXPECT_EQ(shaders.asked.contains("vk/shaders/fsr_weather.frag"), fsr);

        destroyLayouts(dev->device, l);
        EXPECT_EQ(l.pipelineCache, VK_NULL_HANDLE);
        EXPECT_EQ(l.setLayout, VK_NULL_HANDLE);
        EXPECT_EQ(l.sceneLayout, VK_NULL_HANDLE);
        EXPECT_EQ(l.textPipeline, VK_NULL_HANDLE);
        EXPECT_EQ(l.fsrMaskPipelines[5], VK_NULL_HANDLE);
        EXPECT_EQ(l.fsrDepthSet, VK_NULL_HANDLE);
        destroyLayouts(dev->device, l);   // a second call finds nothing to destroy
    }
}

TEST(CreateLayouts, SeedsTheCacheFromTheFileAndToleratesGarbage) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    TestShaders shaders;
    auto const file = std::filesystem::temp_directory_path() /
                      ("qz-layouts-cache-" + std::to_string(::getpid()) + ".bin");
    std::ofstream(file, std::ios::binary) << "definitely not a pipeline cache";
    LayoutContext c = testContext(dev->device, shaders.lookup(), true);
    c.cachePath = file;
    Layouts l;
    EXPECT_NO_THROW(createLayouts(c, l));
    EXPECT_NE(l.textPipeline, VK_NULL_HANDLE);
    destroyLayouts(dev->device, l);
    std::filesystem::remove(file);
}

TEST(CreateLayouts, MissingShaderThrowsAndLeavesDestroyableState) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    TestShaders shaders;
    auto all = shaders.lookup();
    ShaderLookup noPost = [all](std::string_view role) {
        return role == "vk/shaders/post.frag" ? std::vector<std::uint32_t>{} : all(role);
    };
    Layouts l;
    try {
        createLayouts(testContext(dev->device, noPost, true), l);
        ADD_FAILURE() << "createLayouts succeeded without the post shader";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "no shader module vk/shaders/post.frag");
    }
    // Made before the failure: kept for destruction; after it: never made.
    EXPECT_NE(l.textPipeline, VK_NULL_HANDLE);
    EXPECT_NE(l.fxLayout, VK_NULL_HANDLE);
    EXPECT_EQ(l.postPipeline, VK_NULL_HANDLE);
    EXPECT_EQ(l.origLayout, VK_NULL_HANDLE);
    EXPECT_EQ(l.fsrMaskLayout, VK_NULL_HANDLE);
    destroyLayouts(dev->device, l);
}

} // namespace
} // namespace qz::render::vk
