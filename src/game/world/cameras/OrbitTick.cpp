// The player's orbit camera, one step a tick: profile choice and blend,
// the focus that trails bone 108, the ceiling guard, the leash that drags
// the camera behind a moving focus, the behaviours and the markup paths
// that swing it back, the distance approach, the obstruction probes, the
// look input and the fade from the last spline camera.

#include "base/Angles.h"
#include "game/camera/CameraProfile.h"
#include "game/camera/MarkupPath.h"
#include "game/camera/Probes.h"
#include "game/world/cameras/Cameras.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace qz::game {
namespace {

constexpr float kSnapDistance = 2000.0f;    ///< a focus farther from its target snaps
constexpr float kFollowSpeed = 1896.3f;     ///< units per second beyond the lag
constexpr float kFallbackHeight = 320.3f;   ///< focus height without a full pose
constexpr float kCeilingReach = 474.075f;
constexpr float kCeilingMargin = 27.82f;
constexpr float kCameraSpeed = 3793.1f;     ///< units per second of the camera's travel
constexpr float kMaxDistanceSpeed = 4741.4f;
constexpr float kDistanceAcceleration = 1106.36f;
constexpr size_t kFocusBone = 108;
constexpr size_t kCeilingBone = 1;

glm::vec3 direction(float yaw, float pitch) {
    return {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
}

/// Yaw and pitch looking from `from` at `at`; unchanged within 0.001.
void aimAt(float& yaw, float& pitch, glm::vec3 from, glm::vec3 at) {
    const glm::vec3 d = at - from;
    const float length = glm::length(d);
    if (!(length > 0.001f)) return;
    yaw = std::atan2(d.y, d.x);
    pitch = std::asin(std::clamp(d.z / length, -1.0f, 1.0f));
}

/// One component of the focus move limited by its lag allowance.
float follow(float c, float lag, float dt) {
    if (!(lag > 0.001f)) return c;
    const float size = std::fabs(c);
    const float excess = std::max(size - lag, 0.0f);
    const float e = curveLookup(kFollowCurve, std::min(size / lag, 1.0f));
    const float limit = excess + e * std::max(dt * kFollowSpeed - excess, 0.0f);
    return std::copysign(std::min(size, limit), c);
}

float clampPitch(float pitch, const CameraProfile& p) { return std::min(std::max(pitch, p.pitchMin), p.pitchMax); }

float limitYaw(float yaw, float playerYaw, float range) {
    if (!(range < 3.14f)) return yaw;
    return playerYaw + std::clamp(std::remainder(yaw - playerYaw, 2.0f * kPi), -range, range);
}

} // namespace

void Cameras::tickOrbitCamera(const Actions& actions, float dt, const OrbitView& view) {
    OrbitCamera& o = orbit_;
    const PlayerState& p = view.player;
    const bool look = actions.lookX != 0.0f || actions.lookY != 0.0f;

    if (zoom_) {
        // The binocular view: the eye above the player, zoomed.
        const float k = 0.75f * settings_.baseFov;
        const float fov = (1.0f - zoomBlend_) * k + zoomBlend_ * 6.0f;
        const float r = fov / k;
        camera_.yaw += actions.lookX * dt * r;
        camera_.pitch = std::clamp(camera_.pitch + actions.lookY * dt * r, -1.2f, 1.2f);
        const glm::vec3 d = direction(camera_.yaw, camera_.pitch);
        camera_.position = p.position + glm::vec3(0.0f, 0.0f, settings_.eyeHeight) + 30.0f * d;
        camera_.target = camera_.position + 1000.0f * d;
        camera_.up = {0.0f, 0.0f, 1.0f};
        camera_.fov = fov;
        o.orbitValid = false;
        return;
    }

    const std::optional<RiddenBike>& bike = view.bike;
    const float startYaw = camera_.yaw;

    // 1-2. Profile choice and blend.
    const CameraProfileChoice& choice = cameraProfileFor(p.state, view.manualAim);
    if (choice.id != o.profileId) {
        o.fromProfile = o.profile;
        o.profileTime = 0.0f;
        o.profileId = choice.id;
        switchBehaviour(o.yawChannel, yawBehaviours(), choice.yawBehaviour);
        switchBehaviour(o.pitchChannel, pitchBehaviours(), choice.pitchBehaviour);
    }
    o.profileTime += dt;
    o.profile = o.fromProfile.lagLateral < 0.0f
                    ? choice.profile
                    : blendProfiles(o.fromProfile, choice.profile, std::min(2.0f * o.profileTime, 1.0f),
                                    std::min(4.0f * o.profileTime, 1.0f));
    const CameraProfile& profile = o.profile;

    // 3. Focus target: the profile offset in the frame of bone 108.
    const glm::mat4 body = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll);
    const glm::vec3 target =
        view.bones.size() > kFocusBone
            ? glm::vec3(body * view.bones[kFocusBone] * glm::vec4(profile.focusOffset, 1.0f))
            : p.position + profile.focusOffset + glm::vec3(0.0f, 0.0f, kFallbackHeight);

    // 4. Focus follow.
    bool snapped = false;
    if (!o.focusValid || bike || glm::length(target - o.focus) > kSnapDistance) {
        o.focus = target;
        o.focusValid = true;
        snapped = true;
    } else {
        const glm::vec3 m = target - o.focus;
        const glm::vec3 right(std::sin(camera_.yaw), -std::cos(camera_.yaw), 0.0f);
        const glm::vec3 forward(std::cos(camera_.yaw), std::sin(camera_.yaw), 0.0f);
        o.focus += right * follow(glm::dot(m, right), profile.lagLateral, dt) +
                   forward * follow(glm::dot(m, forward), profile.lagForward, dt) +
                   glm::vec3(0.0f, 0.0f, follow(m.z, profile.lagVertical, dt));
    }

    // 5. Ceiling guard: under a low ceiling the focus comes down towards bone 1.
    glm::vec3 focus = o.focus;
    if (view.collision.raycast(kCameraMask, p.position, glm::vec3(0.0f, 0.0f, 1.0f), kCeilingReach).hit &&
        view.bones.size() > kCeilingBone) {
        const glm::vec3 b(body * glm::vec4(glm::vec3(view.bones[kCeilingBone][3]), 1.0f));
        const float gap = glm::length(o.focus - b);
        if (gap > 0.001f) {
            const glm::vec3 towards = (o.focus - b) / gap;
            const collision::CollisionHit hit = view.collision.raycast(kCameraMask, b, towards, gap + kCeilingMargin);
            if (hit.hit) focus = b + towards * (hit.distance - kCeilingMargin);
        }
    }

    // 6-7. Distance and placement.
    const float wantedDistance = bike ? kRidingDistance : choice.distance;
    const glm::vec3 placed = focus - wantedDistance * direction(camera_.yaw, camera_.pitch);
    if (snapped) {
        camera_.position = o.orbitPosition = placed;
        o.orbitDistance = wantedDistance;
        o.distanceSpeed = 0.0f;
        o.orbitValid = true;
    } else if (!o.orbitValid) {
        o.orbitPosition = placed;
        o.orbitDistance = wantedDistance;
        o.distanceSpeed = 0.0f;
        o.orbitValid = true;
    } else if (camera_.yaw == o.lastYaw && camera_.pitch == o.lastPitch) {
        if (glm::length(focus - o.orbitPosition) > 0.001f) aimAt(camera_.yaw, camera_.pitch, o.orbitPosition, focus);
    } else {
        o.orbitPosition = focus - o.orbitDistance * direction(camera_.yaw, camera_.pitch);
        o.distanceSpeed = 0.0f;
        o.orbitValid = true;
    }

    // 8-9. Idle time and the player's velocity.
    o.idleTime = look ? 0.0f : std::min(o.idleTime + dt, 1000.0f);
    const glm::vec3 velocity = dt > 0.0f ? (p.position - o.lastPlayerPosition) / (60.0f * dt) : glm::vec3(0.0f);
    o.lastPlayerPosition = p.position;

    // 10. Behaviour bookkeeping.
    const int32_t markupIndex = p.state == player_state::kClimb ? p.climbMarkup : p.attachMarkup;
    const std::vector<formats::MarkupItem>& markups = view.collision.markups;
    float progress = -1.0f;
    if ((choice.id == 4 || choice.id == 11) && markupIndex >= 0 && size_t(markupIndex) < markups.size())
        progress = progressAlong(markups[size_t(markupIndex)].points, p.attachSegment, p.attachParam).value_or(-1.0f);
    MotionSignals signals{velocity, 0.0f, glm::length(glm::vec2(actions.right, actions.forward)),
                          glm::vec3(std::sin(startYaw), -std::cos(startYaw), 0.0f), dt};
    updateBehaviour(o.yawChannel, yawBehaviours(), signals, progress - o.lastProgress, o.speedHistory);
    updateBehaviour(o.pitchChannel, pitchBehaviours(), signals, progress - o.lastProgress, o.speedHistory);
    o.lastProgress = progress;
    std::rotate(o.speedHistory.begin(), o.speedHistory.begin() + 1, o.speedHistory.end());
    o.speedHistory.back() = glm::length(velocity);
    for (const float speed : o.speedHistory) signals.averageSpeed += speed / 10.0f;
    const float recentre = std::clamp((o.idleTime - 5.0f) * 0.5f, 0.0f, 1.0f);

    // 11. The markup camera path.
    const MarkupCameraResult markup = markupCameraStep(
        o, camera_.yaw, camera_.pitch, markups,
        {markupIndex, bike.has_value(), choice.id, p.attachSegment, p.attachParam, focus, recentre, look, dt,
         signals.averageSpeed});

    // 12. Behind the ridden bike.
    if (bike && bike->riding && actions.lookX == 0.0f && bike->speed > 0.0f) {
        const float k = std::min(3.0f * dt * std::min(bike->speed / 1500.0f, 1.0f), 1.0f);
        float w = std::fmod(bike->yaw - camera_.yaw + kPi, 2.0f * kPi);
        if (w < 0.0f) w += 2.0f * kPi;
        camera_.yaw += k * (w - kPi);
    }

    // 13. Auto-recentre.
    if (!bike && !markup.record && recentre > 0.0f && !look) {
        const float angle = std::remainder(camera_.yaw - p.yaw, 2.0f * kPi);
        const auto yawTable = yawBehaviours();
        const auto pitchTable = pitchBehaviours();
        o.recentreStep =
            recentre * behaviourStep(angle, signals, dt, o.yawChannel, yawTable.data(), yawTable.size(), angle);
        camera_.yaw += o.recentreStep;
        camera_.pitch += recentre * behaviourStep(angle, signals, dt, o.pitchChannel, pitchTable.data(),
                                                 pitchTable.size(), camera_.pitch);
    }

    // 14. Limits.
    camera_.pitch = clampPitch(camera_.pitch, profile);
    camera_.yaw = limitYaw(camera_.yaw, p.yaw, profile.yawRange);
    camera_.target = focus;

    // 15. Distance approach.
    if (!markup.controlledDistance) {
        const float s = o.distanceSpeed;
        const float diff = wantedDistance - o.orbitDistance;
        const float size = std::fabs(diff);
        o.orbitDistance += std::copysign(std::min(size, s * dt), diff);
        const float brake = std::clamp((size - 2.0f * s * dt) / std::max(1.0f, s * dt), -1.0f, 1.0f);
        o.distanceSpeed = std::min(kMaxDistanceSpeed, std::max(0.0f, s + kDistanceAcceleration * dt * brake));
    }

    // 16-17. Wanted point and obstruction.
    const glm::vec3 wanted = focus - o.orbitDistance * direction(camera_.yaw, camera_.pitch);
    const bool hold = markupHold(markup, o, camera_.position);
    glm::vec3 c = hold ? wanted : resolveObstruction(view.collision, focus, wanted, o.orbitPosition, choice.sweep);
    const float kept = glm::length(focus - c);
    if (kept < o.orbitDistance - 0.1f) o.distanceSpeed = 0.0f;
    o.orbitDistance = kept;
    if (choice.rangeRay) {
        if (const std::optional<float> limit = rangeLimit(view.collision, focus, c, wantedDistance)) {
            c = focus + (c - focus) / kept * *limit;
            o.distanceSpeed = 0.0f;
            o.orbitDistance = *limit;
        }
    }

    // 18-19. Camera motion and aim.
    const float maxStep = kCameraSpeed * dt + glm::length(wanted - o.orbitPosition);
    o.orbitPosition = c;
    const float gap = glm::length(c - camera_.position);
    if (gap <= 0.01f)
        camera_.position = c;
    else
        camera_.position += (c - camera_.position) / gap * std::min(maxStep, gap);
    if (glm::length(focus - c) > 0.001f) aimAt(camera_.yaw, camera_.pitch, c, focus);

    // 20. Look input, once the camera has caught up.
    if (look && gap < maxStep + 0.001f) {
        camera_.yaw += actions.lookX * dt;
        camera_.pitch = clampPitch(camera_.pitch + actions.lookY * dt, profile);
        camera_.yaw = limitYaw(camera_.yaw, p.yaw, profile.yawRange);
        glm::vec3 turned = focus - o.orbitDistance * direction(camera_.yaw, camera_.pitch);
        if (!hold) turned = cameraSphereClip(view.collision, focus, turned);
        o.orbitPosition = camera_.position = turned;
        const float distance = glm::length(turned - focus);
        if (distance < o.orbitDistance - 0.1f) o.distanceSpeed = 0.0f;
        o.orbitDistance = distance;
    }

    // 21. The angles the next tick compares against.
    o.lastYaw = camera_.yaw;
    o.lastPitch = camera_.pitch;
    camera_.up = {0.0f, 0.0f, 1.0f};
    camera_.fov = 0.0f;

    // 22. Fade from the last spline camera.
    if (blendOut_ > 0.0f) {
        blendOut_ = std::max(blendOut_ - dt, 0.0f);
        const float x = std::max(1.0f - 2.0f * blendOut_, 0.0f);
        const float s = x * x * (3.0f - 2.0f * x);
        camera_.position = (1.0f - s) * blendFrom_.position + s * camera_.position;
        camera_.target = (1.0f - s) * blendFrom_.target + s * camera_.target;
        const glm::vec3 up = (1.0f - s) * blendFrom_.up + s * glm::vec3(0.0f, 0.0f, 1.0f);
        const float upLength = glm::length(up);
        camera_.up = upLength > 0.0f ? up / upLength : glm::vec3(0.0f, 0.0f, 1.0f);
        camera_.fov = blendOut_ > 0.0f ? (1.0f - s) * blendFrom_.fov + s * settings_.baseFov : 0.0f;
    }
}

} // namespace qz::game
