#pragma once
// The FidelityFX API as the Vulkan back end uses it: five calls (create a
// context, destroy it, configure, query, dispatch) over chains of
// description records, each record starting with its type code and a link
// to the next one, answering the API's return codes.
//
// This header is the seam between the renderer and whoever provides FSR 3.
// The FidelityFX SDK is not packaged for this system, so the calls are
// answered by the project's own provider (FfxProvider.cpp): a temporal
// upscaler and a frame interpolator made of compute shaders recorded into
// the caller's command buffer. Its image is its own and differs from AMD's
// algorithm. The renderer reaches the calls only through an `Api` table, so
// that tests can put a provider of their own (one that answers chosen
// codes) in its place.
//
// Conventions of the records:
// - Jitter: `jitterOffset` is the sub-pixel offset in render pixels that
//   the frame's projection was shifted by, x to the right and y up (NDC
//   shift 2x / render width, 2y / render height).
// - Motion vectors point from a pixel's position in this frame to its
//   position in the previous one; multiplied by `motionVectorScale` they are
//   render pixels (with the scale (render width, render height) they are
//   texture coordinates).
// - Resource states: 4 (compute read) means the image is in
//   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 2 (unordered access) that it
//   is in VK_IMAGE_LAYOUT_GENERAL; the provider leaves every image in the
//   state it was given.
#include <vulkan/vulkan.h>

#include <cstdint>

namespace qz::render::vk::ffx {

/// Return codes of every call.
using ReturnCode = uint32_t;
inline constexpr ReturnCode kOk = 0;
inline constexpr ReturnCode kError = 1;               ///< generic failure
inline constexpr ReturnCode kUnknownDescType = 2;     ///< no record of the chain is known
inline constexpr ReturnCode kRuntimeError = 3;        ///< a device call failed
inline constexpr ReturnCode kNoProvider = 4;          ///< no provider for the context type
inline constexpr ReturnCode kOutOfMemory = 5;
inline constexpr ReturnCode kParameter = 6;           ///< a missing context or a bad argument

/// A context handle; null when absent.
using Context = void*;

/// The head of every description record.
struct Header {
    uint64_t type = 0;        ///< one of the type codes below
    Header* next = nullptr;   ///< the next record of the chain; null ends it
};

// Description type codes.
inline constexpr uint64_t kCreateContextUpscale = 0x10000;
inline constexpr uint64_t kDispatchUpscale = 0x10001;
inline constexpr uint64_t kQueryUpscaleJitterPhaseCount = 0x10004;
inline constexpr uint64_t kQueryUpscaleJitterOffset = 0x10005;
inline constexpr uint64_t kQueryUpscaleResourceRequirements = 0x1000A;
inline constexpr uint64_t kCreateContextUpscaleVersion = 0x1000B;
inline constexpr uint64_t kCreateBackendVulkan = 0x1000003;
inline constexpr uint64_t kCreateContextFrameGeneration = 0x20001;
inline constexpr uint64_t kConfigureFrameGeneration = 0x20002;
inline constexpr uint64_t kDispatchFrameGeneration = 0x20003;
inline constexpr uint64_t kDispatchFrameGenerationPrepareCamera = 0x2000C;
inline constexpr uint64_t kQueryGetVersions = 0x4;

/// Flags of the upscale context the renderer asks for.
inline constexpr uint32_t kUpscaleContextFlags = 0x100;
/// The upscaler version the renderer asks for (kCreateContextUpscaleVersion).
inline constexpr uint64_t kUpscaleVersion = 0x1001002;
/// Configure flag: the frame generator gets no swapchain notification.
inline constexpr uint32_t kFrameGenerationNoSwapchainNotify = 8;

// Resource record values.
inline constexpr uint32_t kResourceTexture2D = 2;
inline constexpr uint32_t kUsageReadOnly = 0;
inline constexpr uint32_t kUsageUav = 2;
inline constexpr uint32_t kUsageDepthTarget = 4;
inline constexpr uint32_t kUsageStencilTarget = 32;
inline constexpr uint32_t kStateUnorderedAccess = 2;
inline constexpr uint32_t kStateComputeRead = 4;

// Surface formats (the API's codes for the Vulkan formats the back end uses).
inline constexpr uint32_t kFormatUnknown = 0;
inline constexpr uint32_t kFormatR16G16B16A16Float = 4;
inline constexpr uint32_t kFormatR32G32Float = 6;
inline constexpr uint32_t kFormatR8Uint = 7;
inline constexpr uint32_t kFormatR8G8B8A8Unorm = 10;
inline constexpr uint32_t kFormatR8G8B8A8Srgb = 12;
inline constexpr uint32_t kFormatB8G8R8A8Unorm = 14;
inline constexpr uint32_t kFormatB8G8R8A8Srgb = 15;
inline constexpr uint32_t kFormatR16G16Float = 18;
inline constexpr uint32_t kFormatR16Unorm = 23;
inline constexpr uint32_t kFormatR8Unorm = 25;
inline constexpr uint32_t kFormatR32Float = 28;
inline constexpr uint32_t kFormatR32Uint = 29;

/// What a resource is.
struct ResourceDescription {
    uint32_t type = 0;      ///< kResourceTexture2D; 0 for an empty resource
    uint32_t format = 0;    ///< surface format
    uint32_t width = 0;     ///< texels
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    uint32_t flags = 0;
    uint32_t usage = 0;     ///< kUsage* bits
};

/// An image handed to a dispatch; `resource` null means none.
struct Resource {
    void* resource = nullptr;   ///< the VkImage
    ResourceDescription description;
    uint32_t state = 0;         ///< kState*
};

struct Dimensions2D {
    uint32_t width = 0;
    uint32_t height = 0;
};

struct FloatCoords2D {
    float x = 0.0f;
    float y = 0.0f;
};

struct Rect2D {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

/// Context type 0x10000: the upscaler.
struct CreateContextDescUpscale {
    Header header{kCreateContextUpscale, nullptr};
    uint32_t flags = 0;
    Dimensions2D maxRenderSize;     ///< pixels
    Dimensions2D maxUpscaleSize;    ///< pixels
    void (*fpMessage)(uint32_t type, wchar_t const* message) = nullptr;
};

/// 0x1000B: the provider version asked for.
struct CreateContextDescUpscaleVersion {
    Header header{kCreateContextUpscaleVersion, nullptr};
    uint64_t version = 0;
};

/// 0x1000003: the Vulkan device the context records for.
struct CreateBackendVulkanDesc {
    Header header{kCreateBackendVulkan, nullptr};
    VkDevice vkDevice = VK_NULL_HANDLE;
    VkPhysicalDevice vkPhysicalDevice = VK_NULL_HANDLE;
    PFN_vkGetDeviceProcAddr vkDeviceProcAddr = nullptr;
};

/// Context type 0x20001: frame generation.
struct CreateContextDescFrameGeneration {
    Header header{kCreateContextFrameGeneration, nullptr};
    uint32_t flags = 0;
    Dimensions2D displaySize;
    Dimensions2D maxRenderSize;
    uint32_t backBufferFormat = 0;  ///< surface format of the frames interpolated
};

/// 0x1000A (query on an upscale context): resources the upscaler reads.
/// Bit 0 colour, 1 depth, 2 motion vectors, 3 exposure, 4 reactive mask,
/// 5 transparency and composition.
struct QueryDescUpscaleResourceRequirements {
    Header header{kQueryUpscaleResourceRequirements, nullptr};
    uint64_t requiredResources = 0;
    uint64_t optionalResources = 0;
};

/// 0x10004 (query, any context or none): the jitter sequence's length for
/// a render width and a display width.
struct QueryDescUpscaleJitterPhaseCount {
    Header header{kQueryUpscaleJitterPhaseCount, nullptr};
    uint32_t renderWidth = 0;
    uint32_t displayWidth = 0;
    int32_t* pOutPhaseCount = nullptr;
};

/// 0x10005 (query, any context or none): jitter `index` of a sequence of
/// `phaseCount`, in render pixels, each component in [-0.5, 0.5).
struct QueryDescUpscaleJitterOffset {
    Header header{kQueryUpscaleJitterOffset, nullptr};
    int32_t index = 0;
    int32_t phaseCount = 0;
    float* pOutX = nullptr;
    float* pOutY = nullptr;
};

/// 0x4 (query without a context): the providers of a context type.
struct QueryDescGetVersions {
    Header header{kQueryGetVersions, nullptr};
    uint64_t createDescType = 0;        ///< kCreateContextUpscale or kCreateContextFrameGeneration
    void* device = nullptr;
    uint64_t* outputCount = nullptr;    ///< in: room; out: providers found
    uint64_t* versionIds = nullptr;     ///< room for *outputCount ids, or null
    char const** versionNames = nullptr;///< room for *outputCount names, or null
};

/// 0x10001 (dispatch on an upscale context).
struct DispatchDescUpscale {
    Header header{kDispatchUpscale, nullptr};
    void* commandList = nullptr;        ///< the VkCommandBuffer, recording
    Resource color;                     ///< render size, compute read
    Resource depth;
    Resource motionVectors;             ///< render size, compute read
    Resource exposure;
    Resource reactive;                  ///< render size, compute read; may be empty
    Resource transparencyAndComposition;
    Resource output;                    ///< upscale size, unordered access
    FloatCoords2D jitterOffset;         ///< render pixels
    FloatCoords2D motionVectorScale;
    Dimensions2D renderSize;
    Dimensions2D upscaleSize;
    bool enableSharpening = false;
    float sharpness = 0.0f;             ///< 0..1
    float frameTimeDelta = 0.0f;        ///< milliseconds
    float preExposure = 1.0f;
    bool reset = false;                 ///< the history is discarded
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float cameraFovAngleVertical = 0.0f;///< radians
    float viewSpaceToMetersFactor = 0.0f;
    uint32_t flags = 0;
};

/// 0x20002 (configure on a frame-generation context).
struct ConfigureDescFrameGeneration {
    Header header{kConfigureFrameGeneration, nullptr};
    void* swapChain = nullptr;
    void* presentCallback = nullptr;
    void* frameGenerationCallback = nullptr;
    void* frameGenerationCallbackUserContext = nullptr;
    bool frameGenerationEnabled = false;
    bool allowAsyncWorkloads = false;
    Resource HUDLessColor;
    uint32_t flags = 0;
    bool onlyPresentGenerated = false;
    Rect2D generationRect;
    uint64_t frameID = 0;
};

/// 0x2000C (dispatch on a frame-generation context): the frame's depth,
/// motion and camera, which the next frame-generation dispatch of the same
/// frame identifier interpolates with.
struct DispatchDescFrameGenerationPrepareCamera {
    Header header{kDispatchFrameGenerationPrepareCamera, nullptr};
    uint64_t frameID = 0;
    uint32_t flags = 0;
    void* commandList = nullptr;
    Dimensions2D renderSize;
    FloatCoords2D jitterOffset;
    FloatCoords2D motionVectorScale;
    float frameTimeDelta = 0.0f;
    bool reset = false;
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float cameraFovAngleVertical = 0.0f;
    float viewSpaceToMetersFactor = 0.0f;
    Resource depth;
    Resource motionVectors;             ///< render size, compute read
    float cameraPosition[3] = {};
    float cameraUp[3] = {};
    float cameraRight[3] = {};
    float cameraForward[3] = {};
};

/// 0x20003 (dispatch on a frame-generation context).
struct DispatchDescFrameGeneration {
    Header header{kDispatchFrameGeneration, nullptr};
    void* commandList = nullptr;
    Resource presentColor;              ///< this frame's upscaled image, compute read
    Resource outputs[4];                ///< outputs[0]: the generated frame, unordered access
    uint32_t numGeneratedFrames = 0;
    bool reset = false;
    uint32_t backbufferTransferFunction = 0;  ///< 0 sRGB
    float minMaxLuminance[2] = {};
    Rect2D generationRect;
    uint64_t frameID = 0;
};

/// Allocation callbacks (never used by the back end; null everywhere).
struct AllocationCallbacks;

/// The five calls. `context` points at the handle; createContext writes it,
/// destroyContext clears it.
struct Api {
    ReturnCode (*createContext)(Context* context, Header* desc, AllocationCallbacks const* memCb) = nullptr;
    ReturnCode (*destroyContext)(Context* context, AllocationCallbacks const* memCb) = nullptr;
    ReturnCode (*configure)(Context* context, Header const* desc) = nullptr;
    ReturnCode (*query)(Context* context, Header* desc) = nullptr;
    ReturnCode (*dispatch)(Context* context, Header const* desc) = nullptr;
};

/// The project's own provider (FfxProvider.cpp).
Api const& providerApi();

/// The API's surface format for a Vulkan format; kFormatUnknown for one it
/// does not list. Depth formats give the format of their depth texels.
uint32_t surfaceFormat(VkFormat format);

}  // namespace qz::render::vk::ffx
