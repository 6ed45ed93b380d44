#pragma once

#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace qz::scene {
struct SceneData;
struct Vertex;
} // namespace qz::scene

namespace qz::render {

/// Window flags a back end asks for (the values of SDL's window flags).
inline constexpr uint64_t kWindowOpenGl = 0x2;        ///< SDL_WINDOW_OPENGL
inline constexpr uint64_t kWindowVulkan = 0x10000000; ///< SDL_WINDOW_VULKAN

/// The one interface through which the game and the viewer draw. Called from
/// the main thread only, in this order: the renderer choice calls prepare;
/// the caller creates the window with windowFlags and calls init; then
/// uploads and frames (updateAntiLag, updateVertices, drawFrame, screenshot,
/// present); at exit shutdown while the window exists, then destruction.
/// A back end keeps no process-wide state, so two initialised renderers may
/// exist at once during a renderer swap.
class Renderer {
public:
    /// Frees memory; GPU objects are gone after shutdown.
    virtual ~Renderer() = default;

    /// The SDL window flags the back end needs (kWindowOpenGl, kWindowVulkan).
    virtual uint64_t windowFlags() const = 0;
    /// Work before any window exists. False with a reason in `error` when the
    /// back end cannot run here; the renderer is then destroyed unused.
    virtual bool prepare(std::string& error) = 0;
    /// Creates the context or device for `window`, every program and the
    /// static textures. False with the reason in `error`.
    virtual bool init(SDL_Window* window, std::string& error) = 0;
    /// Replaces the whole GPU scene; returns a warning line for everything
    /// it skipped or changed. Never fails as a whole.
    virtual std::vector<std::string> uploadScene(const scene::SceneData& scene) = 0;
    /// Keeps `owner` (a streamed scene part) alive under `key` for a
    /// progressive upload over the following frames; replaces an owner with
    /// the same key. No GPU work in the call.
    virtual void retainSource(uint64_t key, std::shared_ptr<const void> owner) = 0;
    /// Drops the owner under `key` and frees the GPU objects tied to it.
    virtual void releaseSource(uint64_t key) = 0;
    /// How many source-tied resources are resident (statistics only).
    virtual size_t residentCount() const = 0;
    /// Replaces the vertices of the `meshIndex`-th mesh of the uploaded
    /// scene and its bounding sphere; false, changing nothing, when no such
    /// mesh exists or its vertex count differs from `count`.
    virtual bool updateVertices(size_t meshIndex, const scene::Vertex* vertices, size_t count) = 0;
    /// The window's pixel size changed; size-dependent targets follow at the
    /// next drawFrame.
    virtual void invalidateSwapchain() = 0;
    /// Renders one frame into the back buffer; returns at once for a
    /// viewport with a dimension of 0 or less. Reports no error.
    virtual void drawFrame(const Camera& camera, Viewport viewport, const FrameOptions& options) = 0;
    /// Reads the last drawn frame back at the viewport's size.
    virtual Image screenshot(Viewport viewport) = 0;
    /// Shows the drawn frame.
    virtual void present() = 0;
    /// Switches vertical sync; false when the request cannot be met.
    virtual bool setVsync(bool on) = 0;
    /// One line naming the back end and its device features. Valid until
    /// the next call or until the renderer changes (the status text asks
    /// for it every drawn frame).
    virtual const std::string& describe() const = 0;
    /// Ray-tracing statistics; all zero with an empty reason by default.
    /// Valid until the next call or until the renderer changes.
    virtual const RtStatus& rayTracingStatus() const;
    /// FSR status line; "FSR: Vulkan only" by default. Valid until the next
    /// call or until the renderer changes (asked every drawn frame, so it
    /// is kept rather than made anew each time).
    virtual const std::string& fsrStatus() const;
    /// Whether FSR can run; false by default.
    virtual bool fsrAvailable() const;
    /// Frames made by frame generation since start; 0 by default.
    virtual uint64_t generatedFrames() const;
    /// Whether AMD Anti-Lag can run; false by default.
    virtual bool antiLagAvailable() const;
    /// Marks the start of a frame for Anti-Lag; does nothing by default.
    virtual void updateAntiLag();
    /// Waits for the GPU and destroys every GPU object and the context or
    /// device while the window still exists.
    virtual void shutdown() = 0;

protected:
    Renderer() = default;
    Renderer(const Renderer&) = default;
    Renderer& operator=(const Renderer&) = default;
};

} // namespace qz::render
