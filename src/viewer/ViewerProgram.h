#pragma once

// The state of one qz-viewer run, shared by its start-up (ViewerApp.cpp)
// and its frame loop (ViewerLoop.cpp). Used by runViewer only.

#include "render/DisplayStart.h"
#include "render/RendererChoice.h"
#include "sdl/SdlGamepad.h"
#include "sdl/SdlSession.h"
#include "sdl/SdlWindow.h"
#include "viewer/AnimPreview.h"
#include "viewer/FlyCamera.h"
#include "viewer/ViewerFrame.h"
#include "viewer/ViewerOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::viewer {

/// Frames drawn before the timed part of the run starts (shader and
/// pipeline warm-up).
inline constexpr int32_t kWarmUpFrames = 11;

/// A running animation preview.
struct Preview {
    anim::Clip clip;
    std::string label;
    double time = 0.0;                  ///< seconds, never wrapped
    std::vector<scene::Vertex> buffer;  ///< posed vertices, reused
};

/// One run of the viewer. Members are declared so that on every exit the
/// gamepad goes first, then the renderer, the window and the session.
class ViewerProgram {
public:
    ViewerProgram(ViewerOptions options, std::optional<Preview> preview, const render::RendererFactory& factory);

    /// Start-up, loop and end; the exit status.
    int run();

private:
    // Start-up (ViewerApp.cpp).
    std::optional<int> openDisplay();
    void loadScene();
    void showCollision();
    void startPreview();
    void placeCamera();

    // The frame loop (ViewerLoop.cpp).
    /// Runs frames until running is cleared, then the end of the run; the
    /// exit status (1 when a failed screenshot ended the run at once).
    int loop();
    void handleEvents(bool& running);
    void handleKey(int32_t scancode, bool& running);
    void moveCamera(double dt);
    void reportRate(uint64_t now);
    std::vector<std::string> overlay(int32_t width, int32_t height) const;
    bool writeScreenshot(render::Viewport viewport);
    int finish(int32_t frames, uint64_t now);

    ViewerOptions options_;
    render::RendererFactory factory_;
    std::unique_ptr<app::sdl::SdlSession> session_;
    /// The window and the renderer; its vsync is what the V key toggles.
    render::RenderWindow display_;
    std::unique_ptr<app::sdl::SdlGamepad> gamepad_;

    scene::SceneData scene_;
    std::string description_;
    std::vector<std::string> warnings_;
    std::vector<render::LineSegment> debugLines_;
    std::string collisionSummary_;
    std::optional<Preview> preview_;

    FlyCamera fly_;
    ViewerToggles toggles_;
    bool overlayShown_ = true;
    bool mouseLook_ = false;
    uint64_t previousNow_ = 0;   ///< the previous frame's clock, ns
    uint64_t timedStart_ = 0;    ///< clock after the warm-up frames, ns
    uint64_t reportStart_ = 0;   ///< start of the rate report's period, ns
    int32_t reportFrames_ = 0;   ///< frames in the current report period
    double fps_ = 0.0;           ///< last reported rate
    double frameMs_ = 0.0;       ///< last reported frame time
};

} // namespace qz::viewer
