#include "app/tables/StaticTables.h"

#include <glm/geometric.hpp>

namespace qz::app {

std::set<std::string> chapterGear(int chapter) {
    if (chapter <= 4) return {};
    std::set<std::string> gear{"g_belt", "g_gauntletleft", "g_gauntletright"};
    if (chapter >= 6) gear.insert("wp_vuzovozivu");
    return gear;
}

const glm::vec3 kSunDirection = glm::normalize(glm::vec3(-0.4f, -0.5f, 0.75f));

} // namespace qz::app
