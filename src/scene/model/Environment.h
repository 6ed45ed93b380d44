#pragma once

#include "scene/model/Irradiance.h"
#include "scene/model/Light.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::scene {

/// Per-scene lighting, atmosphere and water record. The defaults are those of
/// a freshly built scene before any level data is copied in.
struct Environment {
    bool present = false;       ///< the unit supplied level settings
    glm::vec3 fogColor{0.0f};
    float fogNear = 0.0f;       ///< world units
    float fogFar = 0.0f;        ///< world units
    glm::vec3 scaledColor{0.0f}; ///< ambient colour of the scene and water shaders
    bool hasSun = false;
    glm::vec3 sunAxisZ{0.0f};   ///< direction the sun light travels
    glm::vec3 sunColor{0.0f};
    uint32_t sunTextureId = 0;  ///< 0 = none
    glm::vec3 sunAxisX{0.0f};
    glm::vec3 sunAxisY{0.0f};
    glm::vec3 sunOrigin{0.0f};  ///< unit origin the sun belongs to
    std::array<float, 4> sunParams{1.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 4> splits{0.015625f, 0.0625f, 0.25f, 1.0f}; ///< ascending split fractions
    float value56 = 0.0f;
    float sunValue96 = 1.0f / 65536.0f;
    float sunValue100 = 2.2f;
    glm::vec3 waterFogColor{0.0f};
    float waterFogNear = 0.0f;
    float waterFogFar = 0.0f;
    std::array<uint32_t, 4> settingsWords{};
    uint32_t settingsTarget = 0;
    float value144 = 0.0f;
    float value140 = 0.0f;
    std::array<float, 8> waterPass{}; ///< surface colour, then deep colour with full-fog distance in w
    int32_t waterGridSize = 0;        ///< side length n of the water grid
    std::vector<uint8_t> waterGrid;   ///< n x n cells
    glm::vec3 waterVector64{0.0f};
    bool waterFlag240 = false;
    float waterValue140 = 0.0f;
    float waterValue80 = 0.0f;
    glm::vec3 waterOrigin{0.0f};
    float waterHeightA = 0.0f;
    float waterHeightB = 0.0f;
    std::array<float, 6> waterValues{};
    float waterSecondConstant = 0.0f;
    std::vector<Light> lights;        ///< renderers consider at most the first 64
    std::vector<formats::IrradianceProbe> probes;
    std::vector<formats::IrradianceRegion> regions;
};

} // namespace qz::scene
