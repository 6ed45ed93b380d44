#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qz::app {

/// Checks a "fixtures" value and returns copies of its elements in order:
/// the value must be an array ("'fixtures' wants an array") whose elements
/// are objects of exactly one key among weapon, ammo, health, adrenaline,
/// give, target, kill, tailoring, teleport, camera, level ("a fixture is an
/// object with one of ..."). The arguments are checked when a fixture is
/// applied. Errors throw through scenarioError under `context`.
std::vector<nlohmann::json> readFixtureList(const nlohmann::json& value, const std::string& context);

} // namespace qz::app
