#pragma once

// The OpenGL 4.6 back end. Internal to the back end: the rest of the
// program reaches it through makeGlRenderer (GlRendererFactory.h) and the
// Renderer interface. Every GL call goes through libepoxy and uses direct
// state access; everything runs on the thread that called init.

#include "render/RenderCommon.h"
#include "render/Renderer.h"
#include "render/camera/Camera.h"
#include "render/gl/GlResources.h"
#include "render/shadow/ShadowSplits.h"
#include "render/shadow/SunShadow.h"
#include "render/translated/IrradianceTable.h"
#include "render/translated/ShaderTranslate.h"
#include "scene/model/Environment.h"
#include "scene/model/SceneData.h"
#include "scene/model/Texture.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

typedef void* SDL_GLContext;

namespace qz::render {

/// The mirrored camera of a frame's planar reflection.
struct MirrorRecord {
    bool valid = false;
    MirrorCamera mirror{}; ///< the mirrored camera and its reflection texture matrix
    float planeZ = 0.0f;   ///< world height of the mirror plane
};

class GlRenderer final : public Renderer {
public:
    using SceneTargets = GlSceneTargets;

    /// Reads QZ_VK_PRESENT_STATS (present at all = present statistics on).
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // --- Renderer interface -------------------------------------------------
    uint64_t windowFlags() const override;
    bool prepare(std::string& error) override;
    bool init(SDL_Window* window, std::string& error) override;
    std::vector<std::string> uploadScene(const scene::SceneData& scene) override;
    void retainSource(uint64_t key, std::shared_ptr<const void> owner) override;
    void releaseSource(uint64_t key) override;
    size_t residentCount() const override;
    bool updateVertices(size_t meshIndex, const scene::Vertex* vertices, size_t count) override;
    void invalidateSwapchain() override;
    void drawFrame(const Camera& camera, Viewport viewport, const FrameOptions& options) override;
    Image screenshot(Viewport viewport) override;
    void present() override;
    bool setVsync(bool on) override;
    const std::string& describe() const override;
    void shutdown() override;

    // --- Read-only views for tests and statistics ---------------------------
    const GlResources* resources() const { return gl_ ? &*gl_ : nullptr; }
    bool hasS3tc() const { return hasS3tc_; }
    bool hasDebugOutput() const { return hasDebugOutput_; }
    float maxAnisotropy() const { return maxAnisotropy_; }
    const std::vector<DrawItem>& drawList() const { return drawList_; }
    const std::vector<int64_t>& presentTimes() const { return presentTimes_; }
    const std::map<uint64_t, RetainedPart>& retainedParts() const { return retainedParts_; }
    uint64_t uploadGeneration() const { return uploadGeneration_; }
    bool feedbackValid() const { return feedbackValid_; }
    bool reflectionValid() const { return reflectionValid_; }

    // --- Lifecycle (GlRenderer.cpp) -----------------------------------------
    /// Disengages gl_, deleting every GL name and cache it holds.
    void releaseGpuResources();
    /// The GL debug callback: drops notifications, prints the rest.
    static void GLAPIENTRY debugMessage(GLenum source, GLenum type, GLuint id, GLenum severity,
                                        GLsizei length, const GLchar* message, const void* user);
    /// "qz: presents %zu in %.2f s = %.1f/s (gl)" for three or more stamps.
    void printPresentStatistics() const;
    /// The statistics line (with its newline) for present time stamps in
    /// nanoseconds; empty for fewer than three stamps.
    static std::string presentStatisticsLine(std::span<const int64_t> stamps);

    // --- Scene upload (GlUpload.cpp) ----------------------------------------
    uint32_t uploadTexture(const scene::Texture& texture, std::vector<std::string>& warnings);
    bool uploadMesh(const scene::Mesh& mesh, GlMesh& out, std::vector<std::string>& warnings);
    void uploadPending(uint64_t budget, std::vector<std::string>& warnings);

    // --- Translated programs (GlOriginals.cpp) ------------------------------
    void uploadOriginals(const scene::SceneData& scene, std::vector<std::string>& warnings);
    void bindOriginals(GlMesh& record, const scene::Mesh& mesh);
    void finishOriginals();
    /// The smallest multiple of `alignment` (a uniform-buffer offset
    /// alignment; below 1 counts as 1) that is at least `size` bytes: the
    /// spacing of material blocks (size 1296) and object slots (size 256).
    static uint64_t alignedBlockSize(uint64_t size, int64_t alignment);

    // --- Frame (GlFrame.cpp) ------------------------------------------------
    void dispatchOcean(const FrameOptions& options);

    // --- Scene pass (GlScenePass.cpp) ---------------------------------------
    void drawSceneList(const FrameOptions& options, Viewport viewport, bool originals);
    void applyCellScissor(uint32_t mesh, Viewport viewport);
    MirrorRecord drawReflection(const Camera& camera, Viewport viewport, const FrameOptions& options);
    void drawDeferredOriginals(Viewport viewport);

    // --- Scene targets (GlSceneTargets.cpp) ---------------------------------
    void ensureSceneTargets(Viewport viewport, const FrameOptions& options);
    /// One side of the half-size targets: size / 2, or 1 when size is below 4.
    static int32_t halfTargetSize(int32_t size);
    /// Levels of the half-size mip chains: min(6, floor(log2(max(w, h))) + 1).
    static int32_t halfChainLevels(int32_t halfWidth, int32_t halfHeight);

    // --- Shadows (GlShadow.cpp) ---------------------------------------------
    void drawSunShadowMap(const SunShadow& shadow);
    void drawOriginalShadowAtlas(const original::ShadowSplits& splits);
    /// The alpha reference (0..1) a submesh casts shadows with, negative when
    /// it casts none (blend mode 2 or 3, or castsShadow clear); blend mode 1
    /// is tested at 128 / 255 or more.
    static float shadowAlphaReference(const scene::SubMesh& submesh);
    /// A tile matrix of the translated shaders (depth 0..1, y down) in the
    /// OpenGL clip convention (depth -1..1, y up).
    static glm::mat4 atlasClipMatrix(const glm::mat4& drawMatrix);

    // --- Water, splashes, particles (GlWater.cpp, GlParticles.cpp) ----------
    void drawWater(const Camera& camera, Viewport viewport, const FrameOptions& options);
    void drawParticles(const Camera& camera, Viewport viewport, const glm::mat4& viewProj,
                       const FrameOptions& options);

    // --- Post pass (GlPost.cpp) ---------------------------------------------
    void drawPost(Viewport viewport, const FrameOptions& options);

    // --- Overlay and lines (GlOverlay.cpp) ----------------------------------
    void drawLines(const glm::mat4& viewProj, std::span<const LineSegment> segments);
    void drawOverlay(Viewport viewport, const FrameOptions& options);

    // --- Translated-shader constants (GlConstants.cpp) ----------------------
    void prepareOriginalConstants(const Camera& camera, Viewport viewport,
                                  const FrameOptions& options, const MirrorRecord* mirror);
    /// Row 96 of the light-ramp texture for a frame: texel x = (r[x], x, 0,
    /// 255) with the ramp r of `shade`, (x, x, 0, 255) without one.
    static std::array<uint8_t, 1024> rampRowFor(const ShadeParams* shade);
    /// Bytes of one per-draw slot: 256 rounded up to `alignment`.
    static uint64_t objectSlotStride(int32_t alignment);
    /// What the per-draw slots of one frame are made from.
    struct SlotInputs {
        std::span<const GlMesh> meshes;
        const scene::Environment* environment = nullptr; ///< null = no lights
        glm::mat4 viewProj{1.0f};                 ///< depth 0..1
        glm::vec3 eye{0.0f};                      ///< camera position
        std::span<const float> fades;             ///< per mesh; empty = all 1
        std::span<const int32_t> irradiance;      ///< entry number per mesh; empty = none
        std::span<const WaterVolume> waterVolumes;
        const MirrorRecord* mirror = nullptr;     ///< the frame's reflection, or null
        uint64_t slotCount = 0;
        uint64_t stride = 256;
    };
    /// Resizes `staging` to slotCount x stride, zeroes it and writes the
    /// mesh slots, their mirrored slots and their box-group slots.
    static void stageObjectSlots(const SlotInputs& in, std::vector<uint8_t>& staging);

private:
    // Members in the order of the renderer's state; each file's additions go
    // at the end of its own block.
    bool presentStats_ = false;
    std::vector<int64_t> presentTimes_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::optional<GlResources> gl_;
    original::ProgramSet originals_;
    scene::Environment environment_;
    std::vector<uint32_t> cookieIds_;
    std::array<uint8_t, 1024> rampRow_{};
    IrradianceTable irradiance_;
    original::ShadowSplits shadowSplits_{};
    Camera shadowCamera_{};
    std::unordered_set<uint32_t> cubeTextureIds_;
    std::map<uint64_t, RetainedPart> retainedParts_;
    uint64_t uploadGeneration_ = 0;
    std::vector<uint8_t> materialStaging_;
    std::vector<uint8_t> objectStaging_;
    uint64_t objectSlotCount_ = 0;

    // Frame state.
    std::vector<DrawItem> drawList_;
    std::vector<float> fades_;
    std::vector<uint8_t> inWater_;
    std::span<const CellRect> cellRects_;
    std::vector<int32_t> meshCells_;
    glm::vec3 cameraPosition_{0.0f};
    int32_t scissorCell_ = -1;
    std::vector<DrawItem> deferredOriginals_;
    bool reflectionValid_ = false;
    bool feedbackValid_ = false;

    bool hasS3tc_ = false;
    bool hasDebugOutput_ = false;
    float maxAnisotropy_ = 1.0f;
    /// The describe line and what it was made from: the context (its
    /// driver's strings) and the features above.
    struct Described {
        SDL_GLContext context = nullptr;
        bool s3tc = false, debugOutput = false;
        float anisotropy = 0.0f;
        bool operator==(const Described&) const = default;
    };
    mutable std::optional<Described> described_;
    mutable std::string describeText_;
};

} // namespace qz::render
