#pragma once

#include "render/camera/Camera.h"

#include <glm/vec3.hpp>

namespace qz::render {

/// What camera-facing quads are faced with: fourteen floats in order.
struct BillboardBasis {
    glm::vec3 position{0.0f};
    glm::vec3 right{0.0f};
    glm::vec3 up{0.0f};
    glm::vec3 forward{0.0f};
    float tanHalfFov = 0.0f;
    float aspect = 0.0f;
};
/// forward from the camera's yaw and pitch, right = normalize(forward x up),
/// up = right x forward, tan of half the vertical field of view.
void billboardBasis(BillboardBasis& out, const Camera& camera, float aspect);

} // namespace qz::render
