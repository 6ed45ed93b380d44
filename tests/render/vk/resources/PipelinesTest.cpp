#include "render/vk/resources/Pipelines.h"

#include "render/translated/ShaderTranslate.h"
#include "render/vk/VkTestDevice.h"
#include "render/vk/resources/Layouts.h"
#include "render/vk/resources/SpirvReflect.h"
#include "render/vk/resources/VkShaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace qz::render::vk {
namespace {

constexpr VkColorComponentFlags kRgba = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                        VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
constexpr VkColorComponentFlags kR = VK_COLOR_COMPONENT_R_BIT;
constexpr VkColorComponentFlags kRG = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT;

PipelineDesc desc(int kind, VkFormat color = VK_FORMAT_R8G8B8A8_UNORM,
                  VkFormat depth = VK_FORMAT_D32_SFLOAT) {
    PipelineDesc d;
    d.kind = kind;
    d.colorFormat = color;
    d.depthFormat = depth;
    return d;
}

TEST(PipelineKinds, BlendDepthAndDynamicStatePerKind) {
    using F = VkBlendFactor;
    constexpr F kOne = VK_BLEND_FACTOR_ONE;
    constexpr F kSa = VK_BLEND_FACTOR_SRC_ALPHA;
    constexpr F kInvSa = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    constexpr F kConst = VK_BLEND_FACTOR_CONSTANT_COLOR;
    constexpr F kDst = VK_BLEND_FACTOR_DST_COLOR;
    constexpr VkBlendOp kAdd = VK_BLEND_OP_ADD;
    constexpr VkCompareOp kLess = VK_COMPARE_OP_LESS;
    constexpr VkCompareOp kLe = VK_COMPARE_OP_LESS_OR_EQUAL;
    struct Case {
        int kind;
        bool blend;
        F src, dst;
        VkBlendOp op;
        VkColorComponentFlags mask;
        bool test, write;   // with a depth format given
        VkCompareOp compare;
    };
    Case const cases[] = {
        {0, false, kOne, kOne, kAdd, kRgba, true, true, kLess},
        {1, true, kSa, kInvSa, kAdd, kRgba, true, false, kLe},
        {2, true, kSa, kOne, kAdd, kRgba, true, false, kLe},
        {3, true, kConst, kConst, kAdd, kRgba, true, false, kLe},
        {4, false, kOne, kOne, kAdd, kRgba, true, true, kLess},
        {5, false, kOne, kOne, kAdd, kRgba, true, true, kLess},
        {6, false, kOne, kOne, kAdd, kRgba, true, false, kLe},
        {7, true, kSa, kInvSa, kAdd, kRgba, true, false, kLe},
        {8, false, kOne, kOne, kAdd, kRgba, true, false, kLe},
        {9, false, kOne, kOne, kAdd, 0, true, true, kLess},
        {10, false, kOne, kOne, kAdd, kRgba, true, false, kLe},
        {11, true, kOne, kOne, VK_BLEND_OP_MAX, kRgba, true, false, kLe},
        {12, false, kOne, kOne, kAdd, kRgba, true, false, kLe},
        {13, true, kOne, kInvSa, kAdd, kRgba, false, false, kLe},
        {14, true, kSa, kInvSa, kAdd, kRgba, true, false, kLe},
        {15, true, kSa, kOne, kAdd, kRgba, true, false, kLe},
        {16, true, kSa, kOne, VK_BLEND_OP_REVERSE_SUBTRACT, kRgba, true, false, kLe},
        {17, true, kDst, kSa, kAdd, kRgba, true, false, kLe},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        PipelineState const s = describePipeline(desc(c.kind), false);
        EXPECT_EQ(s.topology, c.kind == 6 ? VK_PRIMITIVE_TOPOLOGY_LINE_LIST
                                          : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
        ASSERT_EQ(s.blendAttachments.size(), 1u);
        auto const& b = s.blendAttachments[0];
        EXPECT_EQ(b.blendEnable == VK_TRUE, c.blend);
        EXPECT_EQ(b.colorWriteMask, c.mask);
        if (c.blend) {
            EXPECT_EQ(b.srcColorBlendFactor, c.src);
            EXPECT_EQ(b.dstColorBlendFactor, c.dst);
            EXPECT_EQ(b.colorBlendOp, c.op);
            // Alpha uses the same factors and operation as colour.
            EXPECT_EQ(b.srcAlphaBlendFactor, c.src);
            EXPECT_EQ(b.dstAlphaBlendFactor, c.dst);
            EXPECT_EQ(b.alphaBlendOp, c.op);
        }
        EXPECT_EQ(s.depthStencil.depthTestEnable == VK_TRUE, c.test);
        if (c.test) {
            EXPECT_EQ(s.depthStencil.depthWriteEnable == VK_TRUE, c.write);
            EXPECT_EQ(s.depthStencil.depthCompareOp, c.compare);
        }
        EXPECT_FALSE(s.depthStencil.stencilTestEnable);
        EXPECT_FALSE(s.depthStencil.depthBoundsTestEnable);

        // Common state.
        EXPECT_EQ(s.rasterization.cullMode, VK_CULL_MODE_NONE);
        EXPECT_EQ(s.rasterization.frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);
        EXPECT_EQ(s.rasterization.polygonMode, VK_POLYGON_MODE_FILL);
        EXPECT_EQ(s.rasterization.lineWidth, 1.0f);
        EXPECT_FALSE(s.rasterization.depthClampEnable);
        EXPECT_EQ(s.blendConstants, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
        EXPECT_FALSE(s.multisample.alphaToCoverageEnable);
        EXPECT_FALSE(s.multisample.sampleShadingEnable);

        // Depth bias: fixed for kind 4, dynamic for kind 5, off otherwise.
        EXPECT_EQ(s.rasterization.depthBiasEnable == VK_TRUE, c.kind == 4 || c.kind == 5);
        if (c.kind == 4) {
            EXPECT_EQ(s.rasterization.depthBiasConstantFactor, 2.0f);
            EXPECT_EQ(s.rasterization.depthBiasClamp, 0.0f);
            EXPECT_EQ(s.rasterization.depthBiasSlopeFactor, 2.0f);
        }
        std::vector<VkDynamicState> dyn = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                           VK_DYNAMIC_STATE_CULL_MODE};
        if (c.kind == 1) dyn.push_back(VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE);
        if (c.kind == 5) dyn.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
        EXPECT_EQ(s.dynamicStates, dyn);
    }
}

TEST(PipelineKinds, AttachmentsAndDepthFollowTheDescription) {
    // With a depth prepass the opaque scene only tests.
    PipelineState s = describePipeline(desc(0), true);
    EXPECT_TRUE(s.depthStencil.depthTestEnable);
    EXPECT_FALSE(s.depthStencil.depthWriteEnable);
    EXPECT_EQ(s.depthStencil.depthCompareOp, VK_COMPARE_OP_LESS_OR_EQUAL);
    // The prepass flag changes nothing else.
    EXPECT_TRUE(describePipeline(desc(4), true).depthStencil.depthWriteEnable);
    EXPECT_TRUE(describePipeline(desc(9), true).depthStencil.depthWriteEnable);

    // No depth format: no depth test and no depth attachment.
    s = describePipeline(desc(0, VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_UNDEFINED), false);
    EXPECT_FALSE(s.depthStencil.depthTestEnable);
    EXPECT_FALSE(s.depthStencil.depthWriteEnable);
    EXPECT_EQ(s.depthFormat, VK_FORMAT_UNDEFINED);

    // The splash composite never tests depth, even with a depth attachment.
    s = describePipeline(desc(13), false);
    EXPECT_FALSE(s.depthStencil.depthTestEnable);
    EXPECT_EQ(s.depthFormat, VK_FORMAT_D32_SFLOAT);

    // Depth-only shadow pipelines.
    for (int kind : {4, 5}) {
        s = describePipeline(desc(kind, VK_FORMAT_UNDEFINED, VK_FORMAT_D16_UNORM), false);
        EXPECT_TRUE(s.blendAttachments.empty());
        EXPECT_TRUE(s.colorFormats.empty());
        EXPECT_EQ(s.depthFormat, VK_FORMAT_D16_UNORM);
        EXPECT_TRUE(s.depthStencil.depthTestEnable);
    }

    // Samples and vertex input are passed through; null binding means none.
    VertexLayout const v = vertexLayout(VertexInput::Scene);
    PipelineDesc d = desc(0);
    d.samples = VK_SAMPLE_COUNT_4_BIT;
    d.binding = &v.binding;
    d.attributes = v.attributes.data();
    d.attributeCount = 2;
    s = describePipeline(d, false);
    EXPECT_EQ(s.multisample.rasterizationSamples, VK_SAMPLE_COUNT_4_BIT);
    ASSERT_EQ(s.bindings.size(), 1u);
    EXPECT_EQ(s.bindings[0].stride, 72u);
    EXPECT_EQ(s.attributes.size(), 2u);
    EXPECT_TRUE(describePipeline(desc(8), false).bindings.empty());

    EXPECT_THROW(describePipeline(desc(18), false), std::out_of_range);
    EXPECT_THROW(describePipeline(desc(-1), false), std::out_of_range);
}

TEST(FsrPipelines, MasksDepthAndVertexInputPerType) {
    struct Case {
        int type;
        VkColorComponentFlags mask0, mask1;
        bool maxBlend;    // attachment 1 blends with max
        bool depthTest;   // with the pulled-forward bias
        std::uint32_t bindings, attributes;
    };
    Case const cases[] = {
        {0, kRG, 0, false, true, 2, 4},
        {1, 0, kR, true, true, 2, 4},
        {2, kRG, kR, false, false, 0, 0},
        {3, 0, kR, true, true, 1, 3},
        {4, 0, kR, true, true, 1, 3},
        {5, 0, kR, true, false, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        PipelineState const s = describeFsrPipeline(c.type, VK_FORMAT_D32_SFLOAT);
        EXPECT_EQ(s.colorFormats,
                  (std::vector<VkFormat>{VK_FORMAT_R16G16_SFLOAT, VK_FORMAT_R8_UNORM}));
        EXPECT_EQ(s.depthFormat, VK_FORMAT_D32_SFLOAT);
        EXPECT_EQ(s.multisample.rasterizationSamples, VK_SAMPLE_COUNT_1_BIT);
        ASSERT_EQ(s.blendAttachments.size(), 2u);
        EXPECT_EQ(s.blendAttachments[0].colorWriteMask, c.mask0);
        EXPECT_EQ(s.blendAttachments[1].colorWriteMask, c.mask1);
        EXPECT_FALSE(s.blendAttachments[0].blendEnable);
        EXPECT_EQ(s.blendAttachments[1].blendEnable == VK_TRUE, c.maxBlend);
        if (c.maxBlend) {
            auto const& b = s.blendAttachments[1];
            EXPECT_EQ(b.colorBlendOp, VK_BLEND_OP_MAX);
            EXPECT_EQ(b.alphaBlendOp, VK_BLEND_OP_MAX);
            EXPECT_EQ(b.srcColorBlendFactor, VK_BLEND_FACTOR_ONE);
            EXPECT_EQ(b.dstColorBlendFactor, VK_BLEND_FACTOR_ONE);
        }
        EXPECT_EQ(s.depthStencil.depthTestEnable == VK_TRUE, c.depthTest);
        EXPECT_FALSE(s.depthStencil.depthWriteEnable);
        EXPECT_EQ(s.rasterization.depthBiasEnable == VK_TRUE, c.depthTest);
        if (c.depthTest) {
            EXPECT_EQ(s.depthStencil.depthCompareOp, VK_COMPARE_OP_LESS_OR_EQUAL);
            EXPECT_EQ(s.rasterization.depthBiasConstantFactor, -64.0f);
            EXPECT_EQ(s.rasterization.depthBiasClamp, 0.0f);
            EXPECT_EQ(s.rasterization.depthBiasSlopeFactor, -1.0f);
        }
        EXPECT_EQ(s.topology, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
        EXPECT_EQ(s.dynamicStates,
                  (std::vector<VkDynamicState>{VK_DYNAMIC_STATE_VIEWPORT,
                                               VK_DYNAMIC_STATE_SCISSOR,
                                               VK_DYNAMIC_STATE_CULL_MODE}));
        EXPECT_EQ(s.bindings.size(), c.bindings);
        EXPECT_EQ(s.attributes.size(), c.attributes);
    }

    // The mask mesh reads current vertices from binding 0 and the previous
    // position from binding 1, both 72-byte scene vertices.
    PipelineState const m = describeFsrPipeline(0, VK_FORMAT_D32_SFLOAT);
    EXPECT_EQ(m.bindings[0].binding, 0u);
    EXPECT_EQ(m.bindings[1].binding, 1u);
    EXPECT_EQ(m.bindings[0].stride, 72u);
    EXPECT_EQ(m.bindings[1].stride, 72u);
    EXPECT_EQ(m.attributes[3].location, 4u);
    EXPECT_EQ(m.attributes[3].binding, 1u);
    EXPECT_EQ(m.attributes[3].offset, 0u);
    EXPECT_EQ(m.attributes[3].format, VK_FORMAT_R32G32B32_SFLOAT);

    EXPECT_THROW(describeFsrPipeline(6, VK_FORMAT_D32_SFLOAT), std::out_of_range);
}

/// "location:format@offset" joined by blanks (formats: 3f, 2f, 1f, rgba8).
std::string describe(std::vector<VkVertexInputAttributeDescription> const& attrs) {
    std::string s;
    for (auto const& a : attrs) {
        if (!s.empty()) s += ' ';
        char const* f = a.format == VK_FORMAT_R32G32B32_SFLOAT ? "3f"
                        : a.format == VK_FORMAT_R32G32_SFLOAT   ? "2f"
                        : a.format == VK_FORMAT_R32_SFLOAT      ? "1f"
                        : a.format == VK_FORMAT_R8G8B8A8_UNORM  ? "rgba8"
                                                                : "?";
        s += std::to_string(a.location) + ":" + f + "@" + std::to_string(a.offset);
        if (a.binding != 0) s += "/b" + std::to_string(a.binding);
    }
    return s;
}

TEST(VertexLayouts, StridesAndAttributes) {
    struct Case {
        VertexInput input;
        std::uint32_t stride;
        char const* attributes;
    };
    Case const cases[] = {
        {VertexInput::None, 0, ""},
        {VertexInput::Scene, 72, "0:3f@0 1:3f@12 2:2f@24 3:rgba8@32"},
        {VertexInput::ScenePosition, 72, "0:3f@0 2:2f@24"},
        {VertexInput::ScenePrepass, 72, "0:3f@0 2:2f@24 3:rgba8@32"},
        {VertexInput::Overlay, 20, "0:2f@0 1:2f@8 2:rgba8@16"},
        {VertexInput::Line, 16, "0:3f@0 1:rgba8@12"},
        {VertexInput::Particle, 24, "0:3f@0 1:2f@12 2:rgba8@20"},
        {VertexInput::Splash, 24, "0:3f@0 1:2f@12 2:1f@20"},
    };
    for (Case const& c : cases) {
        VertexLayout const l = vertexLayout(c.input);
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(l.binding.stride, c.stride);
        EXPECT_EQ(l.binding.binding, 0u);
        EXPECT_EQ(l.binding.inputRate, VK_VERTEX_INPUT_RATE_VERTEX);
        EXPECT_EQ(describe(l.attributes), c.attributes);
    }
    EXPECT_EQ(describe(describeFsrPipeline(0, VK_FORMAT_D32_SFLOAT).attributes),
              "0:3f@0 2:2f@24 3:rgba8@32 4:3f@0/b1");
}

TEST(VertexLayouts, TranslatedShaderAttributesFollowTheInputMask) {
    struct Case {
        std::uint8_t mask;
        char const* attributes;
    };
    Case const cases[] = {
        {0x00, ""},
        {0xFF, "0:3f@0 1:3f@12 2:2f@24 4:rgba8@44 5:2f@36 6:3f@48 7:3f@60"},
        {0x08, ""},   // location 3 is never supplied
        {0x31, "0:3f@0 4:rgba8@44 5:2f@36"},
        {0x80, "7:3f@60"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(describe(translatedAttributes(c.mask)), c.attributes) << int(c.mask);
}

TEST(PipelineRecipes, TableMatchesThePipelineMembers) {
    using L = PipelineLayoutId;
    using V = VertexInput;
    using T = TargetFormats;
    using C = PipelineCondition;
    struct Row {
        char const* member;
        int kind;
        L layout;
        V vertex;
        T formats;
        C condition;
        bool fixed;
    };
    Row const expected[] = {
        {"textPipeline_", 7, L::Text, V::Overlay, T::Swapchain, C::Always, true},
        {"postPipeline_", 8, L::Post, V::None, T::Swapchain, C::Always, true},
        {"shadowPipeline_", 4, L::Scene, V::ScenePosition, T::Shadow, C::Always, true},
        {"shadowDynamicBiasPipeline_", 5, L::Scene, V::ScenePosition, T::Shadow, C::Always, true},
        {"scenePipelines_[0]", 0, L::Scene, V::Scene, T::Scene, C::Always, false},
        {"scenePipelines_[1]", 1, L::Scene, V::Scene, T::Scene, C::Always, false},
        {"scenePipelines_[2]", 2, L::Scene, V::Scene, T::Scene, C::Always, false},
        {"scenePipelines_[3]", 3, L::Scene, V::Scene, T::Scene, C::Always, false},
        {"prepassPipeline_", 9, L::Scene, V::ScenePrepass, T::Scene, C::RtOnly, false},
        {"linePipeline_", 6, L::Line, V::Line, T::Scene, C::Always, false},
        {"waterPipeline_", 10, L::Water, V::Scene, T::Scene, C::Always, false},
        {"waterRtPipeline_", 10, L::Water, V::Scene, T::Scene, C::RtOnly, false},
        {"splashAccumPipeline_", 11, L::Splash, V::Splash, T::Splash, C::SplashBlend, false},
        {"splashResolvePipeline_", 12, L::Splash, V::None, T::Splash, C::SplashBlend, false},
        {"splashCompositePipeline_", 13, L::Splash, V::None, T::Scene, C::SplashBlend, false},
        {"fxPipelines_[0]", 14, L::Fx, V::Particle, T::Scene, C::Always, false},
        {"fxPipelines_[1]", 15, L::Fx, V::Particle, T::Scene, C::Always, false},
        {"fxPipelines_[2]", 16, L::Fx, V::Particle, T::Scene, C::Always, false},
        {"fxPipelines_[3]", 17, L::Fx, V::Particle, T::Scene, C::Always, false},
    };
    auto const& recipes = pipelineRecipes();
    ASSERT_EQ(recipes.size(), std::size(expected));
    for (size_t i = 0; i < recipes.size(); ++i) {
        PipelineRecipe const& r = recipes[i];
        Row const& e = expected[i];
        SCOPED_TRACE(e.member);
        EXPECT_STREQ(r.member, e.member);
        EXPECT_EQ(r.kind, e.kind);
        EXPECT_EQ(r.layout, e.layout);
        EXPECT_EQ(r.vertex, e.vertex);
        EXPECT_EQ(r.formats, e.formats);
        EXPECT_EQ(r.condition, e.condition);
        EXPECT_EQ(r.fixedFormat, e.fixed);
        // Only the scene pipelines switch shaders for ray queries.
        EXPECT_EQ(r.fragmentShaderRt != nullptr, e.kind <= 3 && e.layout == L::Scene &&
                                                     e.vertex == V::Scene);
    }
    EXPECT_EQ(fsrRecipe(4).layout, L::Water);
    EXPECT_EQ(fsrRecipe(5).layout, L::Post);
    EXPECT_STREQ(fsrRecipe(5).fragmentShader, "vk/shaders/fsr_weather.frag");
    EXPECT_THROW(fsrRecipe(6), std::out_of_range);
}

TEST(PipelineRecipes, EveryShaderRoleIsAnEmbeddedModule) {
    if (shaderModules().empty()) GTEST_SKIP() << "no embedded shader modules in this build";
    std::set<std::string> roles;
    for (auto const& m : shaderModules()) roles.insert(std::string(m.role));
    for (PipelineRecipe const& r : pipelineRecipes())
        for (char const* role :
             {r.vertexShader, r.fragmentShader, r.vertexShaderRt, r.fragmentShaderRt})
            if (role != nullptr) {
                EXPECT_TRUE(roles.contains(role)) << r.member << ": " << role;
            }
    for (int type = 0; type < kFsrPipelineTypes; ++type) {
        EXPECT_TRUE(roles.contains(fsrRecipe(type).vertexShader)) << fsrRecipe(type).vertexShader;
        EXPECT_TRUE(roles.contains(fsrRecipe(type).fragmentShader))
            << fsrRecipe(type).fragmentShader;
    }
    for (char const* role : {kIndTraceShader, kIndTraceMsShader, kIndDenoiseShader})
        EXPECT_TRUE(roles.contains(role)) << role;
}

/// Failures where a module's resources do not fit a pipeline layout.
std::vector<std::string> interfaceMismatches(char const* role, VkShaderStageFlagBits stage,
                                             PipelineLayoutId layout, bool rt) {
    std::vector<std::string> problems;
    test::SpirvInterface const m = test::reflectSpirv(shaderModule(role));
    std::vector<SetLayoutId> const sets = pipelineLayoutSets(layout, rt);
    for (auto const& d : m.descriptors) {
        std::string const where = std::string(role) + " " + std::to_string(d.set) + "." +
                                  std::to_string(d.binding);
        if (d.set >= sets.size()) {
            problems.push_back(where + ": set beyond the layout");
            continue;
        }
        auto const bindings = setLayoutBindings(sets[d.set]);
        auto const b = std::find_if(bindings.begin(), bindings.end(),
                                    [&](SetBinding const& s) { return s.binding == d.binding; });
        if (b == bindings.end()) problems.push_back(where + ": binding missing");
        else if (b->type != d.type) problems.push_back(where + ": descriptor type differs");
        else if (!(b->stages & stage)) problems.push_back(where + ": stage not in the binding");
        else if (d.count == 0 ? b->count < 2 : b->count < d.count)
            problems.push_back(where + ": descriptor count too small");
    }
    PushRange const push = pipelineLayoutPush(layout);
    if (m.pushEnd > 0 && (m.pushEnd > push.size || !(push.stages & stage)))
        problems.push_back(std::string(role) + ": push block of " + std::to_string(m.pushEnd) +
                           " bytes does not fit the layout's range");
    return problems;
}

TEST(PipelineRecipes, EmbeddedModulesFitTheirPipelineLayouts) {
    if (shaderModules().empty()) GTEST_SKIP() << "no embedded shader modules in this build";
    std::vector<std::string> problems;
    auto check = [&](char const* role, VkShaderStageFlagBits stage, PipelineLayoutId layout,
                     bool rt) {
        for (auto& p : interfaceMismatches(role, stage, layout, rt)) problems.push_back(p);
    };
    for (PipelineRecipe const& r : pipelineRecipes()) {
        bool const rtOnly = r.condition == PipelineCondition::RtOnly;
        for (bool rt : {false, true}) {
            if (rtOnly && !rt) continue;
            char const* vs = rt && r.vertexShaderRt ? r.vertexShaderRt : r.vertexShader;
            char const* fs = rt && r.fragmentShaderRt ? r.fragmentShaderRt : r.fragmentShader;
            check(vs, VK_SHADER_STAGE_VERTEX_BIT, r.layout, rt);
            check(fs, VK_SHADER_STAGE_FRAGMENT_BIT, r.layout, rt);
        }
    }
    for (int type = 0; type < kFsrPipelineTypes; ++type) {
        FsrRecipe const f = fsrRecipe(type);
        check(f.vertexShader, VK_SHADER_STAGE_VERTEX_BIT, f.layout, false);
        check(f.fragmentShader, VK_SHADER_STAGE_FRAGMENT_BIT, f.layout, false);
    }
    for (char const* role : {kIndTraceShader, kIndTraceMsShader, kIndDenoiseShader})
        check(role, VK_SHADER_STAGE_COMPUTE_BIT, PipelineLayoutId::Ind, true);
    for (auto const& p : problems) ADD_FAILURE() << p;

    // The reader itself sees the resources it is meant to see.
    test::SpirvInterface const scene = test::reflectSpirv(shaderModule("vk/shaders/scene.frag"));
    EXPECT_EQ(scene.pushEnd, 144u);
    EXPECT_FALSE(scene.descriptors.empty());
    EXPECT_FALSE(interfaceMismatches("vk/shaders/scene.frag", VK_SHADER_STAGE_FRAGMENT_BIT,
                                     PipelineLayoutId::Line, false).empty());
    EXPECT_FALSE(interfaceMismatches("vk/shaders/scene_rt.frag", VK_SHADER_STAGE_FRAGMENT_BIT,
                                     PipelineLayoutId::Scene, false).empty())
        << "the ray-query scene shader needs the ray-tracing set";
}

// ---------------------------------------------------------------------------
// On the device.

struct TestShaders {
    std::vector<std::uint32_t> vert, frag;
    std::set<std::string> asked;

    TestShaders() {
        std::string err;
        vert = original::compileSpirv(
            "#version 450\nlayout(location = 0) in vec3 p;\n"
            "void main() { gl_Position = vec4(p, 1.0); }\n",
            false, err);
        frag = original::compileSpirv(
            "#version 450\nlayout(location = 0) out vec4 c;\nlayout(location = 1) out float r;\n"
            "void main() { c = vec4(1.0); r = 1.0; }\n",
            true, err);
        EXPECT_FALSE(vert.empty() || frag.empty()) << err;
    }
    ShaderLookup lookup() {
        return [this](std::string_view role) -> std::vector<std::uint32_t> {
            asked.insert(std::string(role));
            if (role.ends_with(".vert")) return vert;
            if (role.ends_with(".frag")) return frag;
            return {};
        };
    }
};

VkPipelineLayout emptyLayout(VkDevice device) {
    VkPipelineLayoutCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    VkPipelineLayout l = VK_NULL_HANDLE;
    EXPECT_EQ(vkCreatePipelineLayout(device, &ci, nullptr, &l), VK_SUCCESS);
    return l;
}

TEST(CreateGraphicsPipeline, EveryKindOnTheDevice) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    TestShaders shaders;
    VkPipelineLayout layout = emptyLayout(dev->device);
    VertexLayout const v = vertexLayout(VertexInput::Scene);
    for (bool rt : {false, true}) {
        PipelineContext const context{dev->device, VK_NULL_HANDLE, rt};
        for (int kind = 0; kind < kKindCount; ++kind) {
            SCOPED_TRACE("kind " + std::to_string(kind));
            PipelineDesc d = desc(kind);
            d.binding = &v.binding;
            d.attributes = v.attributes.data();
            d.attributeCount = static_cast<std::uint32_t>(v.attributes.size());
            d.samples = kind % 2 ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_1_BIT;
            if (kind == kKindShadow || kind == kKindShadowDynamicBias)
                d.colorFormat = VK_FORMAT_UNDEFINED;   // depth only
            if (kind == kKindPost || kind == kKindSplashResolve) d.depthFormat = VK_FORMAT_UNDEFINED;
            if (kind == kKindSplashAccum) d.colorFormat = kSplashFormat;
            VkPipeline p = createGraphicsPipeline(context, shaders.vert.data(), shaders.vert.size(),
                                                  shaders.frag.data(), shaders.frag.size(),
                                                  layout, d);
            EXPECT_NE(p, VK_NULL_HANDLE);
            vkDestroyPipeline(dev->device, p, nullptr);
        }
    }
    vkDestroyPipelineLayout(dev->device, layout, nullptr);
}

/// Draws one full-screen triangle of colour `src` over a 4 x 4 RGBA8 target
/// cleared to `dst` with a pipeline of `kind`, and returns the pixel read
/// back, so that the driver itself evaluates each kind's blending.
class BlendProbe {
public:
    explicit BlendProbe(test::VkTestDevice const& dev) : dev_(dev) {
        VkDevice d = dev.device;
        std::string err;
        vert_ = original::compileSpirv(
            "#version 450\nvoid main() {\n"
            "  vec2 p = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);\n"
            "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n}\n",
            false, err);
        frag_ = original::compileSpirv(
            "#version 450\nlayout(push_constant) uniform P { vec4 c; } p;\n"
            "layout(location = 0) out vec4 o;\nvoid main() { o = p.c; }\n",
            true, err);
        EXPECT_FALSE(vert_.empty() || frag_.empty()) << err;

        VkPushConstantRange range{VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16};
        VkPipelineLayoutCreateInfo lci{};
        lci.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
        lci.pushConstantRangeCount = 1;
        lci.pPushConstantRanges = &range;
        EXPECT_EQ(vkCreatePipelineLayout(d, &lci, nullptr, &layout_), VK_SUCCESS);

        VkImageCreateInfo ici{};
        ici.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        ici.imageType = VK_IMAGE_TYPE_2D;
        ici.format = VK_FORMAT_R8G8B8A8_UNORM;
        ici.extent = {kSize, kSize, 1};
        ici.mipLevels = 1;
        ici.arrayLayers = 1;
        ici.samples = VK_SAMPLE_COUNT_1_BIT;
        ici.tiling = VK_IMAGE_TILING_OPTIMAL;
        ici.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        EXPECT_EQ(vkCreateImage(d, &ici, nullptr, &image_), VK_SUCCESS);
        VkMemoryRequirements req{};
        vkGetImageMemoryRequirements(d, image_, &req);
        imageMemory_ = allocate(req, 0);
        vkBindImageMemory(d, image_, imageMemory_, 0);

        VkImageViewCreateInfo vci{};
        vci.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        vci.image = image_;
        vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
        vci.format = VK_FORMAT_R8G8B8A8_UNORM;
        vci.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        EXPECT_EQ(vkCreateImageView(d, &vci, nullptr, &view_), VK_SUCCESS);

        VkBufferCreateInfo bci{};
        bci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        bci.size = kSize * kSize * 4;
        bci.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        EXPECT_EQ(vkCreateBuffer(d, &bci, nullptr, &buffer_), VK_SUCCESS);
        vkGetBufferMemoryRequirements(d, buffer_, &req);
        bufferMemory_ = allocate(req, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                          VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        vkBindBufferMemory(d, buffer_, bufferMemory_, 0);
    }

    ~BlendProbe() {
        VkDevice d = dev_.device;
        vkDestroyBuffer(d, buffer_, nullptr);
        vkFreeMemory(d, bufferMemory_, nullptr);
        vkDestroyImageView(d, view_, nullptr);
        vkDestroyImage(d, image_, nullptr);
        vkFreeMemory(d, imageMemory_, nullptr);
        vkDestroyPipelineLayout(d, layout_, nullptr);
    }

    std::array<float, 4> draw(int kind, std::array<float, 4> src, std::array<float, 4> dst) {
        PipelineContext const context{dev_.device, VK_NULL_HANDLE, false};
        VkPipeline pipeline = createGraphicsPipeline(
            context, vert_.data(), vert_.size(), frag_.data(), frag_.size(), layout_,
            desc(kind, VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_UNDEFINED));
        VkResult r = test::runOneShot(dev_, [&](VkCommandBuffer cmd) {
            barrier(cmd, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
            VkRenderingAttachmentInfo color{};
            color.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
            color.imageView = view_;
            color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
            color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
            for (int i = 0; i < 4; ++i) color.clearValue.color.float32[i] = dst[i];
            VkRenderingInfo ri{};
            ri.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
            ri.renderArea = {{0, 0}, {kSize, kSize}};
            ri.layerCount = 1;
            ri.colorAttachmentCount = 1;
            ri.pColorAttachments = &color;
            vkCmdBeginRendering(cmd, &ri);
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            VkViewport vp{0, 0, float(kSize), float(kSize), 0, 1};
            VkRect2D sc{{0, 0}, {kSize, kSize}};
            vkCmdSetViewport(cmd, 0, 1, &vp);
            vkCmdSetScissor(cmd, 0, 1, &sc);
            vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
            if (kind == kKindAlpha) vkCmdSetDepthWriteEnable(cmd, VK_FALSE);
            vkCmdPushConstants(cmd, layout_, VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16, src.data());
            vkCmdDraw(cmd, 3, 1, 0, 0);
            vkCmdEndRendering(cmd);
            barrier(cmd, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
            VkBufferImageCopy copy{};
            copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            copy.imageExtent = {kSize, kSize, 1};
            vkCmdCopyImageToBuffer(cmd, image_, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer_, 1,
                                   &copy);
        });
        vkDestroyPipeline(dev_.device, pipeline, nullptr);
        EXPECT_EQ(r, VK_SUCCESS);
        std::uint8_t* mapped = nullptr;
        vkMapMemory(dev_.device, bufferMemory_, 0, VK_WHOLE_SIZE, 0,
                    reinterpret_cast<void**>(&mapped));
        std::array<float, 4> out{};
        std::uint8_t const* px = mapped + (kSize * 1 + 1) * 4;   // an inner pixel
        for (int i = 0; i < 4; ++i) out[i] = px[i] / 255.0f;
        vkUnmapMemory(dev_.device, bufferMemory_);
        return out;
    }

private:
    static constexpr std::uint32_t kSize = 4;

    VkDeviceMemory allocate(VkMemoryRequirements const& req, VkMemoryPropertyFlags want) {
        VkMemoryAllocateInfo ai{};
        ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        ai.allocationSize = req.size;
        for (std::uint32_t i = 0; i < dev_.memory.memoryTypeCount; ++i)
            if ((req.memoryTypeBits & (1u << i)) &&
                (dev_.memory.memoryTypes[i].propertyFlags & want) == want) {
                ai.memoryTypeIndex = i;
                break;
            }
        VkDeviceMemory m = VK_NULL_HANDLE;
        EXPECT_EQ(vkAllocateMemory(dev_.device, &ai, nullptr, &m), VK_SUCCESS);
        return m;
    }

    void barrier(VkCommandBuffer cmd, VkImageLayout from, VkImageLayout to) {
        VkImageMemoryBarrier2 b{};
        b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
        b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
        b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        b.oldLayout = from;
        b.newLayout = to;
        b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = image_;
        b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkDependencyInfo di{};
        di.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
        di.imageMemoryBarrierCount = 1;
        di.pImageMemoryBarriers = &b;
        vkCmdPipelineBarrier2(cmd, &di);
    }

    test::VkTestDevice const& dev_;
    std::vector<std::uint32_t> vert_, frag_;
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    VkImage image_ = VK_NULL_HANDLE;
    VkImageView view_ = VK_NULL_HANDLE;
    VkDeviceMemory imageMemory_ = VK_NULL_HANDLE;
    VkBuffer buffer_ = VK_NULL_HANDLE;
    VkDeviceMemory bufferMemory_ = VK_NULL_HANDLE;
};

TEST(CreateGraphicsPipeline, DriverBlendsEachKindAsSpecified) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    BlendProbe probe(*dev);
    // Source colour drawn over the cleared destination; expected values
    // worked out by hand from the blend equations of each kind.
    std::array<float, 4> const src{0.5f, 0.25f, 1.0f, 0.25f};
    std::array<float, 4> const dst{0.2f, 0.4f, 0.6f, 0.8f};
    struct Case {
        int kind;
        std::array<float, 4> expected;
    };
    Case const cases[] = {
        {0, src},                                    // opaque: replaces
        {1, {0.275f, 0.3625f, 0.7f, 0.6625f}},       // src*a + dst*(1-a)
        {2, {0.325f, 0.4625f, 0.85f, 0.8625f}},      // src*a + dst
        {3, {0.35f, 0.325f, 0.8f, 0.525f}},          // (src + dst) / 2
        {9, dst},                                    // prepass writes no colour
        {11, {0.5f, 0.4f, 1.0f, 0.8f}},              // max
        {13, {0.65f, 0.55f, 1.0f, 0.85f}},           // src + dst*(1-a)
        {15, {0.325f, 0.4625f, 0.85f, 0.8625f}},     // additive particles
        {16, {0.075f, 0.3375f, 0.35f, 0.7375f}},     // dst - src*a
        {17, {0.15f, 0.2f, 0.75f, 0.4f}},            // src*dst + dst*a
    };
    for (Case const& c : cases) {
        std::array<float, 4> const got = probe.draw(c.kind, src, dst);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 2.5f / 255.0f) << "kind " << c.kind << " channel " << i;
    }
}

class FormatPipelinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        dev_ = test::vkTestDevice(why);
        if (dev_ == nullptr) GTEST_SKIP() << "no Vulkan device: " << why;
        LayoutContext c;
        c.device = dev_->device;
        c.fsrAvailable = false;
        c.swapchainFormat = VK_FORMAT_B8G8R8A8_UNORM;
        c.shadowFormat = VK_FORMAT_D32_SFLOAT;
        c.depthFormat = VK_FORMAT_D32_SFLOAT;
        c.shaders = shaders_.lookup();
        createLayouts(c, layouts_);
        targets_.swapchainFormat = c.swapchainFormat;
        targets_.shadowFormat = c.shadowFormat;
        targets_.depthFormat = c.depthFormat;
        targets_.msaaSamples = VK_SAMPLE_COUNT_4_BIT;
        targets_.sceneFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
    }
    void TearDown() override {
        if (dev_ != nullptr) destroyLayouts(dev_->device, layouts_);
    }

    test::VkTestDevice const* dev_ = nullptr;
    TestShaders shaders_;
    Layouts layouts_;
    TargetSet targets_;
};

TEST_F(FormatPipelinesTest, RayQueryChoiceAndSplashSupportSelectThePipelines) {
    // The splash pipelines may only be made where RG32F blends.
    bool const canSplash = colorBlendSupported(dev_->gpu, kSplashFormat);
    for (bool rt : {false, true, false}) {
        for (bool splash : {canSplash, false}) {
            SCOPED_TRACE(std::string(rt ? "ray queries" : "plain") +
                         (splash ? ", splash" : ", no splash"));
            shaders_.asked.clear();
            PipelineContext const context{dev_->device, layouts_.pipelineCache, rt};
            FormatPipelines p;
            createFormatPipelines(context, layouts_, shaders_.lookup(), targets_, splash, p);
            for (VkPipeline s : p.scenePipelines) EXPECT_NE(s, VK_NULL_HANDLE);
            for (VkPipeline s : p.fxPipelines) EXPECT_NE(s, VK_NULL_HANDLE);
            EXPECT_NE(p.linePipeline, VK_NULL_HANDLE);
            EXPECT_NE(p.waterPipeline, VK_NULL_HANDLE);
            EXPECT_EQ(p.prepassPipeline != VK_NULL_HANDLE, rt);
            EXPECT_EQ(p.waterRtPipeline != VK_NULL_HANDLE, rt);
            EXPECT_EQ(p.splashAccumPipeline != VK_NULL_HANDLE, splash);
            EXPECT_EQ(p.splashResolvePipeline != VK_NULL_HANDLE, splash);
            EXPECT_EQ(p.splashCompositePipeline != VK_NULL_HANDLE, splash);
            EXPECT_EQ(shaders_.asked.contains("vk/shaders/scene_rt.frag"), rt);
            EXPECT_EQ(shaders_.asked.contains("vk/shaders/scene.frag"), !rt);
            destroyFormatPipelines(dev_->device, p);
            EXPECT_EQ(p.scenePipelines[0], VK_NULL_HANDLE);
            EXPECT_EQ(p.waterRtPipeline, VK_NULL_HANDLE);
            EXPECT_EQ(p.fxPipelines[3], VK_NULL_HANDLE);
        }
    }
}

TEST_F(FormatPipelinesTest, MissingModuleThrowsWithItsRole) {
    PipelineContext const context{dev_->device, layouts_.pipelineCache, false};
    auto all = shaders_.lookup();
    ShaderLookup noWater = [all](std::string_view role) {
        return role == "water.frag" ? std::vector<std::uint32_t>{} : all(role);
    };
    FormatPipelines p;
    try {
        createFormatPipelines(context, layouts_, noWater, targets_, true, p);
        ADD_FAILURE() << "no throw";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "no shader module water.frag");
    }
    EXPECT_NE(p.linePipeline, VK_NULL_HANDLE);   // made before, kept for destruction
    EXPECT_EQ(p.waterPipeline, VK_NULL_HANDLE);
    destroyFormatPipelines(dev_->device, p);
}

TEST(EmbeddedPipelines, FixedAndFormatPipelinesFromTheBackEndShaders) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    if (shaderModules().empty()) GTEST_SKIP() << "no embedded shader modules in this build";
    LayoutContext c;
    c.device = dev->device;
    c.fsrAvailable = true;
    c.swapchainFormat = VK_FORMAT_B8G8R8A8_UNORM;
    c.shadowFormat = VK_FORMAT_D32_SFLOAT;
    c.depthFormat = VK_FORMAT_D32_SFLOAT;
    c.shaders = embeddedShaders();
    Layouts l;
    EXPECT_NO_THROW(createLayouts(c, l));
    EXPECT_NE(l.fsrMaskPipelines[5], VK_NULL_HANDLE);

    TargetSet t;
    t.swapchainFormat = c.swapchainFormat;
    t.shadowFormat = c.shadowFormat;
    t.depthFormat = c.depthFormat;
    t.msaaSamples = VK_SAMPLE_COUNT_4_BIT;
    FormatPipelines p;
    PipelineContext const context{dev->device, l.pipelineCache, false};
    EXPECT_NO_THROW(createFormatPipelines(context, l, c.shaders, t, true, p));
    EXPECT_NE(p.fxPipelines[3], VK_NULL_HANDLE);
    destroyFormatPipelines(dev->device, p);
    destroyLayouts(dev->device, l);
}

} // namespace
} // namespace qz::render::vk
