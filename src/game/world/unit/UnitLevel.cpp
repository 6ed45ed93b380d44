#include "game/world/unit/UnitLevel.h"

#include "formats/ObjectList.h"

#include <string_view>

namespace qz::game {

formats::Level unitLevel(const vrx::Drm& unit) {
    return formats::loadLevel(unit, [](const vrx::Drm::Section&) { return std::vector<float>{}; });
}

std::optional<std::map<uint16_t, std::string>> readObjectNames(const vrx::BigfileSet& bigfiles) {
    const std::optional<std::vector<uint8_t>> text = bigfiles.read("\\cr8\\pc-w\\objectlist.txt");
    if (!text) return std::nullopt;
    return formats::parseObjectList(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

} // namespace qz::game
