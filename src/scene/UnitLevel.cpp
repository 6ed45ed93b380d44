#include "scene/UnitLevel.h"

#include "scene/Materials.h"

#include <bit>

namespace qz::scene {

std::vector<float> materialConstants(const vrx::Drm::Section& material) {
    const Material parsed = parseMaterial(material, nullptr);
    std::vector<float> constants;
    constants.reserve(parsed.pixelConstants.size());
    for (uint32_t word : parsed.pixelConstants) constants.push_back(std::bit_cast<float>(word));
    return constants;
}

formats::Level loadUnitLevel(const vrx::Drm& unit) {
    return formats::loadLevel(unit, materialConstants);
}

} // namespace qz::scene
