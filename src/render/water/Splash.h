#pragma once

#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <span>
#include <vector>

namespace qz::render {

/// One corner of a splash droplet's camera-facing quad, the vertex record of
/// the splash splat pass (attributes 0 `aPos`, 1 `aUv`, 2 `aAlpha` at byte
/// offsets 0, 12 and 20 of a 24-byte stride).
struct SplashVertex {
    glm::vec3 position{0.0f}; ///< world units: the droplet centre moved by +-size along the quad's two axes
    glm::vec2 uv{0.0f};       ///< corner in quad space, each component -1 or +1; the droplet's disc is |uv| < 1
    float alpha = 0.0f;       ///< the droplet's life (opacity), above 0 for every emitted vertex
};
static_assert(sizeof(SplashVertex) == 24);
static_assert(offsetof(SplashVertex, position) == 0);
static_assert(offsetof(SplashVertex, uv) == 12);
static_assert(offsetof(SplashVertex, alpha) == 20);

/// Vertices emitted per drawn droplet: two triangles of the quad.
inline constexpr size_t kSplashVerticesPerDroplet = 6;

/// Expands `droplets` into camera-facing quads, six vertices per droplet in
/// droplet order: corners c0 (-1, -1), c1 (1, -1), c2 (1, 1), c3 (-1, 1)
/// emitted as c0, c1, c2, c0, c2, c3. The quad axes follow the camera's yaw
/// and pitch only (right = (sin yaw, -cos yaw, 0), second axis = (sin pitch
/// cos yaw, sin pitch sin yaw, -cos pitch)): both are unit vectors at right
/// angles to the view direction, also when looking straight up or down.
/// Droplets whose life or size is not above 0 (NaN included) are skipped,
/// so the result's length is always a multiple of six.
std::vector<SplashVertex> splashVertices(const Camera& camera, std::span<const SplashDroplet> droplets);

} // namespace qz::render
