#include "transform/EulerMatrix.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

namespace qz::transform {

glm::mat3 eulerMatrix(glm::vec2 xyAngles, float zAngle) {
    glm::mat4 r = glm::rotate(glm::mat4(1.0f), xyAngles.x, glm::vec3(1.0f, 0.0f, 0.0f));
    r = glm::rotate(r, xyAngles.y, glm::vec3(0.0f, 1.0f, 0.0f));
    r = glm::rotate(r, zAngle, glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::mat3(r);
}

} // namespace qz::transform
