#pragma once

// One frame after the ticks: the render scene refresh, the gamepad rumble,
// the "--draw-last" skip, posing, the camera, the debug lines, the frame
// options and lights, the portal visibility, drawFrame, the frame limit and
// present. The game loop owns every record passed in; nothing here keeps a
// pointer past the call.

#include "app/frame/FrameCamera.h"
#include "app/frame/FrameHelpers.h"
#include "app/frame/SceneRefresh.h"
#include "app/frame/SubjectShot.h"
#include "base/Given.h"
#include "game/feedback/RumbleDelivery.h"
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qz::vrx {
class BigfileSet;
}
namespace qz::game {
class World;
class DummyTarget;
}
namespace qz::render {
class Renderer;
}

namespace qz::app {

struct Options;
struct GearMeshes;

/// What the rumble remembers of its last send.
/// Whether a frame is drawn: always without "--draw-last"; with it only
/// when no self-test runs and the frame limit is 0 or reached.
bool frameDrawn(bool drawLast, bool selfTestRunning, int32_t frames, int32_t frameIndex);

/// What the frame keeps across frames.
struct FrameState {
    int32_t frameIndex = 1;   ///< the frame being built, from 1
    uint64_t ticksRun = 0;    ///< ticks run by the loop
    game::RumbleDelivery rumble; ///< what was last sent to the gamepads' motors
    WaterColourMemory waterColour;
    float shelter = 0.0f;     ///< smoothed share of sky blocked above the camera
    std::array<std::vector<render::LineSegment>, 2> debugLines; ///< by frame parity
    std::vector<RecentShot> recentShots;
    std::vector<render::LineSegment> collisionLines; ///< the collision view's, rebuilt after a rebuild
    std::optional<glm::vec3> explosion;              ///< last grenade explosion of the ticks
    uint64_t explosionTick = 0;
    // Per-frame lists the frame options point into; kept to reuse memory.
    std::vector<scene::Light> lights;
    std::vector<render::WaterVolume> waterVolumes;
    std::vector<render::SplashDroplet> splashDroplets;
    std::vector<render::MeshFade> meshFades;
    std::vector<render::CellRect> cellRects;
};

/// How a frame ended.
enum class FrameOutcome {
    Skipped,     ///< "--draw-last": neither drawn nor presented
    SelfTestEnd, ///< the self-test's steps are done; the report path ends the run
    Presented,   ///< drawn and presented
    Ended,       ///< the frame limit was reached: the end of the run ran
    EndFailed,   ///< the end of the run failed (the screenshot); not presented
};

/// The moment of the frame the status text and the 2D overlay are built
/// at: after the posing and the camera, before the frame options.
struct OverlayMoment {
    double alpha = 0.0;         ///< between the previous and the current tick
    ViewValues view{};          ///< the interpolated eye and target
    render::Viewport viewport{}; ///< the window's pixel size
};

/// What the overlay hook hands the frame options; every span points into
/// memory the caller keeps until drawFrame returns.
struct FrameOverlay {
    std::span<const std::string> lines{};
    std::span<const render::OverlayVertex> vertices{};
    std::array<render::UiImage, 3> images{};
};

/// The per-frame inputs and the hooks into the loop's other parts. The
/// game loop builds it in one place each frame; every Given member must be
/// named there (nullptr, or an empty list of its type, where none is
/// meant), so that no step's input is left at a default by omission.
struct FrameInputs {
    game::World& world;
    render::Renderer& renderer;
    RenderSceneState& scene;
    const Options& options;
    FrameState& state;
    EffectsView& effects;
    const vrx::BigfileSet& archives;
    /// The player's gear lights: loaded ones in, the frame's placed copy
    /// out (the flashlight's spot 0 and omni 1, the grenade flash 2).
    /// nullptr: the frame has no base lights, only the effects' four slots.
    Given<GearMeshes*> gear;
    Given<double> accumulator;   ///< simulated seconds left after the ticks
    Given<int> ticksThisFrame;
    Given<uint64_t> nowNs;       ///< the loop clock at this frame's timing step
    Given<float> frameSeconds;   ///< this frame's time
    Given<bool> inFrontEnd;
    Given<bool> menuBlocksRumble; ///< a menu screen other than 0 is on top
    Given<bool> selfTestRunning;
    Given<bool> selfTestDone;     ///< its next step index reached its step count
    /// A self-test step ended in this frame's ticks and "--self-test-shots"
    /// wants its frame: the frame is drawn (also the last one of the run)
    /// and handed to stepShot before it is presented.
    Given<bool> stepShotDue;
    /// With stepShotDue: what the step whose frame this is names. The frame
    /// is then drawn from subjectView, once without the subject's meshes
    /// (read back and presented) and once with them (the frame taken), and the share of
    /// pixels they change goes to subjectCovered before stepShot.
    Given<std::optional<StepSubject>> shotSubject;
    Given<bool> audioRunning;
    Given<bool> rendererReplaced; ///< the hot swap replaced it this frame
    Given<std::span<const game::DummyTarget* const>> targets; ///< "--target" ones, creation order
    /// With the weather setting on auto: the current unit's precipitation
    /// (kind 1 rain, 2 snow; amount) at the camera. Empty: none.
    Given<std::function<std::optional<std::pair<int, float>>(glm::vec3 camera)>> unitWeather;
    /// The script runtime's trigger outlines ("--show-triggers").
    Given<std::span<const render::LineSegment>> triggerLines;
    /// The enemies as the debug lines draw them ("--show-enemies").
    Given<std::function<std::vector<EnemyDebugView>()>> enemyViews;
    /// Mesh fades of the effects view: (object uid, value) pairs.
    Given<std::function<std::vector<std::pair<int32_t, float>>()>> objectFades;
    /// Rebuilds state.collisionLines after a rebuild ("--show-collision").
    Given<std::function<void(std::vector<render::LineSegment>&)>> rebuildCollisionLines;
    /// Builds the status lines, the 2D overlay and the UI images of a drawn
    /// frame. nullptr: the frame has none.
    Given<std::function<FrameOverlay(const OverlayMoment&)>> overlay;
    RefreshHooks refresh;
    PoseInputs pose;              ///< alpha, eye, target, fov and aspect are filled here
    /// The window's pixel size (SDL_GetWindowSizeInPixels).
    Given<std::function<render::Viewport()>> windowPixels;
    /// Sends a rumble command to every open gamepad.
    Given<std::function<void(const game::RumbleSend&)>> rumble;
    /// Writes the audio listener (position, forward, up) under the mixer lock.
    Given<std::function<void(const std::array<float, 9>&)>> setListener;
    /// Takes the frame just drawn for the steps that ended (stepShotDue).
    Given<std::function<void(render::Viewport)>> stepShot;
    /// Receives the measure of a frame drawn for shotSubject.
    Given<std::function<void(const SubjectCover&)>> subjectCovered;
    /// With stepShotDue, while the grapple is out: where the frame drew the
    /// grapple line, the pixel of each of its points (grappleLinePoints;
    /// none behind the eye), before stepShot.
    Given<std::function<void(std::span<const std::optional<glm::vec2>>)>> grappleDrawn;
    /// The end of the run at the frame limit; false when it failed.
    Given<std::function<bool(render::Viewport)>> endRun;
    /// Receives each diagnostic line; empty: stderr.
    std::function<void(const std::string&)> log{};
};

/// Runs one frame after the ticks and advances frameIndex. The camera and
/// viewport drawn with are returned through `drawn` when given.
FrameOutcome drawFrame(FrameInputs& in, render::Camera* drawnCamera = nullptr,
                       render::Viewport* drawnViewport = nullptr);

} // namespace qz::app
