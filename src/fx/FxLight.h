#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::scene {
struct Light;
}

namespace qz::fx {

/// One running effect light as the effect runtime reports it each frame.
struct FxLight {
    glm::vec3 position{0.0f};  ///< world space
    glm::vec3 direction{0.0f}; ///< world space, the instance's facing
    glm::vec3 colour{0.0f};    ///< linear, already faded by the instance's life
    float radius = 0.0f;       ///< world units
    const scene::Light* templateLight = nullptr; ///< the definition's light, null when none
    int32_t owner = -1;        ///< the instance's owner slot, negative for none
    uint8_t persistent = 0;    ///< set when the instance has no end of life
};

} // namespace qz::fx
