// The cameras' tick step, placement, the scripts' camera command and the
// operations of the player controls.

#include "game/world/cameras/Cameras.h"

#include <algorithm>

namespace qz::game {

void Cameras::tick(const Actions& actions, float dt, const CameraViews& views) {
    camera_.swing = 0.0f;
    if (!tickSplineCamera(dt, views.spline)) tickOrbitCamera(actions, dt, views.orbit);
    if (cameraCut_) {
        cameraCut_ = false;
        previousCamera_ = camera_;
    }
}

void Cameras::placeCamera(float yaw, float pitch, const CameraViews& views) {
    orbit_.recentreStep = 0.0f;
    camera_.yaw = yaw;
    camera_.pitch = pitch;
    if (!tickSplineCamera(0.0f, views.spline)) tickOrbitCamera(Actions{}, 0.0f, views.orbit);
    previousCamera_ = camera_;
}

bool Cameras::cameraCommand(int op, const std::string& unit, unsigned a, unsigned b, const SplineView& view) {
    switch (op) {
    case 0: return startSplineCamera(unit, a, int(b), view);
    case 2: return (a == 8 && spline_) || (a == 1 && !spline_);
    case 3: cameraCommandValue_ = int(a); return true;
    default:
        if (a != 8 && spline_) spline_->ended = true;
        return true;
    }
}

void Cameras::aim(float yaw, float pitch) {
    camera_.yaw = yaw;
    camera_.pitch = pitch;
}

void Cameras::startZoom(float yaw) {
    zoom_ = true;
    zoomBlend_ = 0.0f;
    camera_.pitch = 0.0f;
    camera_.yaw = yaw;
}

void Cameras::stopZoom(float pitch) {
    zoom_ = false;
    camera_.pitch = pitch;
}

void Cameras::moveZoom(float amount) { zoomBlend_ = std::min(std::max(zoomBlend_ + amount, 0.0f), 1.0f); }

} // namespace qz::game
