#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qz::physics {

/// One spot of an object's spot set: a place where the pick-up code lets
/// the player take or put an object.
struct Spot {
    uint32_t kind = 0;
    uint32_t id = 0;
    uint32_t value = 0;
    glm::vec3 position{0.0f};        ///< the file's values times 3.1605
    float sizeA = 0.0f;              ///< the file's value times 3.1605
    float sizeB = 0.0f;              ///< the file's value times 3.1605
    float angleA = 0.0f;             ///< radians (the file holds degrees)
    float angleB = 0.0f;             ///< radians (the file holds degrees)
    std::vector<uint16_t> objectIds; ///< at most 16 object-list ids
};

/// A numbered set of at most 32 spots.
struct SpotSet {
    uint32_t id = 0;
    std::vector<Spot> spots;
};

} // namespace qz::physics
