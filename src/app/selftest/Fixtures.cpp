#include "app/selftest/Fixtures.h"

#include "app/selftest/ScenarioError.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qz::app {
namespace {

constexpr std::array<std::string_view, 12> kFixtureNames = {"weapon",    "ammo",     "health", "adrenaline",
                                                            "give",      "target",   "kill",   "tailoring",
                                                            "teleport",  "camera",   "level",  "renderer"};

bool isFixture(const nlohmann::json& element) {
    if (!element.is_object() || element.size() != 1) return false;
    const std::string& key = element.begin().key();
    return std::find(kFixtureNames.begin(), kFixtureNames.end(), key) != kFixtureNames.end();
}

} // namespace

std::vector<nlohmann::json> readFixtureList(const nlohmann::json& value, const std::string& context) {
    if (!value.is_array()) scenarioError(context, "'fixtures' wants an array");
    std::vector<nlohmann::json> fixtures;
    fixtures.reserve(value.size());
    for (const nlohmann::json& element : value) {
        if (!isFixture(element))
            scenarioError(context, "a fixture is an object with one of weapon, ammo, health, adrenaline, give, "
                                   "target, kill, tailoring, teleport, camera, level, renderer");
        fixtures.push_back(element);
    }
    return fixtures;
}

} // namespace qz::app
