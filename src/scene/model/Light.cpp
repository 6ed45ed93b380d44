#include "scene/model/Light.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace qz::scene {

float lightInfluence(const Light& light, const glm::vec3& point) {
    if (light.enabled == 0) return 0.0f;
    if (light.zoneFade <= 0.0f) return 1.0f;
    float d = glm::distance(light.position, point);
    if (light.kind == 0) d = std::max(0.0f, d - light.zoneOffset);
    const float g = light.zoneInner - std::min(0.5f * light.zoneFade, 0.3f * light.zoneInner);
    if (d >= g + light.zoneFade) return 0.0f;
    if (d <= g) return 1.0f;
    return 1.0f - (d - g) / light.zoneFade;
}

} // namespace qz::scene
