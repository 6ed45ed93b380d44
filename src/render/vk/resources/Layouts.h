#pragma once
// Descriptor-set layouts, pipeline layouts and the fixed pipelines the Vulkan
// back end creates right after the device: described as data, created into
// one record of handles and destroyed from it.

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace qz::render::vk {

/// The SPIR-V words of one of the back end's shader modules, looked up by its
/// role name (for example "vk/shaders/scene.frag"); empty when there is no such module.
using ShaderLookup = std::function<std::vector<std::uint32_t>(std::string_view role)>;

/// Number of FSR mask pipelines (types 0 to 5).
inline constexpr int kFsrPipelineTypes = 6;

/// One binding of a descriptor-set layout (no immutable samplers).
struct SetBinding {
    std::uint32_t binding = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    std::uint32_t count = 1;              ///< descriptor count
    VkShaderStageFlags stages = 0;
    VkDescriptorBindingFlags flags = 0;   ///< only the ray-tracing set uses flags
};

/// The descriptor-set layouts made here, by their member names.
enum class SetLayoutId {
    Set,           ///< setLayout: one texture
    Shadow,        ///< shadowSetLayout: sun shadow map, block, indirect results
    Rt,            ///< rtSetLayout (ray tracing only)
    Water,         ///< waterSetLayout
    PostWater,     ///< postWaterSetLayout
    Splash,        ///< splashSetLayout
    OrigFrame,     ///< origFrameLayout
    OrigMat,       ///< origMatLayout: block and sixteen texture stages
    Ind,           ///< indSetLayout (ray tracing only)
};

/// The bindings of a set layout, in binding order.
std::vector<SetBinding> setLayoutBindings(SetLayoutId id);

/// Number of textures in the ray-tracing set's scene texture array.
inline constexpr std::uint32_t kRtTextureArraySize = 4096;

/// One push-constant range of a pipeline layout (offset 0).
struct PushRange {
    VkShaderStageFlags stages = 0;
    std::uint32_t size = 0;   ///< bytes
};

/// The pipeline layouts made here, by their member names.
enum class PipelineLayoutId {
    Scene, Text, Water, Splash, Post, Line, Fx, Orig, Ind, FsrMask, FsrCamera, FsrFx,
};

/// Set layouts of a pipeline layout in set order (the optional ray-tracing
/// set of the scene, water and translated layouts only when `rt`), and its
/// push-constant range.
std::vector<SetLayoutId> pipelineLayoutSets(PipelineLayoutId id, bool rt);
PushRange pipelineLayoutPush(PipelineLayoutId id);

/// Descriptor pools of the indirect-lighting and FSR state.
inline constexpr std::uint32_t kIndPoolSets = 2;
inline constexpr std::uint32_t kIndPoolSamplers = 2;
inline constexpr std::uint32_t kIndPoolStorageImages = 22;
inline constexpr std::uint32_t kFsrPoolSets = 1;
inline constexpr std::uint32_t kFsrPoolSamplers = 1;

/// Roles of the three indirect-lighting compute modules (entry "main").
inline constexpr char const* kIndTraceShader = "vk/shaders/indirect_trace.comp";
inline constexpr char const* kIndTraceMsShader = "vk/shaders/indirect_trace_ms.comp";
inline constexpr char const* kIndDenoiseShader = "vk/shaders/indirect_denoise.comp";

/// What createLayouts needs of the renderer. The fields mirror the renderer
/// state decided at device creation.
struct LayoutContext {
    VkDevice device = VK_NULL_HANDLE;
    /// Ray tracing available (rtAvailable_): ray-tracing set, indirect
    /// lighting layouts, pipelines, pool and sets are made.
    bool rtAvailable = false;
    /// FSR can run (fsrUnavailable_ empty): FSR layouts, mask pipelines,
    /// pool and depth set are made.
    bool fsrAvailable = false;
    VkFormat swapchainFormat = VK_FORMAT_UNDEFINED;   ///< text and post colour
    VkFormat shadowFormat = VK_FORMAT_UNDEFINED;      ///< shadow pipelines' depth
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;       ///< FSR mask pipelines' depth
    /// File whose bytes seed the pipeline cache; normally pipelineCachePath().
    std::filesystem::path cachePath;
    /// SPIR-V of the back end's shaders by role.
    ShaderLookup shaders;
};

/// Everything createLayouts makes; null handles for what was not made.
/// Lives until destroyLayouts (shutdown).
struct Layouts {
    VkPipelineCache pipelineCache = VK_NULL_HANDLE;   ///< every pipeline goes through it

    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout shadowSetLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout rtSetLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout waterSetLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout postWaterSetLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout splashSetLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout origFrameLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout origMatLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout indSetLayout = VK_NULL_HANDLE;

    VkPipelineLayout sceneLayout = VK_NULL_HANDLE;
    VkPipelineLayout textLayout = VK_NULL_HANDLE;
    VkPipelineLayout waterLayout = VK_NULL_HANDLE;
    VkPipelineLayout splashLayout = VK_NULL_HANDLE;
    VkPipelineLayout postLayout = VK_NULL_HANDLE;
    VkPipelineLayout lineLayout = VK_NULL_HANDLE;
    VkPipelineLayout fxLayout = VK_NULL_HANDLE;
    VkPipelineLayout origLayout = VK_NULL_HANDLE;
    VkPipelineLayout indLayout = VK_NULL_HANDLE;
    VkPipelineLayout fsrMaskLayout = VK_NULL_HANDLE;
    VkPipelineLayout fsrCameraLayout = VK_NULL_HANDLE;
    VkPipelineLayout fsrFxLayout = VK_NULL_HANDLE;

    /// The format-independent graphics pipelines.
    VkPipeline textPipeline = VK_NULL_HANDLE;
    VkPipeline postPipeline = VK_NULL_HANDLE;
    VkPipeline shadowPipeline = VK_NULL_HANDLE;
    VkPipeline shadowDynamicBiasPipeline = VK_NULL_HANDLE;

    /// Indirect lighting (ray tracing only).
    VkPipeline indTracePipeline = VK_NULL_HANDLE;
    VkPipeline indTraceMsPipeline = VK_NULL_HANDLE;
    VkPipeline indDenoisePipeline = VK_NULL_HANDLE;
    VkDescriptorPool indPool = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, 2> indSets{};   ///< one per frame in flight

    /// FSR mask pass (FSR only), indexed by mask pipeline type 0 to 5.
    std::array<VkPipeline, kFsrPipelineTypes> fsrMaskPipelines{};
    VkDescriptorPool fsrPool = VK_NULL_HANDLE;
    VkDescriptorSet fsrDepthSet = VK_NULL_HANDLE;   ///< one set of setLayout

    /// The handle of a pipeline layout by id.
    VkPipelineLayout pipelineLayout(PipelineLayoutId id) const;
    /// The handle of a set layout by id.
    VkDescriptorSetLayout setLayoutHandle(SetLayoutId id) const;
};

/// Reads the cache file, creates the pipeline cache, every layout, the fixed
/// pipelines and, by capability, the indirect-lighting and FSR state, in the
/// back end's start-up order. Handles land in `out` as they are made, so that
/// after a throw (the vkCheck error of the first failing call) destroyLayouts
/// releases what exists.
void createLayouts(LayoutContext const& context, Layouts& out);

/// Destroys every handle of `layouts` that exists (pipelines, pools with
/// their sets, pipeline layouts, set layouts, last the pipeline cache) and
/// clears it. Save the cache before calling this.
void destroyLayouts(VkDevice device, Layouts& layouts);

} // namespace qz::render::vk
