// Spline cameras: a script starts one on a camera record of a loaded unit;
// it flies the record's path (and looks along its rotations or at its
// target track), chains, holds, changes its field of view, tells the
// scripts when the path is done and hands back to the orbit camera with a
// half-second fade.

#include "game/world/World.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>

namespace qz::game {
namespace {

constexpr int kPendingEventRounds = 8;
constexpr float kHeldSeconds = 10.0f;
constexpr float kBlendOutSeconds = 0.5f;
constexpr unsigned kPathDoneEvent = 7;

glm::quat rotationOf(const glm::vec4& xyzw) { return glm::quat(xyzw.w, xyzw.x, xyzw.y, xyzw.z); }

/// The events of a spline camera's followers, applied to that camera and
/// the World.
class CameraEvents final : public SplineEvents {
public:
    CameraEvents(World& world, SplineCamera& camera) : world_(world), camera_(camera) {}

    void pathEvent(const formats::SplineEvent& e) override {
        if (e.kind != 1) {
            camera_.ended = true;
            return;
        }
        const int mode = int((uint32_t(camera_.mode) & 0xFFFF0000u) | (e.bits & 0xFFFFu));
        if (!world_.startSplineCamera(camera_.unit, e.bits, mode)) camera_.ended = true;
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
    World& world_;
    SplineCamera& camera_;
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

bool World::startSplineCamera(const std::string& unit, unsigned index, int mode) {
    const auto loaded = std::find_if(units.begin(), units.end(), [&](const LoadedUnit& u) { return u.name == unit; });
    if (loaded == units.end()) return false;
    const bool reuse = splineCamera && splineCamera->unit == unit;
    const std::vector<formats::CameraSpline>& records = reuse ? splineCamera->records : loaded->cameraRecords;
    if (index >= records.size() || records[index].mainSegments.segments.empty()) return false;

    const bool wasActive = splineCamera != nullptr;
    if (!reuse) {
        auto made = std::make_shared<SplineCamera>();
        made->unit = unit;
        made->records = loaded->cameraRecords;
        made->unitOffset = loaded->offset;
        splineCamera = std::move(made);
    }
    SplineCamera& c = *splineCamera;
    c.held = 0.0f;
    c.mode = mode;
    c.record = &c.records[index];
    c.ended = false;
    c.notified = false;
    const formats::CameraSpline& record = *c.record;
    const glm::vec3 origin = c.unitOffset + record.position;
    const glm::vec3 at = player.current.position;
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
        cameraCut = true;
        blendOut = 0.0f;
    }
    return true;
}

bool World::tickSplineCamera(float dt) {
    if (!splineCamera) return false;
    const std::shared_ptr<SplineCamera> held = splineCamera; // alive while handlers replace it
    SplineCamera& c = *held;
    const auto end = [&] {
        blendFrom = camera;
        blendOut = kBlendOutSeconds;
        splineCamera = nullptr;
        return false;
    };
    // A camera with no record to fly (one not made by startSplineCamera)
    // has nothing to show: it ends like a finished one.
    if (c.ended || !c.record || c.record->mainSegments.segments.empty()) return end();

    CameraEvents events(*this, c);
    const SplineStep step{dt, player.current.position, &events};
    for (int round = 0; round < kPendingEventRounds; ++round) {
        if (c.path.state == SplinePathState::kHolding || !c.path.handleEvents(step, true)) break;
        if (c.ended) return end();
    }

    if (c.path.state == SplinePathState::kFinished) {
        if (!c.notified) {
            c.notified = true;
            const std::array<script::vm::Value, 1> args{script::vm::Value::makeNumber(c.mode)};
            // Handlers may add or remove objects: the list is read afresh each time.
            for (size_t i = 0; i < script.objects().size(); ++i)
                script.sendEvent(script.objects()[i].uid, "dispatcherbase", kPathDoneEvent, args);
            if (splineCamera != held) return splineCamera != nullptr;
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
    camera.fov = stepFov(c, dt);
    camera.position = c.path.position;
    camera.target = camera.position + 1000.0f * look;
    camera.up = glm::length(glm::cross(look, up)) > 0.001f ? up : glm::vec3(0.0f, 0.0f, 1.0f);
    return true;
}

} // namespace qz::game
