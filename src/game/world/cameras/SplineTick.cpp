// Spline cameras: a script starts one on a camera record of a loaded unit;
// it flies the record's path (and looks along its rotations or at its
// target track), chains, holds, changes its field of view, tells the
// scripts when the path is done and hands back to the orbit camera with a
// half-second fade.

#include "game/world/cameras/Cameras.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace qz::game {
namespace {

constexpr int kPendingEventRounds = 8;
constexpr float kHeldSeconds = 10.0f;
constexpr float kBlendOutSeconds = 0.5f;

glm::quat rotationOf(const glm::vec4& xyzw) { return glm::quat(xyzw.w, xyzw.x, xyzw.y, xyzw.z); }

/// The events of a spline camera's followers, applied to that camera and
/// the cameras (a chain starts the next record).
class CameraEvents final : public SplineEvents {
public:
    CameraEvents(Cameras& cameras, SplineCamera& camera, const SplineView& view)
        : cameras_(cameras), camera_(camera), view_(view) {}

    void pathEvent(const formats::SplineEvent& e) override {
        if (e.kind != 1) {
            camera_.ended = true;
            return;
        }
        const int mode = int((uint32_t(camera_.mode) & 0xFFFF0000u) | (e.bits & 0xFFFFu));
        if (!cameras_.startSplineCamera(camera_.unit, e.bits, mode, view_)) camera_.ended = true;
    }

    void targetEvent(const formats::SplineEvent& e) override {
        camera_.fovTime = 0.0f;
        if (e.kind == 1) {
            camera_.fovTarget = e.asFloat;
            camera_.fovDuration = e.extra;
            camera_.fovMode = 1;
        } else {
            camera_.fovFrom = camera_.fov;
            camera_.fovDuration = e.asFloat;
            camera_.fovMode = 2;
        }
    }

private:
    Cameras& cameras_;
    SplineCamera& camera_;
    const SplineView& view_;
};

/// The camera's field of view this tick (degrees), advancing its blend.
float stepFov(SplineCamera& c, float dt) {
    const float base = c.record->value76;
    const float r = c.fovDuration >= 0.000001f ? std::min(c.fovTime / c.fovDuration, 1.0f) : 1.0f;
    switch (c.fovMode) {
    case 1: c.fov = base + (c.fovTarget - base) * r; break;
    case 2:
        c.fov = c.fovFrom + (base - c.fovFrom) * r;
        if (c.fovTime > c.fovDuration) c.fovMode = 0;
        break;
    default: c.fov = base; break;
    }
    c.fovTime += dt;
    return c.fov;
}

} // namespace

bool Cameras::startSplineCamera(const std::string& unit, unsigned index, int mode, const SplineView& view) {
    const auto loaded =
        std::find_if(view.units.begin(), view.units.end(), [&](const LoadedUnit& u) { return u.name == unit; });
    if (loaded == view.units.end()) return false;
    const bool reuse = spline_ && spline_->unit == unit;
    const std::vector<formats::CameraSpline>& records = reuse ? spline_->records : loaded->cameraRecords;
    if (index >= records.size() || records[index].mainSegments.segments.empty()) return false;

    const bool wasActive = spline_ != nullptr;
    if (!reuse) {
        auto made = std::make_shared<SplineCamera>();
        made->unit = unit;
        made->records = loaded->cameraRecords;
        made->unitOffset = loaded->offset;
        spline_ = std::move(made);
    }
    SplineCamera& c = *spline_;
    c.held = 0.0f;
    c.mode = mode;
    c.record = &c.records[index];
    c.ended = false;
    c.notified = false;
    const formats::CameraSpline& record = *c.record;
    const glm::vec3 origin = c.unitOffset + record.position;
    const glm::vec3 at = view.playerPosition;
    c.path.reset(record.mainSegments, origin, 0.0f, at);
    // A record that says it has a target but carries no target keys flies
    // as one without a target.
    c.hasTarget = record.secondSegments && !record.secondSegments->segments.empty();
    if (c.hasTarget) {
        float duration = 0.0f;
        if (record.flag93) {
            const auto& keys = record.mainSegments.segments;
            duration = record.mainSegments.mode == 2 ? c.path.duration : (keys.empty() ? 0.0f : keys.back().value);
        }
        c.target.reset(*record.secondSegments, origin, duration, at);
    }
    c.fovMode = 0;
    c.fovTime = 0.0f;
    c.fov = record.value76;
    if (!wasActive) {
        cameraCut_ = true;
        blendOut_ = 0.0f;
    }
    return true;
}

bool Cameras::tickSplineCamera(float dt, const SplineView& view) {
    if (!spline_) return false;
    const std::shared_ptr<SplineCamera> held = spline_; // alive while handlers replace it
    SplineCamera& c = *held;
    const auto end = [&] {
        blendFrom_ = camera_;
        blendOut_ = kBlendOutSeconds;
        spline_ = nullptr;
        return false;
    };
    // A camera with no record to fly (one not made by startSplineCamera)
    // has nothing to show: it ends like a finished one.
    if (c.ended || !c.record || c.record->mainSegments.segments.empty()) return end();

    CameraEvents events(*this, c, view);
    const SplineStep step{dt, view.playerPosition, &events};
    for (int round = 0; round < kPendingEventRounds; ++round) {
        if (c.path.state == SplinePathState::kHolding || !c.path.handleEvents(step, true)) break;
        if (c.ended) return end();
    }

    if (c.path.state == SplinePathState::kFinished) {
        if (!c.notified) {
            c.notified = true;
            if (view.pathDone) view.pathDone(c.mode);
            if (spline_ != held) return spline_ != nullptr;
        }
        if (c.ended) return end();
        c.held += dt;
        if (c.held > kHeldSeconds) return end();
        return true;
    }

    if (!c.path.advance(step, true)) return c.ended ? end() : true;

    const auto& keys = c.record->mainSegments.segments;
    const size_t k = size_t(c.path.segment);
    const glm::quat q = k + 1 < keys.size()
                            ? glm::slerp(rotationOf(keys[k].rotation), rotationOf(keys[k + 1].rotation), c.path.u)
                            : rotationOf(keys.back().rotation);
    glm::vec3 look = q * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 up = -(q * glm::vec3(0.0f, 1.0f, 0.0f));
    if (c.hasTarget) {
        c.target.advance(step, false);
        const glm::vec3 towards = c.target.position - c.path.position;
        if (glm::length(towards) > 0.001f) look = glm::normalize(towards);
    }
    camera_.fov = stepFov(c, dt);
    camera_.position = c.path.position;
    camera_.target = camera_.position + 1000.0f * look;
    camera_.up = glm::length(glm::cross(look, up)) > 0.001f ? up : glm::vec3(0.0f, 0.0f, 1.0f);
    return true;
}

} // namespace qz::game
