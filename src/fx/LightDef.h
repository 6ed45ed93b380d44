#pragma once

#include "scene/model/Light.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>

namespace qz::fx {

/// A light definition (a 36-byte record of an effect section).
struct LightDef {
    uint16_t lifeFrames = 0;
    int16_t segment = 0;
    glm::vec3 startColour{0.0f}; ///< 0..1 per channel
    glm::vec3 endColour{0.0f};   ///< 0..1 per channel
    bool autoStart = false;
    float startRadius = 0.0f;
    float endRadius = 0.0f;
    int16_t lifeFrames2 = 0;
    int16_t fadeInFrames = 0;
    int16_t fadeOutFrames = 0;
    std::optional<scene::Light> sceneLight; ///< the light DTP it names, when one is there
};

} // namespace qz::fx
