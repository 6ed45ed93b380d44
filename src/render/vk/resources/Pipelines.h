#pragma once
// Graphics pipelines of the Vulkan back end: the fixed-state factory with its
// blend-and-depth kinds, the FSR mask pipelines, the vertex layouts and the
// table of which pipeline is made from which shaders, layout and formats.

#include "render/vk/resources/Layouts.h"

#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::render::vk {

// Blend and depth behaviours ("kinds") of createGraphicsPipeline.
inline constexpr int kKindOpaque = 0;             ///< opaque scene
inline constexpr int kKindAlpha = 1;              ///< alpha-blended scene, depth write per draw
inline constexpr int kKindAdditive = 2;           ///< additive scene
inline constexpr int kKindAverage = 3;            ///< averaging scene (constant 0.5)
inline constexpr int kKindShadow = 4;             ///< shadow, fixed depth bias
inline constexpr int kKindShadowDynamicBias = 5;  ///< shadow, depth bias set per draw
inline constexpr int kKindLines = 6;              ///< line list
inline constexpr int kKindOverlay = 7;            ///< text and 2D overlay
inline constexpr int kKindPost = 8;               ///< post pass
inline constexpr int kKindPrepass = 9;            ///< depth prepass, no colour writes
inline constexpr int kKindWater = 10;
inline constexpr int kKindSplashAccum = 11;       ///< max blending
inline constexpr int kKindSplashResolve = 12;
inline constexpr int kKindSplashComposite = 13;   ///< premultiplied, never depth tested
inline constexpr int kKindParticleAlpha = 14;
inline constexpr int kKindParticleAdditive = 15;
inline constexpr int kKindParticleSubtract = 16;
inline constexpr int kKindParticleMultiply = 17;
inline constexpr int kKindCount = 18;

/// Fixed depth bias of kind 4 (constant factor, clamp, slope factor).
inline constexpr float kShadowBiasConstant = 2.0f;
inline constexpr float kShadowBiasSlope = 2.0f;
/// Depth bias of the depth-tested FSR mask pipelines (pulls redrawn
/// surfaces in front of the scene depth they were drawn with).
inline constexpr float kFsrBiasConstant = -64.0f;
inline constexpr float kFsrBiasSlope = -1.0f;
/// Blend constants of every graphics pipeline (used by kind 3).
inline constexpr float kBlendConstant = 0.5f;

/// Colour targets of the FSR mask pass.
inline constexpr VkFormat kFsrMotionFormat = VK_FORMAT_R16G16_SFLOAT;
inline constexpr VkFormat kFsrReactiveFormat = VK_FORMAT_R8_UNORM;
/// Colour target of the splash accumulation and resolve pipelines.
inline constexpr VkFormat kSplashFormat = VK_FORMAT_R32G32_SFLOAT;

/// Byte stride of the scene vertex (qz::scene::Vertex).
inline constexpr std::uint32_t kSceneVertexStride = 72;

/// One vertex binding (binding 0, per-vertex rate) with its attributes.
struct VertexLayout {
    VkVertexInputBindingDescription binding{};
    std::vector<VkVertexInputAttributeDescription> attributes;
};

/// The vertex layouts of the back end's pipelines.
enum class VertexInput {
    None,           ///< full-screen passes: positions from the vertex index
    Scene,          ///< 72 bytes: position, normal, texture coordinate, colour
    ScenePosition,  ///< 72 bytes: position and texture coordinate (shadow)
    ScenePrepass,   ///< 72 bytes: position, texture coordinate, colour
    Overlay,        ///< 20 bytes: position, atlas coordinate, colour
    Line,           ///< 16 bytes: position, colour
    Particle,       ///< 24 bytes: position, texture coordinate, colour
    Splash,         ///< 24 bytes: position, texture coordinate, size
};

/// The binding and attributes of a vertex layout (empty for None).
VertexLayout vertexLayout(VertexInput input);

/// Vertex attributes of a translated game shader: of the scene vertex's
/// locations 0, 1, 2, 4, 5, 6, 7 (in that order) those whose bit is set in
/// `inputMask`; location 3 is never supplied. Binding 0, stride 72.
std::vector<VkVertexInputAttributeDescription> translatedAttributes(std::uint8_t inputMask);

/// The description of one graphics pipeline (after its shaders and layout).
struct PipelineDesc {
    VkVertexInputBindingDescription const* binding = nullptr;  ///< null: no vertex input
    VkVertexInputAttributeDescription const* attributes = nullptr;
    std::uint32_t attributeCount = 0;
    int kind = kKindOpaque;                                     ///< 0 to 17
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;                 ///< 0: no colour attachment
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;                 ///< 0: no depth, no test
};

/// Renderer state the pipeline factories need.
struct PipelineContext {
    VkDevice device = VK_NULL_HANDLE;
    VkPipelineCache pipelineCache = VK_NULL_HANDLE;   ///< pipelineCache_
    /// rtPipelines_: scene pipelines are built for a frame with a depth
    /// prepass, so kind 0 tests less-or-equal and does not write depth.
    bool rtPipelines = false;
};

/// The fixed state of a pipeline as plain Vulkan records, without the
/// pointers between them (createGraphicsPipeline links them). Pure: made
/// from the description alone.
struct PipelineState {
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineRasterizationStateCreateInfo rasterization{};
    VkPipelineMultisampleStateCreateInfo multisample{};
    VkPipelineDepthStencilStateCreateInfo depthStencil{};
    /// One entry per colour attachment.
    std::vector<VkPipelineColorBlendAttachmentState> blendAttachments;
    std::array<float, 4> blendConstants{};
    std::vector<VkDynamicState> dynamicStates;
    std::vector<VkFormat> colorFormats;               ///< rendering colour formats
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;       ///< rendering depth format
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
};

/// The fixed state of createGraphicsPipeline for `desc` (kind table and
/// common state). Throws std::out_of_range for a kind outside 0 to 17.
PipelineState describePipeline(PipelineDesc const& desc, bool rtPipelines);

/// The fixed state of FSR mask pipeline `type` (0 to 5) with the scene depth
/// format. Throws std::out_of_range for another type.
PipelineState describeFsrPipeline(int type, VkFormat depthFormat);

/// Creates a pipeline for dynamic rendering from vertex and fragment SPIR-V
/// (word pointers and word counts), a layout and a description, through
/// context.pipelineCache. The shader modules are destroyed whether creation
/// succeeded or not. Throws the vkCheck errors
/// "vkCreateShaderModule(device_, &ci, nullptr, &m)" and
/// "vkCreateGraphicsPipelines".
VkPipeline createGraphicsPipeline(PipelineContext const& context,
                                  std::uint32_t const* vertexSpirv, std::size_t vertexWords,
                                  std::uint32_t const* fragmentSpirv, std::size_t fragmentWords,
                                  VkPipelineLayout layout, PipelineDesc const& desc);

/// Creates FSR mask pipeline `type` (0 to 5) on its layout of `layouts` with
/// its shaders from `shaders`; `depthFormat` is the scene depth format.
/// Throws "vkCreateGraphicsPipelines (FSR)" (and the module error).
VkPipeline createFsrPipeline(PipelineContext const& context, Layouts const& layouts,
                             VkFormat depthFormat, ShaderLookup const& shaders, int type);

// ---------------------------------------------------------------------------
// Which pipeline is made from what.

/// Where a pipeline's sample count and formats come from.
enum class TargetFormats {
    Swapchain,   ///< 1 sample, swapchain colour format, no depth
    Shadow,      ///< 1 sample, no colour, shadow depth format
    Scene,       ///< scene samples, scene colour format, scene depth format
    Splash,      ///< 1 sample, kSplashFormat, no depth
};

/// When a pipeline of the table exists.
enum class PipelineCondition {
    Always,
    RtOnly,         ///< only while rtPipelines_ is set
    SplashBlend,    ///< only when kSplashFormat blends as a colour attachment
};

/// The pipeline members of the back end, by name.
enum class PipelineId {
    Text, Post, Shadow, ShadowDynamicBias,                  // fixed (createLayouts)
    Scene0, Scene1, Scene2, Scene3, Prepass, Line, Water, WaterRt,
    SplashAccum, SplashResolve, SplashComposite, Fx0, Fx1, Fx2, Fx3,   // format-dependent
};

/// One row of the pipeline table.
struct PipelineRecipe {
    PipelineId id;
    char const* member;             ///< the member name, for diagnostics
    int kind;
    PipelineLayoutId layout;
    char const* vertexShader;       ///< shader roles
    char const* fragmentShader;
    char const* vertexShaderRt;     ///< used instead while rtPipelines_ (null: same)
    char const* fragmentShaderRt;
    VertexInput vertex;
    TargetFormats formats;
    PipelineCondition condition;
    bool fixedFormat;               ///< made by createLayouts, not createFormatPipelines
};

/// The whole table, fixed pipelines first in creation order, then the
/// format-dependent ones in creation order.
std::vector<PipelineRecipe> const& pipelineRecipes();

/// Shader roles of the FSR mask pipelines, per type.
struct FsrRecipe {
    PipelineLayoutId layout;
    char const* vertexShader;
    char const* fragmentShader;
};
FsrRecipe fsrRecipe(int type);

/// Formats and sample count the recipes resolve against.
struct TargetSet {
    VkFormat swapchainFormat = VK_FORMAT_UNDEFINED;
    VkFormat shadowFormat = VK_FORMAT_UNDEFINED;
    VkSampleCountFlagBits msaaSamples = VK_SAMPLE_COUNT_1_BIT;   ///< msaaSamples_
    VkFormat sceneFormat = VK_FORMAT_R8G8B8A8_UNORM;               ///< sceneFormat_
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;                    ///< depthFormat_
};

/// Makes the pipeline of one recipe (the recipe's condition is the caller's
/// business). Throws "no shader module <role>" when a module is missing.
VkPipeline createRecipePipeline(PipelineContext const& context, Layouts const& layouts,
                                ShaderLookup const& shaders, TargetSet const& targets,
                                PipelineRecipe const& recipe);

/// The pipelines that depend on the scene's samples, colour format and
/// ray-query choice. Null where not made.
struct FormatPipelines {
    std::array<VkPipeline, 4> scenePipelines{};   ///< kinds 0 to 3
    VkPipeline prepassPipeline = VK_NULL_HANDLE;  ///< rtPipelines_ only
    VkPipeline linePipeline = VK_NULL_HANDLE;
    VkPipeline waterPipeline = VK_NULL_HANDLE;
    VkPipeline waterRtPipeline = VK_NULL_HANDLE;  ///< rtPipelines_ only
    VkPipeline splashAccumPipeline = VK_NULL_HANDLE;     ///< splash blending only
    VkPipeline splashResolvePipeline = VK_NULL_HANDLE;
    VkPipeline splashCompositePipeline = VK_NULL_HANDLE;
    std::array<VkPipeline, 4> fxPipelines{};      ///< kinds 14 to 17

    /// The slot of a format-dependent pipeline (null for a fixed one).
    VkPipeline* slot(PipelineId id);
};

/// True when `format` supports colour-attachment blending in optimal tiling.
bool colorBlendSupported(VkPhysicalDevice gpu, VkFormat format);

/// (Re)creates the format-dependent pipelines into `out` from `targets` and
/// context.rtPipelines; the splash pipelines only when `splashBlend`. The
/// caller destroys the previous ones first (destroyFormatPipelines, after a
/// device wait). Handles land in `out` as they are made.
void createFormatPipelines(PipelineContext const& context, Layouts const& layouts,
                           ShaderLookup const& shaders, TargetSet const& targets,
                           bool splashBlend, FormatPipelines& out);

/// The lookup over the back end's embedded modules (VkShaders.h); an unknown
/// role gives no words.
ShaderLookup embeddedShaders();

/// Destroys every pipeline of `pipelines` that exists and clears it.
void destroyFormatPipelines(VkDevice device, FormatPipelines& pipelines);

} // namespace qz::render::vk
