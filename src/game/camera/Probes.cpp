#include "game/camera/Probes.h"

#include "base/Angles.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kNone = 3.4028235e38f;
constexpr float kInner = 10.0f;      ///< probes start this far out from the focus
constexpr float kMinClip = 97.98f;   ///< the sphere clip keeps at least this distance
constexpr float kMinRange = 300.0f;  ///< the range ray keeps at least this distance

} // namespace

collision::CollisionHit sweepCameraSphere(const collision::CollisionMesh& mesh, glm::vec3 from, glm::vec3 motion) {
    const collision::CollisionHit own = mesh.sweepCapsule(kCameraMask, from, from, kCameraProbeRadius, motion);
    return mesh.sweepCapsulePieces(kCameraMask, from, from, kCameraProbeRadius, motion, own);
}

glm::vec3 cameraSphereClip(const collision::CollisionMesh& mesh, glm::vec3 focus, glm::vec3 wanted) {
    const float g = glm::length(wanted - focus);
    if (!(g > kInner)) return wanted;
    const glm::vec3 d = (wanted - focus) / g;
    const collision::CollisionHit hit = sweepCameraSphere(mesh, focus + kInner * d, (g - kInner) * d);
    if (!hit.hit) return wanted;
    const float c = kInner + (g - kInner) * hit.distance;
    if (g < kMinClip) return wanted;
    return focus + d * std::max(std::min(g, c), kMinClip);
}

ClearRotation findClearRotation(const collision::CollisionMesh& mesh, glm::vec3 focus, glm::vec3 offset,
                                glm::vec3 reference, int steps, glm::vec3 axis, float maxAngleDeg) {
    float lo = 0.0f;
    float hi = maxAngleDeg * kPi / 180.0f;
    bool found = false;
    glm::vec3 best = reference;
    for (int i = 0; i < steps; ++i) {
        const float mid = (lo + hi) / 2.0f;
        const glm::vec3 turned = glm::vec3(glm::rotate(glm::mat4(1.0f), mid, axis) * glm::vec4(offset, 0.0f));
        const glm::vec3 q = focus + turned;
        if (sweepCameraSphere(mesh, focus, q - focus).hit) {
            lo = mid;
        } else {
            best = q;
            hi = mid;
            found = true;
        }
    }
    if (!found) return {reference, kNone};
    return {best, glm::length(best - reference)};
}

glm::vec3 resolveObstruction(const collision::CollisionMesh& mesh, glm::vec3 focus, glm::vec3 wanted,
                             glm::vec3 orbitPosition, CameraSweep sweep) {
    if (sweep == CameraSweep::Sphere) return cameraSphereClip(mesh, focus, wanted);
    const glm::vec3 motion = wanted - focus;
    const collision::CollisionHit hit = sweepCameraSphere(mesh, focus, motion);
    if (!hit.hit) return wanted;
    const glm::vec3 h = focus + hit.distance * motion;
    glm::vec3 c = h;
    float lost = glm::length(h - wanted);
    if (glm::length(h - focus) < kInner) {
        c = wanted;
        lost = glm::length(motion);
        if (lost > 0.001f) {
            const collision::CollisionHit ray = mesh.raycast(kCameraMask, focus, motion / lost, lost);
            if (ray.hit) c = ray.point;
        }
    }
    if (!(lost >= kInner)) return c;

    const glm::vec3& o = orbitPosition;
    const glm::vec3& p = wanted;
    const float s = (o.x - p.x) * (focus.y - p.y) - (o.y - p.y) * (focus.x - p.x);
    const glm::vec3 preferred(0.0f, 0.0f, s > 0.0f ? 1.0f : -1.0f);
    std::array<ClearRotation, 4> candidates{};
    candidates[0] = findClearRotation(mesh, focus, motion, wanted, 10, preferred, 45.0f);
    candidates[1] = findClearRotation(mesh, focus, motion, wanted, 5, -preferred, 45.0f);
    candidates[1].distance *= 5.0f;
    const glm::vec3 horizontal(focus.y - p.y, p.x - focus.x, 0.0f);
    const float hl = glm::length(horizontal);
    if (hl > 0.001f) {
        candidates[2] = findClearRotation(mesh, focus, motion, wanted, 5, horizontal / hl, 25.0f);
        candidates[3] = findClearRotation(mesh, focus, motion, wanted, 5, -horizontal / hl, 25.0f);
        candidates[2].distance *= 5.0f;
        candidates[3].distance *= 5.0f;
    } else {
        candidates[2] = candidates[3] = {wanted, kNone};
    }
    size_t winner = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].distance < candidates[winner].distance) winner = i;
    if (candidates[winner].distance < lost &&
        !sweepCameraSphere(mesh, focus, candidates[winner].point - focus).hit)
        c = candidates[winner].point;
    return c;
}

std::optional<float> rangeLimit(const collision::CollisionMesh& mesh, glm::vec3 focus, glm::vec3 camera,
                                float profileDistance) {
    const float distance = glm::length(camera - focus);
    if (!(distance > 0.001f)) return std::nullopt;
    const glm::vec3 u = (camera - focus) / distance;
    const float reach = std::max(profileDistance, distance);
    const collision::CollisionHit hit = mesh.raycast(kCameraMask, focus, u, reach);
    const float limit = std::max(hit.hit ? hit.distance : reach, kMinRange);
    if (distance > limit) return limit;
    return std::nullopt;
}

} // namespace qz::game
