#pragma once

// The cameras of the world: the orbit camera that follows the player, the
// spline cameras the scripts start, the fade from one to the other, the
// binocular zoom, and the camera the drawing interpolates from.
//
// Reads (handed in by the tick, CameraViews.h): the player's movement state
// and the bones of the last pose, the merged collision and markup, the
// ridden bike, the weapons' aim mode and the loaded units' camera records.
// Changes: only itself. It tells the scripts that a spline path is done
// through SplineView::pathDone, whose handlers may call back into
// cameraCommand.

#include "game/camera/CameraPose.h"
#include "game/camera/OrbitCamera.h"
#include "game/camera/SplinePath.h"
#include "game/world/cameras/CameraSettings.h"
#include "game/world/cameras/CameraViews.h"
#include "game/world/cameras/SavedCameras.h"
#include "game/world/units/LoadedUnit.h"
#include "input/Actions.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qz::game {

/// The world's cameras. Made with the World and ticked once a tick with
/// the unscaled 1/60 s (slow motion does not slow the cameras). Lengths are
/// units, angles radians, times seconds, fields of view degrees.
class Cameras {
public:
    // --- What the drawing, the sound and the other parts read ---
    /// This tick's camera.
    const CameraPose& camera() const { return camera_; }
    /// The last tick's camera (drawing interpolates from it).
    const CameraPose& previousCamera() const { return previousCamera_; }
    /// The last spline camera pose the orbit camera fades from.
    const CameraPose& blendFrom() const { return blendFrom_; }
    /// Seconds of the fade from blendFrom left, 0.5 at a spline camera's end.
    float blendOut() const { return blendOut_; }
    /// The orbit camera's state.
    const OrbitCamera& orbitCamera() const { return orbit_; }
    /// The active spline camera; null when none.
    const SplineCamera* splineCamera() const { return spline_.get(); }
    /// Whether the next camera is not interpolated from the last.
    bool cameraCut() const { return cameraCut_; }
    /// Whether the binocular (direct-look) zoom is on.
    bool zoom() const { return zoom_; }
    /// The zoom's blend, 0 (widest) .. 1 (narrowest).
    float zoomBlend() const { return zoomBlend_; }
    /// The last value the scripts' camera command op 3 stored; 0 at first.
    int cameraCommandValue() const { return cameraCommandValue_; }
    /// The base values (field of view, binocular eye height).
    const CameraSettings& settings() const { return settings_; }
    float baseFov() const { return settings_.baseFov; }     ///< degrees
    float eyeHeight() const { return settings_.eyeHeight; } ///< units above the player's position

    // --- The tick's steps ---
    /// The start of a tick: the previous camera = this tick's.
    void keepPreviousCamera() { previousCamera_ = camera_; }
    /// The camera step of the tick: the swing cleared, the spline camera's
    /// step, else the orbit camera's; then a pending cut makes the previous
    /// camera equal to the new one.
    void tick(const Actions& actions, float dt, const CameraViews& views);
    /// Puts the camera at `yaw` and `pitch` behind the player: the orbit
    /// camera's recentre step cleared, one spline camera step of 0 s, else
    /// one orbit camera step of 0 s with no input, and no interpolation from
    /// the last camera.
    void placeCamera(float yaw, float pitch, const CameraViews& views);
    /// Advances the active spline camera and writes the camera from it;
    /// false (after ending it, with the blend-out armed) when none is active
    /// or it ended this tick.
    bool tickSplineCamera(float dt, const SplineView& view);
    /// One orbit camera step: the player's third-person camera from the look
    /// input, the player's state and pose, the markup paths and the merged
    /// collision. dt is 0 for the placement calls.
    void tickOrbitCamera(const Actions& actions, float dt, const OrbitView& view);
    /// Starts (or, for the active camera's unit, restarts) a spline camera on
    /// camera record `index` of the loaded unit `unit`; false, changing
    /// nothing, for an unknown unit, an index past its records or a record
    /// whose path has no keys.
    bool startSplineCamera(const std::string& unit, unsigned index, int mode, const SplineView& view);
    /// The scripts' camera command: op 0 starts a spline camera from a
    /// unit's camera record; op 2 asks whether `a` is 8 with a spline camera
    /// or 1 without; op 3 stores `a` as cameraCommandValue; any other op
    /// asks the spline camera to end unless `a` is 8. False only for a
    /// failed op 0 or op 2.
    bool cameraCommand(int op, const std::string& unit, unsigned a, unsigned b, const SplineView& view);

    // --- What the player controls and the scripts' moves change ---
    /// Turns the camera to `yaw` and `pitch` (the orbit camera follows from
    /// there next step).
    void aim(float yaw, float pitch);
    /// Tilts the camera to `pitch`, keeping its yaw.
    void tilt(float pitch) { camera_.pitch = pitch; }
    /// Asks that the next camera not be interpolated from the last (the
    /// player was moved).
    void cut() { cameraCut_ = true; }
    /// Turns the binocular zoom on at its widest, looking level along `yaw`.
    void startZoom(float yaw);
    /// Turns the binocular zoom off, tilting the camera to `pitch`.
    void stopZoom(float pitch);
    /// Moves the zoom's blend by `amount`, kept within 0..1.
    void moveZoom(float amount);
    /// The base field of view, degrees (the game's setting).
    void setBaseFov(float degrees) { settings_.baseFov = degrees; }

    // --- The saved state ("camera" of the runtime object) ---
    /// The camera pose, the orbit camera (its anchor named by `markupRef`
    /// of the anchor's merged index), the spline camera and the blend from
    /// the last one, as one JSON object.
    nlohmann::json save(const std::function<std::optional<MarkupRef>(int)>& markupRef) const;
    /// Reads a save object of `save` against the loaded units of `view`
    /// (the spline camera's records and the player's position) and
    /// `findMarkup` (a reference to its merged index, -1 none), changing
    /// nothing. Throws the JSON library's errors or CameraStateRefused.
    SavedCameras readSaved(const nlohmann::json& camera, const SplineView& view,
                           const std::function<int(const std::string&, int)>& findMarkup) const;
    /// Applies what readSaved read: the orbit camera, pose and previous
    /// pose, up and field of view, blend and spline camera. Cannot fail.
    void restore(SavedCameras saved);

    // --- Test-only setters: state the tests put the cameras in directly ---
    /// Test only: this tick's camera, to be set up.
    CameraPose& cameraForTest() { return camera_; }
    /// Test only: the previous tick's camera, to be set up.
    CameraPose& previousCameraForTest() { return previousCamera_; }
    /// Test only: the orbit camera's state, to be set up.
    OrbitCamera& orbitCameraForTest() { return orbit_; }
    /// Test only: the fade from `from` with `seconds` left.
    void setBlendForTest(const CameraPose& from, float seconds) {
        blendFrom_ = from;
        blendOut_ = seconds;
    }
    /// Test only: installs `camera` as the active spline camera (null: none).
    void setSplineCameraForTest(std::shared_ptr<SplineCamera> camera) { spline_ = std::move(camera); }
    /// Test only: the active spline camera, to be changed.
    SplineCamera* splineCameraForTest() { return spline_.get(); }
    /// Test only: the zoom flag and blend.
    void setZoomForTest(bool on, float blend) {
        zoom_ = on;
        zoomBlend_ = blend;
    }
    /// Test only: drops a pending cut.
    void clearCutForTest() { cameraCut_ = false; }

private:
    CameraSettings settings_;
    CameraPose camera_;         ///< this tick's camera
    CameraPose previousCamera_; ///< the last tick's
    CameraPose blendFrom_;
    OrbitCamera orbit_;
    float blendOut_ = 0.0f;
    std::shared_ptr<SplineCamera> spline_; ///< the active one, empty when none
    bool cameraCut_ = false;
    bool zoom_ = false;
    float zoomBlend_ = 0.0f;
    int cameraCommandValue_ = 0;
};

} // namespace qz::game
