#pragma once

#include "render/RenderCommon.h"
#include "render/camera/Camera.h"
#include "render/translated/ShaderBlocks.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>

namespace qz::scene {
struct Environment;
}

// Environment fields read by the translated-shader constants: `present`
// (the environment is valid), the fog (`fogColor`, `fogNear`, `fogFar`),
// `scaledColor` (the ambient colour), the sun (`hasSun`, `sunAxisZ` its
// travel direction, `sunColor`, `sunTextureId` its cookie, `sunAxisX` and
// `sunAxisY` the cookie axes, `sunOrigin` the cookie origin and `sunParams`
// the cookie's scale, rotation speed in degrees per second and u and v
// scroll speeds) and the lights.
namespace qz::render::original {

/// Clears `out` and writes the frame registers of the translated shaders,
/// the light table and irradiance entry 0. `environment` may be null (no
/// environment); `look` and `shade` are the frame options' members of the
/// same names; `cookieIds` is lightCookieIds of the uploaded scene. OpenGL
/// passes `openGl` true.
void fillFrameBlock(QzFrame& out, const Camera& camera, Viewport viewport,
                    const scene::Environment* environment, bool openGl, const UnderwaterLook* look,
                    float time, std::span<const uint32_t> cookieIds, const ShadeParams* shade);

} // namespace qz::render::original

namespace qz::render {

/// The unit vector toward the sun; normalize(-0.4, -0.5, 0.75) without a
/// valid environment with a sun of non-zero direction.
glm::vec3 towardSun(const scene::Environment& environment);

} // namespace qz::render
