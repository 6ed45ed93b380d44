#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::formats {

/// One irradiance probe of a level unit.
struct IrradianceProbe {
    glm::vec3 position{0.0f};
    std::array<float, 27> coefficients{}; ///< 9 per colour channel, file order
    std::vector<uint32_t> neighbours;     ///< indices into the probe list
    int32_t region = 0;                   ///< first region that lists the probe
};

/// A group of probes with its colour.
struct IrradianceRegion {
    glm::vec3 colour{1.0f};
    float value80 = 1.0f;
    float value84 = 0.0f;
};

} // namespace qz::formats
