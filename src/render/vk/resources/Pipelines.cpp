#include "render/vk/resources/Pipelines.h"

#include "render/vk/device/VkCheck.h"
#include "render/vk/resources/VkShaders.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::render::vk {

namespace {

constexpr VkColorComponentFlags kRgba = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                        VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
constexpr VkColorComponentFlags kRg = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT;

VkVertexInputAttributeDescription attribute(std::uint32_t location, VkFormat format,
                                            std::uint32_t offset, std::uint32_t binding = 0) {
    return {location, binding, format, offset};
}

/// The scene vertex's attributes at `locations` (each 0 to 3), from binding 0.
std::vector<VkVertexInputAttributeDescription> sceneAttributes(
    std::initializer_list<std::uint32_t> locations) {
    static constexpr VkVertexInputAttributeDescription kScene[] = {
        {0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0},
        {1, 0, VK_FORMAT_R32G32B32_SFLOAT, 12},
        {2, 0, VK_FORMAT_R32G32_SFLOAT, 24},
        {3, 0, VK_FORMAT_R8G8B8A8_UNORM, 32},
    };
    std::vector<VkVertexInputAttributeDescription> out;
    for (std::uint32_t location : locations) out.push_back(kScene[location]);
    return out;
}

/// Blending with the same factors and operation for colour and alpha.
VkPipelineColorBlendAttachmentState blend(VkBlendFactor src, VkBlendFactor dst,
                                          VkBlendOp op = VK_BLEND_OP_ADD,
                                          VkColorComponentFlags mask = kRgba) {
    VkPipelineColorBlendAttachmentState a{};
    a.blendEnable = VK_TRUE;
    a.srcColorBlendFactor = src;
    a.dstColorBlendFactor = dst;
    a.colorBlendOp = op;
    a.srcAlphaBlendFactor = src;
    a.dstAlphaBlendFactor = dst;
    a.alphaBlendOp = op;
    a.colorWriteMask = mask;
    return a;
}

VkPipelineColorBlendAttachmentState noBlend(VkColorComponentFlags mask = kRgba) {
    VkPipelineColorBlendAttachmentState a{};
    a.blendEnable = VK_FALSE;
    a.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
    a.dstColorBlendFactor = VK_BLEND_FACTOR_ZERO;
    a.colorBlendOp = VK_BLEND_OP_ADD;
    a.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    a.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    a.alphaBlendOp = VK_BLEND_OP_ADD;
    a.colorWriteMask = mask;
    return a;
}

/// The colour blending of a kind.
VkPipelineColorBlendAttachmentState kindBlend(int kind) {
    switch (kind) {
    case kKindAlpha:
    case kKindOverlay:
    case kKindParticleAlpha:
        return blend(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    case kKindAdditive:
    case kKindParticleAdditive:
        return blend(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE);
    case kKindAverage:
        return blend(VK_BLEND_FACTOR_CONSTANT_COLOR, VK_BLEND_FACTOR_CONSTANT_COLOR);
    case kKindSplashAccum:
        return blend(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_MAX);
    case kKindSplashComposite:
        return blend(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    case kKindParticleSubtract:
        return blend(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                     VK_BLEND_OP_REVERSE_SUBTRACT);
    case kKindParticleMultiply:
        return blend(VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_SRC_ALPHA);
    case kKindPrepass:
        return noBlend(0);
    default:
        return noBlend();
    }
}

/// Depth write and compare op of a kind (used only when depth is tested).
void kindDepth(int kind, bool rtPipelines, VkBool32& write, VkCompareOp& compare) {
    switch (kind) {
    case kKindOpaque:
        write = rtPipelines ? VK_FALSE : VK_TRUE;
        compare = rtPipelines ? VK_COMPARE_OP_LESS_OR_EQUAL : VK_COMPARE_OP_LESS;
        return;
    case kKindShadow:
    case kKindShadowDynamicBias:
    case kKindPrepass:
        write = VK_TRUE;
        compare = VK_COMPARE_OP_LESS;
        return;
    default:
        // Every other kind tests less-or-equal without writing; the overlay,
        // post and splash kinds are normally made without a depth format.
        write = VK_FALSE;
        compare = VK_COMPARE_OP_LESS_OR_EQUAL;
        return;
    }
}

void commonState(PipelineState& s, VkSampleCountFlagBits samples) {
    s.rasterization = {};
    s.rasterization.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    s.rasterization.depthClampEnable = VK_FALSE;
    s.rasterization.rasterizerDiscardEnable = VK_FALSE;
    s.rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    s.rasterization.cullMode = VK_CULL_MODE_NONE;
    s.rasterization.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    s.rasterization.lineWidth = 1.0f;

    s.multisample = {};

    s.multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    s.multisample.rasterizationSamples = samples;
    s.multisample.sampleShadingEnable = VK_FALSE;
    s.multisample.alphaToCoverageEnable = VK_FALSE;

    s.depthStencil = {};

    s.depthStencil.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    s.depthStencil.depthCompareOp = VK_COMPARE_OP_ALWAYS;
    s.depthStencil.depthBoundsTestEnable = VK_FALSE;
    s.depthStencil.stencilTestEnable = VK_FALSE;

    s.blendConstants = {kBlendConstant, kBlendConstant, kBlendConstant, kBlendConstant};
    s.dynamicStates = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                       VK_DYNAMIC_STATE_CULL_MODE};
}

void setVertexInput(PipelineState& s, VertexLayout const& layout) {
    s.bindings.clear();
    s.attributes = layout.attributes;
    if (layout.binding.stride != 0) s.bindings.push_back(layout.binding);
}

VkShaderModule createModule(VkDevice device, std::uint32_t const* words, std::size_t count) {
    VkShaderModuleCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    ci.codeSize = count * sizeof(std::uint32_t);
    ci.pCode = words;
    VkShaderModule m = VK_NULL_HANDLE;
    vkCheck(vkCreateShaderModule(device, &ci, nullptr, &m),
            "vkCreateShaderModule(device_, &ci, nullptr, &m)");
    return m;
}

/// Links the records of `s` into one create info and creates the pipeline;
/// destroys the modules either way, then checks the result with `callText`.
VkPipeline buildPipeline(PipelineContext const& context, std::uint32_t const* vs,
                         std::size_t vsWords, std::uint32_t const* fs, std::size_t fsWords,
                         VkPipelineLayout layout, PipelineState const& s,
                         char const* callText) {
    VkShaderModule vertex = createModule(context.device, vs, vsWords);
    VkShaderModule fragment = VK_NULL_HANDLE;
    try {
        fragment = createModule(context.device, fs, fsWords);
    } catch (...) {
        vkDestroyShaderModule(context.device, vertex, nullptr);
        throw;
    }

    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0] = {};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex;
    stages[0].pName = "main";
    stages[1] = {};
    stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment;
    stages[1].pName = "main";

    VkPipelineVertexInputStateCreateInfo vi{};

    vi.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vi.vertexBindingDescriptionCount = static_cast<std::uint32_t>(s.bindings.size());
    vi.pVertexBindingDescriptions = s.bindings.data();
    vi.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(s.attributes.size());
    vi.pVertexAttributeDescriptions = s.attributes.data();

    VkPipelineInputAssemblyStateCreateInfo ia{};

    ia.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    ia.topology = s.topology;
    ia.primitiveRestartEnable = VK_FALSE;

    VkPipelineViewportStateCreateInfo vp{};

    vp.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    vp.viewportCount = 1;
    vp.scissorCount = 1;

    VkPipelineColorBlendStateCreateInfo cb{};

    cb.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    cb.logicOpEnable = VK_FALSE;
    cb.attachmentCount = static_cast<std::uint32_t>(s.blendAttachments.size());
    cb.pAttachments = s.blendAttachments.data();
    for (int i = 0; i < 4; ++i) cb.blendConstants[i] = s.blendConstants[i];

    VkPipelineDynamicStateCreateInfo dyn{};

    dyn.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dyn.dynamicStateCount = static_cast<std::uint32_t>(s.dynamicStates.size());
    dyn.pDynamicStates = s.dynamicStates.data();

    VkPipelineRenderingCreateInfo rendering{};

    rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
    rendering.viewMask = 0;
    rendering.colorAttachmentCount = static_cast<std::uint32_t>(s.colorFormats.size());
    rendering.pColorAttachmentFormats = s.colorFormats.data();
    rendering.depthAttachmentFormat = s.depthFormat;
    rendering.stencilAttachmentFormat = VK_FORMAT_UNDEFINED;

    VkGraphicsPipelineCreateInfo ci{};

    ci.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    ci.pNext = &rendering;
    ci.stageCount = 2;
    ci.pStages = stages;
    ci.pVertexInputState = &vi;
    ci.pInputAssemblyState = &ia;
    ci.pViewportState = &vp;
    ci.pRasterizationState = &s.rasterization;
    ci.pMultisampleState = &s.multisample;
    ci.pDepthStencilState = &s.depthStencil;
    ci.pColorBlendState = &cb;
    ci.pDynamicState = &dyn;
    ci.layout = layout;
    ci.renderPass = VK_NULL_HANDLE;

    VkPipeline pipeline = VK_NULL_HANDLE;
    VkResult r = vkCreateGraphicsPipelines(context.device, context.pipelineCache, 1, &ci,
                                           nullptr, &pipeline);
    vkDestroyShaderModule(context.device, vertex, nullptr);
    vkDestroyShaderModule(context.device, fragment, nullptr);
    vkCheck(r, callText);
    return pipeline;
}

std::vector<std::uint32_t> moduleWords(ShaderLookup const& shaders, char const* role) {
    std::vector<std::uint32_t> words;
    if (shaders) words = shaders(role);
    if (words.empty()) throw std::runtime_error(std::string("no shader module ") + role);
    return words;
}

} // namespace

VertexLayout vertexLayout(VertexInput input) {
    VertexLayout l;
    l.binding.binding = 0;
    l.binding.inputRate = VK_VERTEX_INPUT_RATE_VERTEX;
    switch (input) {
    case VertexInput::None:
        l.binding = {};
        break;
    case VertexInput::Scene:
        l.binding.stride = kSceneVertexStride;
        l.attributes = sceneAttributes({0, 1, 2, 3});
        break;
    case VertexInput::ScenePosition:
        l.binding.stride = kSceneVertexStride;
        l.attributes = sceneAttributes({0, 2});
        break;
    case VertexInput::ScenePrepass:
        l.binding.stride = kSceneVertexStride;
        l.attributes = sceneAttributes({0, 2, 3});
        break;
    case VertexInput::Overlay:
        l.binding.stride = 20;
        l.attributes = {attribute(0, VK_FORMAT_R32G32_SFLOAT, 0),
                        attribute(1, VK_FORMAT_R32G32_SFLOAT, 8),
                        attribute(2, VK_FORMAT_R8G8B8A8_UNORM, 16)};
        break;
    case VertexInput::Line:
        l.binding.stride = 16;
        l.attributes = {attribute(0, VK_FORMAT_R32G32B32_SFLOAT, 0),
                        attribute(1, VK_FORMAT_R8G8B8A8_UNORM, 12)};
        break;
    case VertexInput::Particle:
        l.binding.stride = 24;
        l.attributes = {attribute(0, VK_FORMAT_R32G32B32_SFLOAT, 0),
                        attribute(1, VK_FORMAT_R32G32_SFLOAT, 12),
                        attribute(2, VK_FORMAT_R8G8B8A8_UNORM, 20)};
        break;
    case VertexInput::Splash:
        l.binding.stride = 24;
        l.attributes = {attribute(0, VK_FORMAT_R32G32B32_SFLOAT, 0),
                        attribute(1, VK_FORMAT_R32G32_SFLOAT, 12),
                        attribute(2, VK_FORMAT_R32_SFLOAT, 20)};
        break;
    }
    return l;
}

std::vector<VkVertexInputAttributeDescription> translatedAttributes(std::uint8_t inputMask) {
    static constexpr VkVertexInputAttributeDescription kAll[] = {
        {0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0},  {1, 0, VK_FORMAT_R32G32B32_SFLOAT, 12},
        {2, 0, VK_FORMAT_R32G32_SFLOAT, 24},    {4, 0, VK_FORMAT_R8G8B8A8_UNORM, 44},
        {5, 0, VK_FORMAT_R32G32_SFLOAT, 36},    {6, 0, VK_FORMAT_R32G32B32_SFLOAT, 48},
        {7, 0, VK_FORMAT_R32G32B32_SFLOAT, 60},
    };
    std::vector<VkVertexInputAttributeDescription> out;
    for (auto const& a : kAll)
        if (inputMask & (1u << a.location)) out.push_back(a);
    return out;
}

PipelineState describePipeline(PipelineDesc const& desc, bool rtPipelines) {
    if (desc.kind < 0 || desc.kind >= kKindCount)
        throw std::out_of_range("pipeline kind " + std::to_string(desc.kind) + " out of range");
    PipelineState s;
    commonState(s, desc.samples);
    int const kind = desc.kind;

    if (desc.binding != nullptr) s.bindings.push_back(*desc.binding);
    if (desc.attributes != nullptr)
        s.attributes.assign(desc.attributes, desc.attributes + desc.attributeCount);

    s.topology = kind == kKindLines ? VK_PRIMITIVE_TOPOLOGY_LINE_LIST
                                    : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;

    if (kind == kKindShadow) {
        s.rasterization.depthBiasEnable = VK_TRUE;
        s.rasterization.depthBiasConstantFactor = kShadowBiasConstant;
        s.rasterization.depthBiasClamp = 0.0f;
        s.rasterization.depthBiasSlopeFactor = kShadowBiasSlope;
    } else if (kind == kKindShadowDynamicBias) {
        s.rasterization.depthBiasEnable = VK_TRUE;
    }

    bool const test = desc.depthFormat != VK_FORMAT_UNDEFINED && kind != kKindSplashComposite;
    if (test) {
        s.depthStencil.depthTestEnable = VK_TRUE;
        kindDepth(kind, rtPipelines, s.depthStencil.depthWriteEnable,
                  s.depthStencil.depthCompareOp);
    }

    if (desc.colorFormat != VK_FORMAT_UNDEFINED) {
        s.blendAttachments.push_back(kindBlend(kind));
        s.colorFormats.push_back(desc.colorFormat);
    }
    s.depthFormat = desc.depthFormat;

    if (kind == kKindAlpha) s.dynamicStates.push_back(VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE);
    if (kind == kKindShadowDynamicBias) s.dynamicStates.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
    return s;
}

PipelineState describeFsrPipeline(int type, VkFormat depthFormat) {
    if (type < 0 || type >= kFsrPipelineTypes)
        throw std::out_of_range("FSR pipeline type " + std::to_string(type) + " out of range");
    PipelineState s;
    commonState(s, VK_SAMPLE_COUNT_1_BIT);
    s.colorFormats = {kFsrMotionFormat, kFsrReactiveFormat};
    s.depthFormat = depthFormat;

    auto const maxBlend = blend(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_MAX,
                                VK_COLOR_COMPONENT_R_BIT);
    switch (type) {
    case 0: s.blendAttachments = {noBlend(kRg), noBlend(0)}; break;
    case 2: s.blendAttachments = {noBlend(kRg), noBlend(VK_COLOR_COMPONENT_R_BIT)}; break;
    default: s.blendAttachments = {noBlend(0), maxBlend}; break;
    }

    if (type != 2 && type != 5) {
        s.depthStencil.depthTestEnable = VK_TRUE;
        s.depthStencil.depthWriteEnable = VK_FALSE;
        s.depthStencil.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
        s.rasterization.depthBiasEnable = VK_TRUE;
        s.rasterization.depthBiasConstantFactor = kFsrBiasConstant;
        s.rasterization.depthBiasClamp = 0.0f;
        s.rasterization.depthBiasSlopeFactor = kFsrBiasSlope;
    }

    switch (type) {
    case 0:
    case 1: {
        // Current vertices in binding 0, previous positions in binding 1.
        s.bindings = {{0, kSceneVertexStride, VK_VERTEX_INPUT_RATE_VERTEX},
                      {1, kSceneVertexStride, VK_VERTEX_INPUT_RATE_VERTEX}};
        s.attributes = sceneAttributes({0, 2, 3});
        s.attributes.push_back(attribute(4, VK_FORMAT_R32G32B32_SFLOAT, 0, 1));
        break;
    }
    case 3: setVertexInput(s, vertexLayout(VertexInput::Particle)); break;
    case 4: setVertexInput(s, vertexLayout(VertexInput::Splash)); break;
    default: break;
    }
    return s;
}

VkPipeline createGraphicsPipeline(PipelineContext const& context,
                                  std::uint32_t const* vertexSpirv, std::size_t vertexWords,
                                  std::uint32_t const* fragmentSpirv, std::size_t fragmentWords,
                                  VkPipelineLayout layout, PipelineDesc const& desc) {
    PipelineState const s = describePipeline(desc, context.rtPipelines);
    return buildPipeline(context, vertexSpirv, vertexWords, fragmentSpirv, fragmentWords, layout,
                         s, "vkCreateGraphicsPipelines");
}

FsrRecipe fsrRecipe(int type) {
    switch (type) {
    case 0:
    case 1:
        return {PipelineLayoutId::FsrMask, "vk/shaders/fsr_mask.vert", "vk/shaders/fsr_mask.frag"};
    case 2:
        return {PipelineLayoutId::FsrCamera, "vk/shaders/fullscreen.vert",
                "vk/shaders/fsr_camera.frag"};
    case 3:
        return {PipelineLayoutId::FsrFx, "vk/shaders/fsr_particle.vert",
                "vk/shaders/fsr_particle.frag"};
    case 4:
        return {PipelineLayoutId::Water, "splash.vert", "vk/shaders/fsr_splash.frag"};
    case 5:
        return {PipelineLayoutId::Post, "vk/shaders/fullscreen.vert",
                "vk/shaders/fsr_weather.frag"};
    default:
        throw std::out_of_range("FSR pipeline type " + std::to_string(type) + " out of range");
    }
}

VkPipeline createFsrPipeline(PipelineContext const& context, Layouts const& layouts,
                             VkFormat depthFormat, ShaderLookup const& shaders, int type) {
    PipelineState const s = describeFsrPipeline(type, depthFormat);
    FsrRecipe const r = fsrRecipe(type);
    auto const vs = moduleWords(shaders, r.vertexShader);
    auto const fs = moduleWords(shaders, r.fragmentShader);
    return buildPipeline(context, vs.data(), vs.size(), fs.data(), fs.size(),
                         layouts.pipelineLayout(r.layout), s, "vkCreateGraphicsPipelines (FSR)");
}

std::vector<PipelineRecipe> const& pipelineRecipes() {
    using L = PipelineLayoutId;
    using V = VertexInput;
    using T = TargetFormats;
    using C = PipelineCondition;
    static std::vector<PipelineRecipe> const kRecipes = {
        {PipelineId::Text, "textPipeline_", kKindOverlay, L::Text, "vk/shaders/overlay.vert",
         "vk/shaders/overlay.frag", nullptr, nullptr, V::Overlay, T::Swapchain, C::Always, true},
        {PipelineId::Post, "postPipeline_", kKindPost, L::Post, "vk/shaders/fullscreen.vert",
         "vk/shaders/post.frag", nullptr, nullptr, V::None, T::Swapchain, C::Always, true},
        {PipelineId::Shadow, "shadowPipeline_", kKindShadow, L::Scene, "vk/shaders/shadow.vert",
         "vk/shaders/shadow.frag", nullptr, nullptr, V::ScenePosition, T::Shadow, C::Always, true},
        {PipelineId::ShadowDynamicBias, "shadowDynamicBiasPipeline_", kKindShadowDynamicBias,
         L::Scene, "vk/shaders/shadow.vert", "vk/shaders/shadow.frag", nullptr, nullptr,
         V::ScenePosition, T::Shadow, C::Always, true},

        {PipelineId::Scene0, "scenePipelines_[0]", kKindOpaque, L::Scene, "vk/shaders/scene.vert",
         "vk/shaders/scene.frag", nullptr, "vk/shaders/scene_rt.frag", V::Scene, T::Scene,
         C::Always, false},
        {PipelineId::Scene1, "scenePipelines_[1]", kKindAlpha, L::Scene, "vk/shaders/scene.vert",
         "vk/shaders/scene.frag", nullptr, "vk/shaders/scene_rt.frag", V::Scene, T::Scene,
         C::Always, false},
        {PipelineId::Scene2, "scenePipelines_[2]", kKindAdditive, L::Scene,
         "vk/shaders/scene.vert", "vk/shaders/scene.frag", nullptr, "vk/shaders/scene_rt.frag",
         V::Scene, T::Scene, C::Always, false},
        {PipelineId::Scene3, "scenePipelines_[3]", kKindAverage, L::Scene, "vk/shaders/scene.vert",
         "vk/shaders/scene.frag", nullptr, "vk/shaders/scene_rt.frag", V::Scene, T::Scene,
         C::Always, false},
        {PipelineId::Prepass, "prepassPipeline_", kKindPrepass, L::Scene,
         "vk/shaders/prepass.vert", "vk/shaders/prepass.frag", nullptr, nullptr, V::ScenePrepass,
         T::Scene, C::RtOnly, false},
        {PipelineId::Line, "linePipeline_", kKindLines, L::Line, "vk/shaders/line.vert",
         "vk/shaders/line.frag", nullptr, nullptr, V::Line, T::Scene, C::Always, false},
        {PipelineId::Water, "waterPipeline_", kKindWater, L::Water, "water.vert", "water.frag",
         nullptr, nullptr, V::Scene, T::Scene, C::Always, false},
        {PipelineId::WaterRt, "waterRtPipeline_", kKindWater, L::Water, "water.vert",
         "water_rt.frag", nullptr, nullptr, V::Scene, T::Scene, C::RtOnly, false},
        {PipelineId::SplashAccum, "splashAccumPipeline_", kKindSplashAccum, L::Splash,
         "splash.vert", "splash_splat.frag", nullptr, nullptr, V::Splash, T::Splash,
         C::SplashBlend, false},
        {PipelineId::SplashResolve, "splashResolvePipeline_", kKindSplashResolve, L::Splash,
         "splash_triangle.vert", "splash_blur.frag", nullptr, nullptr, V::None, T::Splash,
         C::SplashBlend, false},
        {PipelineId::SplashComposite, "splashCompositePipeline_", kKindSplashComposite,
         L::Splash, "splash_triangle.vert", "splash_composite.frag", nullptr, nullptr, V::None,
         T::Scene, C::SplashBlend, false},
        {PipelineId::Fx0, "fxPipelines_[0]", kKindParticleAlpha, L::Fx,
         "vk/shaders/particle.vert", "vk/shaders/particle.frag", nullptr, nullptr, V::Particle,
         T::Scene, C::Always, false},
        {PipelineId::Fx1, "fxPipelines_[1]", kKindParticleAdditive, L::Fx,
         "vk/shaders/particle.vert", "vk/shaders/particle.frag", nullptr, nullptr, V::Particle,
         T::Scene, C::Always, false},
        {PipelineId::Fx2, "fxPipelines_[2]", kKindParticleSubtract, L::Fx,
         "vk/shaders/particle.vert", "vk/shaders/particle.frag", nullptr, nullptr, V::Particle,
         T::Scene, C::Always, false},
        {PipelineId::Fx3, "fxPipelines_[3]", kKindParticleMultiply, L::Fx,
         "vk/shaders/particle.vert", "vk/shaders/particle.frag", nullptr, nullptr, V::Particle,
         T::Scene, C::Always, false},
    };
    return kRecipes;
}

VkPipeline createRecipePipeline(PipelineContext const& context, Layouts const& layouts,
                                ShaderLookup const& shaders, TargetSet const& targets,
                                PipelineRecipe const& recipe) {
    char const* vsRole = recipe.vertexShader;
    char const* fsRole = recipe.fragmentShader;
    if (context.rtPipelines) {
        if (recipe.vertexShaderRt != nullptr) vsRole = recipe.vertexShaderRt;
        if (recipe.fragmentShaderRt != nullptr) fsRole = recipe.fragmentShaderRt;
    }
    auto const vs = moduleWords(shaders, vsRole);
    auto const fs = moduleWords(shaders, fsRole);

    VertexLayout const vertex = vertexLayout(recipe.vertex);
    PipelineDesc desc;
    if (recipe.vertex != VertexInput::None) desc.binding = &vertex.binding;
    desc.attributes = vertex.attributes.data();
    desc.attributeCount = static_cast<std::uint32_t>(vertex.attributes.size());
    desc.kind = recipe.kind;
    switch (recipe.formats) {
    case TargetFormats::Swapchain:
        desc.colorFormat = targets.swapchainFormat;
        break;
    case TargetFormats::Shadow:
        desc.depthFormat = targets.shadowFormat;
        break;
    case TargetFormats::Scene:
        desc.samples = targets.msaaSamples;
        desc.colorFormat = targets.sceneFormat;
        desc.depthFormat = targets.depthFormat;
        break;
    case TargetFormats::Splash:
        desc.colorFormat = kSplashFormat;
        break;
    }
    return createGraphicsPipeline(context, vs.data(), vs.size(), fs.data(), fs.size(),
                                  layouts.pipelineLayout(recipe.layout), desc);
}

VkPipeline* FormatPipelines::slot(PipelineId id) {
    switch (id) {
    case PipelineId::Scene0: return &scenePipelines[0];
    case PipelineId::Scene1: return &scenePipelines[1];
    case PipelineId::Scene2: return &scenePipelines[2];
    case PipelineId::Scene3: return &scenePipelines[3];
    case PipelineId::Prepass: return &prepassPipeline;
    case PipelineId::Line: return &linePipeline;
    case PipelineId::Water: return &waterPipeline;
    case PipelineId::WaterRt: return &waterRtPipeline;
    case PipelineId::SplashAccum: return &splashAccumPipeline;
    case PipelineId::SplashResolve: return &splashResolvePipeline;
    case PipelineId::SplashComposite: return &splashCompositePipeline;
    case PipelineId::Fx0: return &fxPipelines[0];
    case PipelineId::Fx1: return &fxPipelines[1];
    case PipelineId::Fx2: return &fxPipelines[2];
    case PipelineId::Fx3: return &fxPipelines[3];
    default: return nullptr;
    }
}

bool colorBlendSupported(VkPhysicalDevice gpu, VkFormat format) {
    VkFormatProperties props{};
    vkGetPhysicalDeviceFormatProperties(gpu, format, &props);
    return (props.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT) != 0;
}

void createFormatPipelines(PipelineContext const& context, Layouts const& layouts,
                           ShaderLookup const& shaders, TargetSet const& targets,
                           bool splashBlend, FormatPipelines& out) {
    for (PipelineRecipe const& recipe : pipelineRecipes()) {
        if (recipe.fixedFormat) continue;
        if (recipe.condition == PipelineCondition::RtOnly && !context.rtPipelines) continue;
        if (recipe.condition == PipelineCondition::SplashBlend && !splashBlend) continue;
        VkPipeline* slot = out.slot(recipe.id);
        *slot = createRecipePipeline(context, layouts, shaders, targets, recipe);
    }
}

void destroyFormatPipelines(VkDevice device, FormatPipelines& pipelines) {
    auto destroy = [device](VkPipeline& p) {
        if (p != VK_NULL_HANDLE) vkDestroyPipeline(device, p, nullptr);
        p = VK_NULL_HANDLE;
    };
    for (auto& p : pipelines.scenePipelines) destroy(p);
    destroy(pipelines.prepassPipeline);
    destroy(pipelines.linePipeline);
    destroy(pipelines.waterPipeline);
    destroy(pipelines.waterRtPipeline);
    destroy(pipelines.splashAccumPipeline);
    destroy(pipelines.splashResolvePipeline);
    destroy(pipelines.splashCompositePipeline);
    for (auto& p : pipelines.fxPipelines) destroy(p);
}

ShaderLookup embeddedShaders() {
    return [](std::string_view role) -> std::vector<std::uint32_t> {
        for (ShaderModuleInfo const& m : shaderModules())
            if (m.role == role) return {m.code.begin(), m.code.end()};
        return {};
    };
}

} // namespace qz::render::vk
