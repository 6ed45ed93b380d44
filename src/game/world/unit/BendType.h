#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::game {

/// How an object that bends in the wind (a plant, a flag; object names
/// beginning with "bend_") bends: one record per bending box of its physics
/// model, read once per object name from the object's own section file
/// (loadBendType) and shared by every placement. The wind simulation reads
/// the records; this type only carries them. Immutable once made.
struct BendType {
    /// One bending box: where it sits in object space and how big it is.
    struct BendRecord {
        int32_t segment = 0;           ///< physics segment of the box (sign-extended 16-bit id)
        std::array<float, 9> params{}; ///< the record's nine parameters, unchanged; params[0] is never 0
        glm::vec3 centre{0.0f};        ///< box centre in object space (the segment matrix applied)
        glm::vec3 boundsMin{0.0f};     ///< per-axis minimum of the two rotated corners, each at most 10000
        glm::vec3 boundsMax{0.0f};     ///< per-axis maximum of the two rotated corners, each at least -10000
        glm::vec2 inverseSize{0.0f};   ///< 1 / (2 x box size), x and y
    };

    bool flag = false;               ///< byte 8 of the bend descriptor is not 0
    std::vector<BendRecord> records; ///< descriptor order
    /// Segments of the object's first physics model, raised to segment + 1
    /// of any record that names a higher one.
    int32_t segmentCount = 0;
};

} // namespace qz::game
