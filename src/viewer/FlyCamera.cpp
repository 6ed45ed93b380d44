#include "viewer/FlyCamera.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qz::viewer {
namespace {

constexpr glm::vec3 kPlaceholderEye{-1100.0f, -1300.0f, 700.0f};
constexpr glm::vec3 kPlaceholderTarget{0.0f, 0.0f, 100.0f};
constexpr float kDeadZone = 0.15f;

/// The world-space bounds of every vertex; false when there is none.
bool sceneBounds(const scene::SceneData& scene, glm::vec3& lo, glm::vec3& hi) {
    lo = glm::vec3(FLT_MAX);
    hi = glm::vec3(-FLT_MAX);
    bool any = false;
    for (const scene::Mesh& mesh : scene.meshes)
        for (const scene::Vertex& v : mesh.vertices) {
            const glm::vec3 p = glm::vec3(mesh.transform * glm::vec4(v.position, 1.0f));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
            any = true;
        }
    return any;
}

} // namespace

void FlyCamera::place(glm::vec3 position) {
    camera.position = current = previous = position;
}

FlyCamera frameCamera(const scene::SceneData& scene, std::string_view description, float fovDeg) {
    FlyCamera fly;
    fly.camera.fovDeg = fovDeg;
    fly.camera.zNear = 1.0f;
    fly.camera.zFar = 100000.0f;
    if (description.starts_with("PLACEHOLDER SCENE")) {
        fly.place(kPlaceholderEye);
        fly.camera.lookAt(kPlaceholderTarget);
        return fly;
    }
    glm::vec3 lo, hi;
    if (!sceneBounds(scene, lo, hi)) return fly;
    const glm::vec3 c = (lo + hi) * 0.5f;
    const float r = std::max(1.0f, glm::length(hi - lo) * 0.5f);
    fly.place(c + glm::vec3(-0.9f * 1.4f * r, -1.2f * 1.4f * r, 0.7f * 1.4f * r));
    fly.camera.lookAt(c);
    fly.speed = r * 0.25f;
    fly.camera.zFar = std::max(100000.0f, 20.0f * r);
    fly.camera.zNear = 0.00001f * fly.camera.zFar;
    return fly;
}

void mouseLook(render::Camera& camera, float dx, float dy) {
    camera.yaw -= dx * kMouseLookRate;
    camera.pitch -= dy * kMouseLookRate;
}

float clampPitch(float pitch) { return std::clamp(pitch, -kPitchLimit, kPitchLimit); }

float wheelSpeed(float speed, float steps) { return speed * std::pow(kWheelFactor, steps); }

float stickValue(int16_t raw) {
    const float v = float(raw) / 32767.0f;
    if (std::fabs(v) < kDeadZone) return 0.0f;
    return (v - std::copysign(kDeadZone, v)) / (1.0f - kDeadZone);
}

glm::vec3 moveDirection(float yaw, float pitch, float forward, float right, float up) {
    const glm::vec3 ahead(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
    const glm::vec3 side(std::sin(yaw), -std::cos(yaw), 0.0f);
    glm::vec3 move = forward * ahead + right * side + up * glm::vec3(0.0f, 0.0f, 1.0f);
    const float length = glm::length(move);
    if (length > 1.0f) move /= length;
    return move;
}

glm::vec3 flyVelocity(const FlyCamera& fly, float forward, float right, float up, bool fast) {
    return moveDirection(fly.camera.yaw, fly.camera.pitch, forward, right, up) * fly.speed *
           (fast ? kFastFactor : 1.0f);
}

unsigned runTicks(FlyCamera& fly, double dt, glm::vec3 velocity) {
    fly.accumulator += std::max(dt, 0.0);
    unsigned n = unsigned(std::min(fly.accumulator / kTickSeconds + 1e-9, double(kMaxTicksPerFrame + 1)));
    if (n > kMaxTicksPerFrame) {
        ++fly.clockDrops;
        n = kMaxTicksPerFrame;
        fly.accumulator = 0.0;
    } else {
        fly.accumulator = std::max(fly.accumulator - n * kTickSeconds, 0.0);
    }
    const glm::vec3 step = velocity * float(kTickSeconds);
    for (unsigned t = 0; t < n; ++t) {
        fly.previous = fly.current;
        fly.current += step;
    }
    fly.ticks += n;
    return n;
}

void interpolate(FlyCamera& fly) {
    const float alpha = float(fly.accumulator / kTickSeconds);
    fly.camera.position = fly.current * alpha + fly.previous * (1.0f - alpha);
}

} // namespace qz::viewer
