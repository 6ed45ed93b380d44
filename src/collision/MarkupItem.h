#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qz::formats {

/// The camera record a markup item refers to: the spline camera set-up that
/// takes over when the player uses the item.
struct MarkupCamera {
    uint32_t mode = 0;                    ///< camera mode; the cameras tell 1, 2 and 3 apart
    std::vector<glm::vec3> firstPoints;   ///< first point of each path entry, untransformed
    std::vector<glm::vec3> secondPoints;  ///< second point of each path entry, same length
    std::vector<int16_t> markupIds;       ///< per markup slot the id of the item it names, or -1
    std::array<float, 3> params{};        ///< camera parameters, carried unchanged
    bool firstFlag = false;
    bool secondFlag = false;
    std::vector<std::pair<uint32_t, float>> pairs; ///< pair entries, carried unchanged
};

/// One markup item of a level unit (a ledge, pole, ladder, water volume and
/// the like): a polyline in unit space with an optional camera record. The
/// collision mesh carries the unit's items; no collision query reads them.
struct MarkupItem {
    uint8_t kind = 0;                ///< markup kind, 0 "none" to 15 "pillar"
    uint16_t id = 0;                 ///< item id
    std::vector<glm::vec3> points;   ///< polyline, already moved by the item transform
    std::optional<MarkupCamera> camera;
    uint16_t extra = 0;              ///< carried unchanged
};

} // namespace qz::formats
