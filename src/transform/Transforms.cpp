#include "transform/Transforms.h"

#include <glm/ext/matrix_transform.hpp>

namespace qz::transform {

glm::mat4 worldMatrix(glm::vec3 p, float yaw, float pitch, float roll) {
    const float heading = yaw + kQuarterTurn;
    glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), p), heading, glm::vec3(0.0f, 0.0f, 1.0f));
    if (pitch != 0.0f || pitch != pitch) m = glm::rotate(m, -pitch, glm::vec3(1.0f, 0.0f, 0.0f));
    if (roll != 0.0f || roll != roll) m = glm::rotate(m, roll, glm::vec3(0.0f, 1.0f, 0.0f));
    return m;
}

glm::mat4 placementMatrix(glm::vec3 p, glm::vec3 a) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m = glm::rotate(m, a.x, glm::vec3(1.0f, 0.0f, 0.0f));
    m = glm::rotate(m, a.y, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::rotate(m, a.z, glm::vec3(0.0f, 0.0f, 1.0f));
}

} // namespace qz::transform
