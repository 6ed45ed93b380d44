#pragma once
// The Vulkan 1.3 renderer: the object behind qz::render::Renderer that the
// Vulkan back end's components are composed into.
//
// Internal to the back end: only src/render/vk and its tests include this
// header; everything else reaches the object through makeVkRenderer() and
// the Renderer interface. Public are that interface, the factory's
// setDiagnostics and three records the files around it name; the rest is
// private to the files that implement the operations (VkRenderer*.cpp, one
// area each) and to three friends: the ray-tracing build, the material-set
// steps of the translated shaders and the back end's tests. Outside code
// never sees the type.
//
// Threads: every operation runs on the game's main thread. The present
// thread shares only the presentation members (queueMutex_, the present
// queue and its flags, the statistics counters); queueMutex_ guards every
// use of the queue.
//
// Lifecycle: constructed by makeVkRenderer -> prepare (instance, GPU check)
// -> the caller makes the window with windowFlags() -> init (surface,
// device, layouts, pipelines, static resources) -> uploads and frames ->
// shutdown (safe to call again) -> destruction (which calls shutdown).
#include "render/Renderer.h"
#include "render/vk/device/Burials.h"
#include "render/vk/device/Generation.h"
#include "render/vk/device/GpuMemory.h"
#include "render/vk/device/VkDevice.h"
#include "render/vk/device/VkInstance.h"
#include "render/vk/frame/Swapchain.h"
#include "render/vk/frame/VkFrameContext.h"
#include "render/vk/resources/Accel.h"
#include "render/vk/resources/FfxApi.h"
#include "render/vk/resources/Layouts.h"
#include "render/vk/resources/Pipelines.h"
#include "render/vk/resources/RtGroup.h"
#include "render/vk/resources/StaticResources.h"
#include "render/vk/resources/Upload.h"
#include "render/vk/resources/VkSceneRecords.h"
#include "scene/model/SceneData.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vulkan/vulkan.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qz::render::vk {

/// One frame handed to the present thread.
struct PresentRequest {
    VkSwapchainKHR swapchain = VK_NULL_HANDLE; ///< the swapchain of the frame
    uint32_t generatedImage = UINT32_MAX;      ///< generated image index; UINT32_MAX = none
    uint32_t realImage = 0;                    ///< the rendered image's index
    double halfIntervalMs = 0.0;               ///< half the smoothed frame interval, milliseconds
};

/// The eleven GPU intervals of one frame, milliseconds, in the order of the
/// run report: uploads+BLAS, TLAS, shadow map, reflection, scene,
/// copies+screen, water, fx, FSR masks, post, FSR/end.
using GpuFrameTimes = std::array<double, 11>;

/// The six steps of an FSR frame's output (inside FSR/end), milliseconds:
/// the upscale dispatch (with the barrier before it), frame generation
/// (barrier, configure, prepare and dispatch; 0 without it), the generated
/// image's copy into its swapchain image (barriers and blit) and its
/// overlay (the rendering and the present barrier; both 0 without a
/// generated image), and the same two steps of the real image.
using FsrStepTimes = std::array<double, 6>;

class RayTracingBuild;
struct TranslatedSets;
struct TestAccess;

class VkRenderer final : public Renderer {
    /// The ray-tracing build (VkRendererRayTracing.cpp) reads and replaces
    /// the acceleration-structure state throughout.
    friend class RayTracingBuild;
    /// The material-set steps of uploadOriginals (VkRendererOriginals.cpp).
    friend struct TranslatedSets;
    /// The back end's tests (tests/render/vk/VkRendererTestAccess.h).
    friend struct TestAccess;

public:
    VkRenderer();
    ~VkRenderer() override;
    VkRenderer(VkRenderer const&) = delete;
    VkRenderer& operator=(VkRenderer const&) = delete;

    // --- the Renderer operations, in interface order -------------------
    uint64_t windowFlags() const override;
    bool prepare(std::string& error) override;
    bool init(SDL_Window* window, std::string& error) override;
    std::vector<std::string> uploadScene(scene::SceneData const& scene) override;
    void retainSource(uint64_t key, std::shared_ptr<const void> owner) override;
    void releaseSource(uint64_t key) override;
    size_t residentCount() const override;
    bool updateVertices(size_t meshIndex, scene::Vertex const* vertices, size_t count) override;
    void invalidateSwapchain() override;
    void drawFrame(Camera const& camera, Viewport viewport, FrameOptions const& options) override;
    Image screenshot(Viewport viewport) override;
    void present() override;
    bool setVsync(bool on) override;
    const std::string& describe() const override;
    const RtStatus& rayTracingStatus() const override;
    const std::string& fsrStatus() const override;
    bool fsrAvailable() const override;
    uint64_t generatedFrames() const override;
    bool antiLagAvailable() const override;
    void updateAntiLag() override;
    void shutdown() override;

    /// The factory's diagnostics from the environment: the directory of
    /// QZ_VK_CAPTURE_DIR (none = no captures) and whether
    /// QZ_VK_PRESENT_STATS asks for present statistics. Before prepare.
    void setDiagnostics(std::optional<std::string> captureDir, bool presentStats) {
        captureDir_ = std::move(captureDir);
        presentStats_ = presentStats;
    }

    /// The GPU intervals of every frame whose timestamps have come back so
    /// far, oldest first, milliseconds; empty unless present statistics
    /// were asked for.
    const std::vector<GpuFrameTimes>& gpuFrameTimes() const { return gpuFrameTimes_; }
    /// The same for the steps of each FSR frame's output (FsrStepTimes),
    /// one record per FSR frame whose stamps have come back.
    const std::vector<FsrStepTimes>& fsrStepTimes() const { return fsrStepTimes_; }
private:

    // =====================================================================
    // Core: instance, device, layouts, pipelines, static resources,
    // swapchain, shutdown (VkRendererCore.cpp)
    // =====================================================================

    /// Waits for the present thread to drain (when it runs), then for the
    /// device under queueMutex_. Before destroying anything a frame in
    /// flight may use.
    void waitDeviceIdle();
    /// Rebuilds the swapchain and the size-dependent targets for `viewport`
    /// and rewrites the frame sets that sample them; clears swapchainDirty_.
    void recreateSwapchain(Viewport viewport);
    /// The one-shot submission context over the device's upload pool.
    OneShotContext oneShot() const;
    /// The pipeline factory context (device, cache, rtPipelines_).
    PipelineContext pipelineContext() const;
    /// The acceleration-structure entry points of the device.
    AccelDevice accel() const;

    SDL_Window* window_ = nullptr;
    VulkanInstance instance_;      ///< instance, messenger, validation_, libraryLoaded_
    GpuChoice prepareChoice_;      ///< the GPU check of prepare (no surface)
    /// Surface, GPU, device, queue, capabilities and decisions, frames in
    /// flight (frames_), the upload pool. dev_.device is device_.
    VulkanDevice dev_;
    bool vsync_ = true;
    bool swapchainDirty_ = true;
    bool frameSubmitted_ = false;
    uint32_t frameIndex_ = 0;      ///< 0 or 1; advanced by present()
    uint32_t imageIndex_ = 0;      ///< swapchain image of the current frame
    VkSampleCountFlagBits msaaSamples_ = VK_SAMPLE_COUNT_1_BIT;
    VkFormat sceneFormat_ = VK_FORMAT_R8G8B8A8_UNORM;
    bool rtPipelines_ = false;     ///< scene pipelines built in their ray-query variants

    GpuAllocator memory_;          ///< 64 MiB blocks: long-lived buffers and images
    GpuAllocator swapchainMemory_; ///< block size 0: the size-dependent targets
    /// One pool per frame slot for each of the three growable per-frame
    /// vertex buffers (lines, splash, particles): index kind * 2 + slot.
    std::array<GpuAllocator, 6> perFramePools_{};

    Layouts layouts_;              ///< cache, set and pipeline layouts, fixed pipelines
    FormatPipelines pipelines_;    ///< pipelines that follow samples, format, ray queries
    StaticResources statics_;      ///< samplers, shadow maps, uniform blocks, ocean, defaults
    Swapchain swapchain_;          ///< swapchain_, images, views, present semaphores
    SwapchainTargets targets_;     ///< the size-dependent render targets
    int64_t indirectStamp_ = 0;    ///< indirect-lighting history stamp (reset by rebuilds)
    // --- further core members ---
    /// Ray tracing in use (frame recorder's decision, set before it marks the
    /// swapchain out of date): recreateSwapchain then makes the depth target
    /// sampleable and builds the indirect-lighting targets. Owned by the frame
    /// recorder; declared here because recreateSwapchain reads it.
    bool rtActive_ = false;
    /// Records the clearing of the eleven indirect-lighting images (from any
    /// layout to GENERAL, cleared to zero, ready for the compute pass).
    void clearIndirectTargets(VkCommandBuffer cmd, SwapchainTargets const& targets) const;
    /// Shutdown step 6: buries every scene, source and translated-shader
    /// resource and runs the whole burial queue (the GPU is idle).
    void releaseSceneResources();
    /// Shutdown steps 7 to 10: destroys every device object, then the device.
    void destroyDeviceObjects();
    /// The ripple height field sampled as uRipples (water mode enhanced).
    /// Made, resized and filled by the frame recorder; declared here because
    /// every rewrite of the frame sets (frameTargets) must keep it, and
    /// shutdown destroys it. Its memory is rippleMemory_.
    GpuImage ripples_;
    /// The memory of ripples_ alone (block size 0): released whole after the
    /// device wait that precedes a replacement of the image, and at
    /// shutdown, so that a new grid size never strands the old image's block.
    GpuAllocator rippleMemory_;
    /// The size-dependent images the per-frame sets sample, from targets_,
    /// ripples_ and the translated shaders' stage-set lists: the argument of
    /// writeTargetDescriptors.
    FrameTargets frameTargets() const;

    // =====================================================================
    // Presentation, capture, vsync, present thread (VkRendererPresent.cpp)
    // =====================================================================

    /// Presents request `r` as the present thread does (both images).
    void presentRequest(PresentRequest const& r);
    /// Body of the present thread.
    void presentLoop();
    /// Reads one swapchain image back (top row first, RGB).
    Image readSwapImage(uint32_t image);
    /// Writes one swapchain image as a PPM file into captureDir_.
    void writeCapture(uint32_t image, char const* kind);

    std::mutex queueMutex_;        ///< guards every use of the queue
    std::mutex presentMutex_;      ///< guards the present queue, its flags and presentTimes_
    std::condition_variable presentCv_;
    std::deque<PresentRequest> presentQueue_;
    std::thread presentThread_;
    bool presentStop_ = false;
    bool presentBusy_ = false;
    std::atomic<bool> swapchainOutOfDate_{false}; ///< set by the present thread
    std::optional<std::string> captureDir_;       ///< QZ_VK_CAPTURE_DIR, read by the factory
    bool presentStats_ = false;                   ///< QZ_VK_PRESENT_STATS existed
    std::vector<int64_t> presentTimes_;           ///< steady-clock ns of every present (with stats)
    uint64_t presentCount_ = 0;                   ///< real frames presented
    uint64_t generatedCount_ = 0;                 ///< presents that carried a generated frame
    std::atomic<int64_t> fenceWaitNs_{0};
    std::atomic<int64_t> acquireNs_{0};
    std::atomic<int64_t> presentCallNs_{0};
    std::vector<GpuFrameTimes> gpuFrameTimes_;
    std::vector<FsrStepTimes> fsrStepTimes_;
    int64_t acquireSincePresentNs_ = 0;
    int32_t generatedImage_ = -1;                 ///< generated image of this frame; -1 = none
    std::optional<std::chrono::steady_clock::time_point> lastPresent_;
    double presentIntervalMs_ = 0.0;              ///< smoothed frame interval
    // --- further presentation members ---
    /// Blocks until the present thread (when it runs) has no request queued
    /// or in hand.
    void waitPresentIdle();
    /// Stops and joins the present thread when it runs (after a device wait).
    void stopPresentThread();
    /// The present thread's handling of one request: with a generated image
    /// and `drained` (nothing queued behind it) the generated image is paced
    /// to half an interval after the previous real present and the real one
    /// half an interval after it; a backlog goes out without sleeps.
    void presentRequest(PresentRequest const& r, bool drained);
    /// One vkQueuePresentKHR of `image` (waiting on its present semaphore)
    /// under queueMutex_, timed into presentCallNs_, its result handled
    /// (swapchainOutOfDate_, the error line) and, with statistics, stamped.
    void presentImage(VkSwapchainKHR swapchain, uint32_t image);
    /// Test seam: when set, called instead of vkQueuePresentKHR with the
    /// swapchain and image index (tests drive the present paths without a
    /// frame-generation swapchain). Empty in normal use.
    std::function<VkResult(VkSwapchainKHR, uint32_t)> queuePresentHook_;
    /// Steady-clock ns of the present thread's last real present; 0 = none.
    /// Touched only by the thread that runs presentRequest.
    int64_t lastRealPresentNs_ = 0;

    // =====================================================================
    // FSR 3 and Anti-Lag (VkRendererFsr.cpp, VkRendererStatus.cpp). FSR runs
    // through the FidelityFX API (resources/FfxApi.h), answered by the
    // project's own provider unless a test installed another.
    // =====================================================================
    int32_t fsrQuality_ = 1;
    bool fsrWanted_ = false;       ///< the options ask for the FSR upscaler
    bool fsrFrameGenWanted_ = false; ///< ... and for frame generation
    std::string fsrInactive_;      ///< why FSR stopped although wanted; empty = none
    mutable std::string fsrText_;  ///< the last fsrStatus line, kept for its storage
    mutable std::string describeText_; ///< the last describe line, kept for its storage
    std::atomic<bool> fsrHistoryValid_{false};
    bool antiLagWanted_ = false;
    uint64_t antiLagFrame_ = 0;
    /// The upscaler context exists (FSR upscales this swapchain).
    bool fsrUpscale() const { return fsrContexts_[0] != nullptr; }
    /// The frame-generation context exists.
    bool fsrFrameGen() const { return fsrContexts_[1] != nullptr; }
    // --- further FSR members ---
    /// The FidelityFX calls; the project's provider. Tests may point it at a
    /// provider of their own before the swapchain is built.
    ffx::Api const* fsrApi_ = &ffx::providerApi();
    /// The FidelityFX contexts: the upscaler, then frame generation; null
    /// when absent. Made with the swapchain while FSR is active.
    std::array<ffx::Context, 2> fsrContexts_{};
    /// Render width and height, display width and height of the contexts.
    std::array<uint32_t, 4> fsrSizes_{};
    /// The upscaler reads a reactive mask (the mask pass draws one).
    bool fsrReactive_ = true;
    /// Frame identifier of frame generation: +1 per frame-generation configure.
    uint64_t fsrFrameId_ = 0;
    /// The camera of the last frame FSR upscaled: position, forward vector
    /// and unjittered view-projection (the history reset test, the mask
    /// pass's previous matrices).
    glm::vec3 fsrCameraPosition_{0.0f};
    glm::vec3 fsrCameraForward_{0.0f, 0.0f, -1.0f};
    glm::mat4 fsrPreviousViewProj_{1.0f};
    /// FSR is active: wanted, and neither unavailable nor switched off.
    bool fsrActive() const { return fsrWanted_ && dev_.fsrUnavailable.empty() && fsrInactive_.empty(); }
    /// Destroys the contexts that exist (upscaler first); the device must be idle.
    void destroyFsrContexts();
    /// Part of recreateSwapchain while FSR is active: the depth set of the
    /// mask pass and the contexts. A failure records the off reason, prints
    /// "qz: FSR off: %s\n" and marks the swapchain out of date.
    void createFsrContexts();
    /// The camera handed to the FSR dispatches.
    struct FsrCamera {
        float zNear = 0.1f;
        float zFar = 1000.0f;
        float fovY = 1.0f;          ///< radians
        glm::vec3 position{0.0f};
        glm::vec3 up{0.0f, 1.0f, 0.0f};
        glm::vec3 right{1.0f, 0.0f, 0.0f};
        glm::vec3 forward{0.0f, 0.0f, -1.0f};
    };
    /// Records the upscale (and frame generation) of this frame and the
    /// copies into the swapchain image(s) with the overlay, which leave them
    /// in VK_IMAGE_LAYOUT_PRESENT_SRC_KHR. False after a FidelityFX failure,
    /// with fsrInactive_ set.
    bool dispatchFsr(FrameContext& fc, FsrCamera const& camera, bool reset,
                     std::function<void(VkImageView)> const& drawOverlay, glm::vec2 jitter, float frameTimeMs,
                     float sharpness);
    /// Step 39 with FSR: the reset test, the dispatch and its fall-back.
    void recordFsrOutput(FrameContext& fc);
    /// The jitter of this frame in render pixels (the jitter query), and
    /// the next phase.
    glm::vec2 nextFsrJitter(VkExtent2D render, VkExtent2D display);
    /// A second swapchain image was acquired for this frame's generated
    /// image (its semaphore is waited on by the submission).
    bool generatedAcquired_ = false;
    /// Test seam: when set, called instead of the second acquire with the
    /// semaphore; returns whether an image was acquired (index, result).
    std::function<bool(VkSemaphore, uint32_t&, VkResult&)> acquireGeneratedHook_;
    /// The mip-biased scene sampler (null when there is no bias) and its bias:
    /// log2(render width / display width) - 1 while the upscaler runs.
    VkSampler biasedSampler_ = VK_NULL_HANDLE;
    float mipBias_ = 0.0f;
    /// Test seam: the bias applyMipBias takes while the upscaler does not
    /// run (0 in normal use); the FSR image checks draw native frames with
    /// the texture detail of the upscaler's input through it.
    float mipBiasWithoutUpscaler_ = 0.0f;
    /// The sampler new scene-texture and material sets use.
    VkSampler effectiveSceneSampler() const;
    /// Part of recreateSwapchain: when the bias changed, makes the biased
    /// sampler, rewrites the scene texture sets and the material stages that
    /// used the old sampler, and destroys the old biased sampler. The device
    /// must be idle.
    void applyMipBias();
    /// The provider's version name for a context type; "?" when none.
    std::string fsrVersionName(uint64_t contextType) const;
    /// Calls the device's vkAntiLagUpdateAMD: mode on with a marker of
    /// `presentStage` (else the input stage) for antiLagFrame_, or mode off
    /// without presentation info. Does nothing without Anti-Lag.
    void sendAntiLag(bool on, bool presentStage) const;

    // =====================================================================
    // Scene upload, generations and burials (VkRendererScene.cpp,
    // VkRendererBurials.cpp)
    // =====================================================================

    /// A generation: `blockSize` bytes per block, device addresses as
    /// asked, and a descriptor pool for `textureCount` texture sets (none
    /// when empty).
    std::shared_ptr<Generation> makeGeneration(VkDeviceSize blockSize, bool deviceAddress,
                                               std::optional<uint32_t> textureCount);
    std::optional<SceneImage> createSceneImage(scene::Texture const& texture,
                                               std::shared_ptr<Generation> const& generation,
                                               UploadBatch& batch, std::vector<std::string>& warnings);
    bool uploadMesh(scene::Mesh const& mesh, std::shared_ptr<Generation> const& generation, GpuMesh& out,
                    UploadBatch& batch, std::vector<std::string>& warnings);
    void buryTexture(SceneImage& image);
    void buryMesh(GpuMesh& mesh);
    void buryRt(GpuMesh& mesh);
    void buryGroup(RtGroup& group);
    void retireScene();

    /// What later frames read of the last uploaded scene: its environment
    /// (lights, water, atmosphere); meshes, textures, programs and
    /// the rest stay empty (their bytes went to the GPU).
    scene::SceneData sceneInfo_;
    bool sceneUploaded_ = false;   ///< uploadScene has completed at least once
    std::shared_ptr<Generation> generation_;
    std::unordered_map<uint32_t, TextureRef> textureById_;
    std::unordered_map<uint64_t, SceneImage> textureCache_;
    std::vector<SceneImage> sceneImages_;
    std::unordered_map<uint64_t, GpuMesh> meshCache_;
    std::vector<GpuMesh> meshes_;
    std::vector<int64_t> meshSlots_;
    Bounds6 sceneBounds_ = kEmptyBounds;
    uint64_t uploadSerial_ = 0;
    uint64_t meshSerial_ = 0;
    std::vector<uint32_t> cookieIds_;
    std::array<uint32_t, 256> rampSignature_{}; ///< RGBA8 texels, red in the lowest byte
    BurialQueue buried_;
    // --- further scene members ---
    /// The Vulkan format of a scene texture format byte (0 RGBA8, 1 BGRA8,
    /// 2-4 DXT1/3/5 as BC1-3; every other value RGBA8).
    static VkFormat sceneTextureFormat(uint8_t format);
    /// Slot of a texture in the ray-traced texture array when `entries`
    /// textures are indexed before it: 0 for a cube, else entries + 1;
    /// with ray tracing available a slot above 4095 becomes 0 and sets
    /// `beyondLimit` (rays see the texture white).
    static uint32_t rayTracedIndex(size_t entries, bool cube, bool rtAvailable, bool& beyondLimit);
    /// True while a device exists to upload to (init succeeded).
    bool sceneUploadReady() const { return dev_.device != VK_NULL_HANDLE; }
    /// Step 7 of uploadScene: the scene's textures into textureById_,
    /// keyed ones through textureCache_, unkeyed ones appended to `images`.
    void uploadTextures(scene::SceneData const& scene, UploadBatch& batch, std::vector<SceneImage>& images,
                        std::vector<std::string>& warnings);
    /// Step 10 of uploadScene: meshes_ and meshSlots_ for the scene's
    /// meshes, reusing (and taking out of) `oldCache` where a key and both
    /// counts match.
    void uploadMeshes(scene::SceneData const& scene, std::unordered_map<uint64_t, GpuMesh>& oldCache,
                      UploadBatch& batch, std::vector<std::string>& warnings);

    // =====================================================================
    // Streamed sources, vertex updates, pending uploads
    // (VkRendererSources.cpp, VkRendererPending.cpp)
    // =====================================================================
    void stageSources(uint64_t budget, std::vector<std::string>& warnings);
    void stageBatch(UploadBatch const& batch);
    void recordPending(VkCommandBuffer cmd);
    void recordVertexUpdates(VkCommandBuffer cmd);
    void writeInstances(VkCommandBuffer cmd);

    std::map<uint64_t, SourceEntry> sources_;
    std::array<VertexStaging, kFramesInFlight> vertexStaging_{};
    std::vector<PendingUpload> pending_;
    std::vector<uint64_t> leftStatic_;
    std::unordered_set<uint64_t> unstaticKeys_;
    bool tlasPending_ = false;
    bool tlasInstancesChanged_ = false;
    // --- further source and pending members ---
    /// The walk of stageSources over sources_: uploads (or re-ties) keyed
    /// items into the caches and `batch` within `budget` bytes, and lists
    /// the entries whose upload finished.
    void walkSources(uint64_t budget, UploadBatch& batch, std::vector<SourceEntry*>& finished,
                     std::vector<std::string>& warnings);
    /// Replaces slot staging `s` by a buffer of vertexStagingCapacity(needed)
    /// bytes in a pool of its own, keeping the s.used bytes staged so far.
    /// The slot's fence must have been waited for in this frame.
    void growVertexStaging(VertexStaging& s, uint64_t needed);
    /// Refits (or first builds) the bottom-level structures of the meshes
    /// `slots` lists (meshes_ indices), sharing the BLAS scratch region.
    void refitUpdatedMeshes(VkCommandBuffer cmd, std::span<uint64_t const> slots);
    /// Drops the meshes of leftStatic_ out of their static groups and
    /// rebuilds the groups concerned; empties leftStatic_.
    void rebuildLeftGroups(VkCommandBuffer cmd);
    /// Bytes instanceBuffer_ holds (the ray-tracing build sets it when it
    /// makes the buffer; 0 = not known). writeInstances replaces the buffer
    /// by a larger one, and asks for a full top-level build, when the table
    /// outgrows it (meshes that left a static group add their own instances).
    VkDeviceSize instanceCapacity_ = 0;
    /// Replaces instanceBuffer_ by one of `bytes` from the scene generation
    /// (the old one is buried) and sets tlasFullBuild_.
    void growInstanceBuffer(VkDeviceSize bytes);

    // =====================================================================
    // Ray tracing: acceleration-structure build, visibility and the top
    // level (VkRendererRayTracing.cpp)
    // =====================================================================
    void buildRayTracing(VkCommandBuffer cmd);

    std::vector<RtGroup> rtGroups_;
    VkAccelerationStructureKHR tlas_ = VK_NULL_HANDLE;
    GpuBuffer tlasBuffer_;
    GpuBuffer instanceBuffer_;
    GpuBuffer geomBuffer_;
    GpuBuffer scratchBuffer_;
    VkDeviceSize scratchSize_ = 0; ///< bytes of bottom-level scratch from blasScratch_ (the build budget)
    VkDeviceAddress blasScratch_ = 0;
    VkDeviceAddress tlasScratch_ = 0;
    uint32_t tlasInstanceCount_ = 0;
    bool tlasFullBuild_ = false;   ///< the pending top-level build is a full build
    VkDescriptorPool rtPool_ = VK_NULL_HANDLE;
    VkDescriptorSet rtSet_ = VK_NULL_HANDLE;
    /// Step 28 of the frame: level-of-detail masking of the traced
    /// instances; rewrites the instance table when anything changed.
    void updateRtVisibility(FrameContext& fc);
    /// Step 29: the pending top-level build or update.
    void recordTlasBuild(FrameContext& fc);
    // --- further ray-tracing members ---
    /// Last value handed out as a mesh's rtVersion (each rebuild of a
    /// mesh's bottom-level set takes the next one).
    uint64_t rtVersionCounter_ = 0;
    /// Instances the current top-level structure and instance buffer were
    /// sized for: every group plus every bottom-level record of every mesh,
    /// so that a mesh leaving its group still fits.
    uint32_t tlasCapacity_ = 0;
    /// Instance count of the last full top-level build; an update must use
    /// the same count, so a different count forces a full build.
    uint32_t tlasBuiltCount_ = 0;

    // =====================================================================
    // Frame recording (VkRendererFrame.cpp)
    // =====================================================================
    std::array<float, 14> rtFrameOptions_{};
    uint64_t indirectHistoryFrame_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastDrawTime_;
    int32_t jitterIndex_ = 0;
public:
    // --- further frame members ---
    /// One overlay page image (UI image i of the frame options): RGBA8,
    /// sampled by the overlay through `image.set` (postSampler_).
    struct UiPage {
        GpuImage image;            ///< null until a frame carries pixels for the page
        uint32_t width = 0;        ///< texels of `image`
        uint32_t height = 0;
        uint64_t version = 0;      ///< options version last uploaded
        bool uploaded = false;     ///< `version` was uploaded into the current image
        /// The memory of `image` alone (block size 0): released whole after
        /// the device wait that precedes a replacement, and at shutdown.
        GpuAllocator memory;
    };
private:
    std::array<UiPage, 3> uiPages_{};
    /// The height field image itself is the core's ripples_ (N x N
    /// R32_SFLOAT, shader-read-only once uploaded; null until a frame
    /// carries a field).
    uint32_t rippleSize_ = 0;      ///< N of ripples_, cells per side
    uint64_t rippleVersion_ = 0;   ///< options version last uploaded
    bool rippleUploaded_ = false;  ///< rippleVersion_ is in the current image
    /// Irradiance slots of the translated shaders' meshes for this frame
    /// (step 31); the translated recorder reads a mesh's slot here.
    IrradianceTable irradiance_;
    /// The previous frame's post pass kept its output as feedback image
    /// (set from FrameContext::keepFeedback after the post pass; false after
    /// a swapchain rebuild, which makes the chains anew).
    bool feedbackWritten_ = false;
    /// Translated game shaders can draw: set by the translated-shader area
    /// (uploadOriginals) when programs, material sets and pipelines exist,
    /// cleared when they are dropped. Added here because the frame needs it.
    bool translatedReady_ = false;
    float timestampPeriodNs_ = 0.0f; ///< the device's timestampPeriod; 0 = not read yet

    /// Records timestamp `query` (0..11) of the frame when the timers run
    /// and it was not written yet this frame; passes that place their own
    /// stamps call it too, so that each query is written once.
    void writeTimestamp(FrameContext& fc, uint32_t query);
    /// Records FSR step stamp `query` (kFsrTimestamps, in order; the first
    /// of the frame resets the frame's FSR pool) when the timers run.
    void writeFsrTimestamp(FrameContext& fc, uint32_t query);
    /// Fills a translated-shader frame block for `camera` at `extent` with
    /// the frame's environment, ramp rows, shadow registers (when the
    /// splits exist) and irradiance table. The reflection pass calls it for
    /// the mirrored view.
    void fillViewFrameBlock(FrameContext const& fc, Camera const& camera, VkExtent2D extent, QzFrame& out);

    // Steps of drawFrame (VkRendererFrame.cpp).
    void applySceneOverrides(FrameOptions const& options);
    void markSwapchainTriggers(Viewport viewport, FrameOptions const& options);
    void resetTemporalHistory(FrameOptions const& options);
    void updateSceneVariant(FrameOptions const& options);
    void waitFrameFence(Frame& f);
    void followCamera(Camera const& camera, FrameOptions const& options);
    bool acquireFrameImage(Viewport viewport, Frame& f);
    bool acquireImage(VkSemaphore semaphore, uint32_t& index, VkResult& result);
    void beginFrameCommands(FrameContext& fc);
    void setupFrameCamera(FrameContext& fc, Camera const& camera);
    void markWaterVolumes(FrameContext& fc);
    void updateRipples(FrameContext& fc);
    void prepareWaterBlock(FrameContext& fc);
    void updateUiImages(FrameOptions const& options);
    void prepareShadows(FrameContext& fc);
    void prepareTranslated(FrameContext& fc);
    void refreshLightRamp(ShadeParams const* shade);
    void recordPasses(FrameContext& fc);
    void submitFrame(FrameContext& fc);

    // =====================================================================
    // Scene passes: draw list, reflection, scene, screen copies, sun
    // shadows (VkRendererScenePasses.cpp)
    // =====================================================================
    /// Step 27: opacities, the draw list, unit views.
    void buildDrawList(FrameContext& fc);
    /// The sun shadow map's three cascades.
    void recordSunShadows(FrameContext& fc);
    void recordReflectionPass(FrameContext& fc);
    /// Depth prepass, indirect lighting, shading.
    void recordScenePass(FrameContext& fc);
    /// Scene colour and depth copies and the entries drawn after them.
    void recordScreenCopies(FrameContext& fc);
    // --- scene pass members ---
    /// Recording state shared by the scene recorders of one rendering (the
    /// reflection pass, each part of the scene pass); reset at every begin
    /// of rendering, so that redundant binds are skipped within it.
    struct ScenePassState {
        VkPipeline pipeline = VK_NULL_HANDLE;     ///< bound last
        int64_t mesh = -1;                        ///< mesh whose buffers are bound; -1 = none
        int32_t unit = -1;                        ///< unit of the current scissor; -1 = full area
        bool unitScissors = false;                ///< per-unit scissors: on in the scene pass only
        bool sceneSetsBound = false;              ///< sets 1 (and 2) of sceneLayout bound
        bool origSetsBound = false;               ///< sets 0, 2 (and 3) of origLayout bound
        bool mirrored = false;                    ///< the reflection pass: mirrored frame block set
        VkDescriptorSet texture = VK_NULL_HANDLE; ///< set 0 of sceneLayout bound last
        glm::mat4 viewProj{1.0f};                 ///< clip correction x projection x view of the pass
        VkExtent2D extent{};                      ///< render area, pixels
    };
    ScenePassState pass_;
    /// Entries whose translated program reads the scene copy: appended by
    /// the shading, drawn and cleared by recordScreenCopies in the same frame.
    std::vector<DrawEntry> screenList_;
    /// Copy of the frame options' unit views (NDC rectangles), for the
    /// per-unit scissors of this frame.
    std::vector<CellRect> unitRects_;
    bool reflectionRan_ = false;                  ///< this frame's reflection pass drew
    std::array<glm::vec4, 3> mirrorTexture_{};    ///< its reflection texture matrix (zero otherwise)
    uint64_t sceneFrame_ = 0;                     ///< draw lists built so far (light-set cache stamp)
    /// Light-set cache of the translated recorder, per mesh: [0] the
    /// bounding-sphere set, [k + 1] the set of point list k; each with the
    /// sceneFrame_ it was computed in (0 = never).
    struct LightSetSlot {
        uint64_t stamp = 0;
        uint64_t set = 0;
    };
    std::vector<std::vector<LightSetSlot>> lightSets_;

    /// Binds the vertex buffer (binding 0) and 32-bit index buffer of mesh
    /// `mesh` at offset 0 and remembers it as the bound mesh.
    void bindMesh(VkCommandBuffer cmd, uint32_t mesh);
    /// The scissor of mesh `mesh`'s unit (-1: the full render area); nothing
    /// while per-unit scissors are off or the unit's scissor is already set.
    void setUnitScissor(FrameContext const& fc, int64_t mesh);
    /// True when the mesh belongs to a unit whose rectangle is empty.
    bool outsideUnitView(FrameContext const& fc, uint32_t mesh) const;
    /// The generic recorder (and the switch to the translated one) for one
    /// entry. `reflection`: the reflection pass's form (no water filter, no
    /// flags, screen readers skipped).
    void drawEntry(FrameContext& fc, DrawEntry const& entry, bool reflection);
    /// The translated recorder: entry `entry` with `pipeline` at `blend`;
    /// `cullNone` forces no face culling (the entries after the copies).
    void drawTranslated(FrameContext& fc, DrawEntry const& entry, VkPipeline pipeline, uint8_t blend, bool cullNone);
    /// The depth prepass over entries [first, first + count): their opaque
    /// prefix; only with the ray-query pipelines.
    void drawPrepass(FrameContext& fc, size_t first, size_t count);
    /// The sun shadow atlas: three cascades drawn with `post` x cascade[c].
    void drawSunShadows(VkCommandBuffer cmd, std::array<glm::mat4, 3> const& cascades, glm::mat4 const& post,
                        glm::vec3 const& eye);
    /// Outside any rendering: copies the scene colour (and, with `withDepth`
    /// and no MSAA, the depth) into their copies, leaving the copies shader-
    /// readable and the sources in their attachment layouts.
    void copyScene(VkCommandBuffer cmd, bool withDepth);
    /// Begins the scene rendering: cleared (`first`) or loaded; `resolve`
    /// resolves the MSAA colour into the scene colour at its end and
    /// `resolveDepth` sample zero of the depth into the depth copy.
    void beginSceneRendering(FrameContext& fc, bool first, bool resolve, bool resolveDepth);
    /// The light set of the translated recorder for submesh `subMesh` of
    /// mesh `mesh`, computed once per mesh, point list and frame.
    uint64_t translatedLightSet(FrameContext const& fc, uint32_t mesh, uint32_t subMesh);

    // =====================================================================
    // Effect passes: translated-shader shadow map, water, splash,
    // particles, lines, ocean and indirect-lighting compute
    // (VkRendererFxPasses.cpp, VkRendererCompute.cpp)
    // =====================================================================
    /// The translated shaders' shadow map.
    void recordOriginalShadows(FrameContext& fc);
    void recordOceanCompute(FrameContext& fc);
    void recordIndirectLighting(FrameContext& fc);
    /// Water and splash passes (water mode 1).
    void recordWaterPasses(FrameContext& fc);
    /// Particles and debug lines; then ends the scene rendering (always,
    /// so drawFrame calls it whenever the scene rendering is open).
    void recordFxPasses(FrameContext& fc);
public:
    // --- effect pass members ---
    /// A growable per-frame vertex buffer (splash or particles): vertex
    /// usage, host-visible and coherent, persistently mapped; its memory is
    /// the whole of its own pool in perFramePools_. Null until first needed.
    struct FrameVertexBuffer {
        VkBuffer buffer = VK_NULL_HANDLE;
        void* mapped = nullptr;     ///< mapping of the buffer's first byte
        VkDeviceSize capacity = 0;  ///< bytes of `buffer`
    };
private:
    std::array<FrameVertexBuffer, kFramesInFlight> splashBuffers_{};    ///< per frame slot
    std::array<FrameVertexBuffer, kFramesInFlight> particleBuffers_{};  ///< per frame slot
    /// Makes the buffer (buffer, mapped, capacity) of pool perFramePools_[pool]
    /// hold at least `need` bytes: when it is too small it is destroyed, the
    /// pool released whole and a new buffer of grownCapacity(need) made. The
    /// frame slot's fence must have been waited. Returns the mapping.
    void* growFrameBuffer(uint32_t pool, VkDeviceSize need, VkBuffer& buffer, void*& mapped,
                          VkDeviceSize& capacity);
    /// Shutdown (after the device wait, before perFramePools_ are released):
    /// destroys the splash and particle buffers. The line buffers go with
    /// destroyFrames.
    void destroyFxBuffers();
    void recordWaterMeshes(FrameContext& fc);
    void recordSplash(FrameContext& fc);
    void recordParticles(FrameContext& fc);
    void recordDebugLines(FrameContext& fc);
    /// The set of textureById_ for `textureId`, whiteSet when there is none.
    VkDescriptorSet textureSet(uint32_t textureId) const;
    /// The FFT ocean's state between frames (ocean::State of frameParams):
    /// time of the previous frame in seconds (negative = none yet) and its
    /// grid (64 or 128; anything else = none yet).
    double oceanLastTime_ = -1.0;
    int32_t oceanGrid_ = 0;
    /// Indirect-lighting history: the view-projection of the last run
    /// (column-major, double precision, clip depth 0..1) and the camera
    /// position it belongs to (world units). Valid only while
    /// indirectHistoryFrame_ says the pass ran in the previous frame.
    std::array<double, 16> indirectViewProj_{};
    std::array<double, 3> indirectEye_{};

    // =====================================================================
    // Mip chains, post pass, overlay, FSR masks (VkRendererPost.cpp)
    // =====================================================================
    /// The FSR mask pass: motion vectors and reactive mask at render size.
    void recordFsrMasks(FrameContext& fc);
    /// Its mesh draws: object motion of meshes moved this frame (with
    /// previous vertices) and, with `reactive`, the reactive surfaces.
    void recordMaskMeshes(FrameContext& fc, bool reactive);
    /// Mip chains, the post pass into the swapchain image and (without
    /// FSR) the overlay.
    void recordPostPass(FrameContext& fc);
    /// Debug text and 2D overlay drawn into `target` (swapchain-sized).
    void recordOverlay(FrameContext& fc, VkImageView target);
    // --- post members ---
    /// Draws the frame's overlay vertices inside the rendering in progress
    /// (swapchain-sized viewport, Y flipped).
    void drawOverlay(FrameContext& fc);
    /// Overlay vertices copied into each frame slot's overlay buffer this
    /// frame (at most kOverlayBufferBytes / 20).
    std::array<uint32_t, kFramesInFlight> overlayCount_{};

    // =====================================================================
    // Translated game shaders (VkRendererOriginals.cpp)
    // =====================================================================
    void uploadOriginals(scene::SceneData const& scene, std::vector<std::string>& warnings);
    VkPipeline pipelineFor(int program, unsigned variant, unsigned blend);
    void warmOriginalPipelines(bool rtActive, bool sunShadows, bool rtReflections);
    /// Destroys every translated-shader pipeline of both program tables
    /// (after a device wait) and forgets the warmed variant set.
    void destroyTranslatedPipelines();
public:
    // --- translated-shader members ---
    /// One translated program of the scene: its SPIR-V in four forms and the
    /// pipelines made from it. Touched by one thread at a time (compile and
    /// warm-up workers take whole entries).
    struct TranslatedProgram {
        std::vector<uint32_t> vertexSpirv;              ///< empty when the vertex program failed
        std::string pixelGlsl;                          ///< recognises the program at the next upload
        /// With pixelGlsl, recognises the program: two programs of one key
        /// differ in their vertex text when one reads indexed vertex colours.
        std::string vertexGlsl;
        std::array<std::vector<uint32_t>, 3> pixelSpirv; ///< plain, sun term, sun term + ray queries
        uint8_t attributeMask = 0;                      ///< bit n: reads vertex input location n
        /// [variant][blend]; variant 3 (depth prepass) uses only [3][0].
        std::array<std::array<VkPipeline, 4>, 4> pipelines{};
        std::array<uint64_t, 2> key{};                  ///< vertex and pixel shader pair
    };
private:
    /// How one submesh is drawn with translated shaders.
    struct TranslatedBinding {
        int32_t program = -1;                  ///< index into translatedPrograms_; -1 = generic shaders
        VkDescriptorSet set = VK_NULL_HANDLE;  ///< the material set; null when program is -1
        uint32_t samplerMask = 0;              ///< bit s: scene-colour copy, bit 16+s: depth copy
        uint32_t waterStageMask = 0;           ///< bit s: stage s samples the reflection
    };
    /// A material set with the image descriptors it was written with.
    struct MaterialSet {
        VkDescriptorSet set = VK_NULL_HANDLE;
        std::array<VkDescriptorImageInfo, 16> images{};
    };
    std::vector<TranslatedProgram> translatedPrograms_;   ///< current scene, program-set order
    std::vector<TranslatedProgram> retiredPrograms_;      ///< previous scene's, until the next upload
    int32_t warmedFlags_ = -1;                            ///< flags of the last warm-up; -1 forces one
    /// Per mesh of meshes_, per submesh in order.
    std::vector<std::vector<TranslatedBinding>> translatedBindings_;
    GpuBuffer materialBuffer_;                            ///< mapped material blocks of the scene
    VkDescriptorPool origScenePool_ = VK_NULL_HANDLE;     ///< the scene's material sets
    std::vector<MaterialSet> materialSets_;
    std::vector<StageSet> screenStageSets_;               ///< sets with a non-zero samplerMask
    std::vector<StageSet> waterStageSets_;                ///< sets with a non-zero waterStageMask
    scene::Environment environment_;                      ///< read by the translated frame constants
    /// Points the stage bindings of screenStageSets_ (scene-colour and depth
    /// copies) and waterStageSets_ (reflection) at the current frame images;
    /// run by uploadOriginals and after every rebuild of those targets.
    void writeOriginalFrameImages();
    /// Before a new upload: forgets bindings and material sets that no
    /// retireScene cleared, burying their buffer and pool (normally none).
    void dropUnretiredBindings();
};

}  // namespace qz::render::vk
