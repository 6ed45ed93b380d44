#pragma once

#include "render/translated/ShaderBlocks.h"
#include "scene/model/Light.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace qz::scene {
struct Box;
struct Environment;
} // namespace qz::scene

// How the game's translated shaders see the scene lights. The scene light
// fields read here: `kind` 1 is a spot light; `axisZ` is the light's
// direction and `axisX`, `axisY` the cookie's up and right axes (a squared
// `axisX` length below 1e-6 derives them); `params` are the inner and outer
// full cone angles (radians) and the cone's radius at its start;
// `rampScale` is the flicker period in seconds (0 = none) and `curve` the
// 256 flicker factors over it; `cookieParams` are the cookie's scale, spin
// (degrees per second) and u and v scroll speeds (per second).
namespace qz::render::original {

/// Bytes 0-5 of a light set are the six light slots (the light's table
/// index, 255 = empty); bytes 6 and 7 are always 255.
inline constexpr uint64_t kNoLights = ~uint64_t(0);

/// The influence (0..1) of a light at the camera position.
using scene::lightInfluence;

/// Writes the light table (QzFrame::lights) for the first 64 of the
/// environment's lights; the other entries stay zero. `rampRows` holds
/// lightRampRows of the environment and `cookieIds` the frame's cookie id
/// list (lightCookieIds); a light's cookie layer is its id's place there.
void fillLights(QzFrame& out, const scene::Environment& environment, const glm::vec3& camera,
                float time, std::span<const int32_t> rampRows, std::span<const uint32_t> cookieIds);

/// The light set of an object bounded by a sphere: up to six of the first
/// 64 lights sharing a group bit with `groupMask`, reaching the sphere and,
/// when `camera` is given, with an influence above 0 there.
uint64_t lightSet(const scene::Environment& environment, uint32_t groupMask,
                  const glm::vec3& centre, float radius, std::optional<glm::vec3> camera);

/// The light set of a mesh part bounded by model-space `boxes`: as the
/// sphere form, a light reaching the union of the boxes moved by `model`
/// and at least one of them.
uint64_t lightSet(const scene::Environment& environment, std::span<const scene::Box> boxes,
                  const glm::mat4& model, uint32_t groupMask, std::optional<glm::vec3> camera);

} // namespace qz::render::original
