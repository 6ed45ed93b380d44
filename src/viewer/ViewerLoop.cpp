// The viewer's frame loop: events, the fly camera's fixed ticks, the
// animation preview, the overlay, drawing, the screenshot and the exit
// statistics.
#include "render/PpmFile.h"
#include "sdl/SdlEvent.h"
#include "viewer/ViewerOverlay.h"
#include "viewer/ViewerProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qz::viewer {
namespace {

namespace sdl = app::sdl;
namespace axis = app::sdl::gamepad_axis;

/// More than this many nanoseconds close a rate report period.
constexpr uint64_t kReportNs = 499'999'999;

float key(std::span<const uint8_t> keys, int32_t scancode) {
    return size_t(scancode) < keys.size() && keys[size_t(scancode)] != 0 ? 1.0f : 0.0f;
}

} // namespace

void ViewerProgram::handleKey(int32_t scancode, bool& running) {
    switch (scancode) {
    case sdl::scancode::kEscape: running = false; break;
    case sdl::scancode::kV: display_.vsync = display_.renderer->setVsync(!display_.vsync) && !display_.vsync; break;
    case sdl::scancode::kL: toggles_.lighting = !toggles_.lighting; break;
    case sdl::scancode::kC: toggles_.cullBackFaces = !toggles_.cullBackFaces; break;
    case sdl::scancode::kF1: overlayShown_ = !overlayShown_; break;
    default: break;
    }
}

void ViewerProgram::handleEvents(bool& running) {
    sdl::Event e;
    while (sdl::pollEvent(e)) {
        switch (e.kind) {
        case sdl::Event::Kind::Quit: running = false; break;
        case sdl::Event::Kind::PixelSizeChanged: display_.renderer->invalidateSwapchain(); break;
        case sdl::Event::Kind::KeyDown:
            if (!e.repeat) handleKey(e.scancode, running);
            break;
        case sdl::Event::Kind::MouseButton:
            if (e.button == sdl::kMouseRight) {
                mouseLook_ = e.down;
                display_.window->setRelativeMouse(e.down);
            }
            break;
        case sdl::Event::Kind::MouseMotion:
            if (mouseLook_) mouseLook(fly_.camera, e.dx, e.dy);
            break;
        case sdl::Event::Kind::MouseWheel: fly_.speed = wheelSpeed(fly_.speed, e.wheel); break;
        case sdl::Event::Kind::GamepadAdded:
            if (!gamepad_) gamepad_ = sdl::SdlGamepad::open(e.device);
            break;
        case sdl::Event::Kind::GamepadRemoved:
            if (gamepad_ && gamepad_->instanceId() == e.device) gamepad_.reset();
            break;
        case sdl::Event::Kind::GamepadButton:
        case sdl::Event::Kind::Other: break;
        }
    }
}

void ViewerProgram::moveCamera(double dt) {
    render::Camera& cam = fly_.camera;
    if (gamepad_) {
        cam.yaw -= stickValue(gamepad_->axis(axis::kRightX)) * kStickLookRate * float(dt);
        cam.pitch -= stickValue(gamepad_->axis(axis::kRightY)) * kStickLookRate * float(dt);
    }
    cam.pitch = clampPitch(cam.pitch);

    const std::span<const uint8_t> keys = sdl::keyboardState();
    namespace sc = sdl::scancode;
    float forward = key(keys, sc::kW) - key(keys, sc::kS);
    float right = key(keys, sc::kD) - key(keys, sc::kA);
    float up = key(keys, sc::kE) - key(keys, sc::kQ);
    if (gamepad_) {
        forward -= stickValue(gamepad_->axis(axis::kLeftY));
        right += stickValue(gamepad_->axis(axis::kLeftX));
        up += stickValue(gamepad_->axis(axis::kRightTrigger)) - stickValue(gamepad_->axis(axis::kLeftTrigger));
    }
    const bool fast = key(keys, sc::kLeftShift) != 0.0f || key(keys, sc::kRightShift) != 0.0f;
    const glm::vec3 velocity = flyVelocity(fly_, forward, right, up, fast);

    const unsigned ticks = runTicks(fly_, dt, velocity);
    if (preview_ && ticks > 0) {
        for (unsigned t = 0; t < ticks; ++t) preview_->time += kTickSeconds;
        poseAnimatedMeshes(preview_->clip, scene_, *display_.renderer, preview_->buffer, preview_->time);
    }
    interpolate(fly_);
}

void ViewerProgram::reportRate(uint64_t now) {
    ++reportFrames_;
    const uint64_t elapsed = now - reportStart_;
    if (elapsed <= kReportNs) return;
    const double seconds = double(elapsed) * 1e-9;
    fps_ = reportFrames_ / seconds;
    frameMs_ = seconds * 1000.0 / reportFrames_;
    reportFrames_ = 0;
    reportStart_ = now;
}

std::vector<std::string> ViewerProgram::overlay(int32_t width, int32_t height) const {
    OverlayStatus s;
    s.description = description_;
    s.placeholder = scene_.flag;
    s.fps = fps_;
    s.frameMs = frameMs_;
    s.vsync = display_.vsync;
    s.lighting = toggles_.lighting;
    s.cullBackFaces = toggles_.cullBackFaces;
    s.renderer = options_.renderer;
    s.preset = options_.graphics.preset;
    s.graphics = options_.resolved;
    s.describe = display_.renderer->describe();
    s.rtStatus = render::formatRtStatus(display_.renderer->rayTracingStatus(), uint8_t(options_.resolved.rtMode),
                                        options_.resolved.rtQuality);
    s.fsrStatus = display_.renderer->fsrStatus();
    s.width = width;
    s.height = height;
    s.fovDeg = fly_.camera.fovDeg;
    s.position = fly_.camera.position;
    s.yaw = fly_.camera.yaw;
    s.pitch = fly_.camera.pitch;
    s.speed = fly_.speed;
    s.ticks = fly_.ticks;
    s.gamepad = gamepad_ != nullptr;
    s.meshes = scene_.meshes.size();
    s.textures = scene_.textures.size();
    if (preview_) s.animLine = animOverlayLine(preview_->clip, preview_->label, preview_->time);
    s.collisionSummary = collisionSummary_;
    s.warnings = warnings_;
    return overlayLines(s);
}

bool ViewerProgram::writeScreenshot(render::Viewport viewport) {
    const std::string path = options_.screenshot.string();
    if (!render::writePpm(options_.screenshot, display_.renderer->screenshot(viewport))) {
        std::fprintf(stderr, "qz-viewer: cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(stderr, "qz-viewer: wrote %s (%dx%d)\n", path.c_str(), viewport.width, viewport.height);
    return true;
}

int ViewerProgram::loop() {
    const uint64_t start = sdl::ticksNs();
    previousNow_ = reportStart_ = timedStart_ = start;
    int32_t frame = 0;
    bool running = true;
    while (running) {
        handleEvents(running);
        const uint64_t now = sdl::ticksNs();
        const double dt = double(now - previousNow_) * 1e-9;
        previousNow_ = now;
        moveCamera(dt);
        reportRate(now);

        render::Viewport viewport;
        display_.window->pixelSize(viewport.width, viewport.height);
        const std::vector<std::string> lines =
            overlayShown_ ? overlay(viewport.width, viewport.height) : std::vector<std::string>{};
        render::FrameOptions frameOptions = viewerFrameOptions(options_.resolved, toggles_, options_.waterDebug, frame);
        frameOptions.overlayLines = lines;
        frameOptions.lineSegments = debugLines_;
        display_.renderer->drawFrame(fly_.camera, viewport, frameOptions);
        if (frame == kWarmUpFrames - 1) timedStart_ = sdl::ticksNs();

        if (options_.frames != 0 && frame + 1 >= options_.frames) {
            if (!options_.screenshot.empty() && !writeScreenshot(viewport)) return 1;
            running = false;
        }
        display_.renderer->present();
        if (running) ++frame;
    }
    return finish(frame + 1, sdl::ticksNs());
}

int ViewerProgram::finish(int32_t frames, uint64_t now) {
    std::fprintf(stderr, "qz-viewer: %d frames, %llu ticks, %llu clock drops\n", frames,
                 static_cast<unsigned long long>(fly_.ticks), static_cast<unsigned long long>(fly_.clockDrops));
    if (frames > kWarmUpFrames)
        std::fprintf(stderr, "qz-viewer: frame time %.3f ms avg over %d frames (after %d warm-up)\n",
                     double(now - timedStart_) * 1e-6 / (frames - kWarmUpFrames), frames - kWarmUpFrames,
                     kWarmUpFrames);
    display_.renderer->shutdown();
    gamepad_.reset();
    display_.renderer.reset();
    display_.window.reset();
    session_.reset();
    return 0;
}

} // namespace qz::viewer
