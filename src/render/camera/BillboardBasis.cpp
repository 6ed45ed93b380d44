#include "render/camera/BillboardBasis.h"

#include "base/Angles.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::render {

void billboardBasis(BillboardBasis& out, const Camera& camera, float aspect) {
    out.position = camera.position;
    out.forward = glm::vec3(std::cos(camera.pitch) * std::cos(camera.yaw), std::cos(camera.pitch) * std::sin(camera.yaw),
                            std::sin(camera.pitch));
    out.right = glm::normalize(glm::cross(out.forward, camera.up));
    out.up = glm::cross(out.right, out.forward);
    out.tanHalfFov = std::tan(kDegToRad * camera.fovDeg * 0.5f);
    out.aspect = aspect;
}

} // namespace qz::render
