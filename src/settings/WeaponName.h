#pragma once

#include <optional>
#include <string_view>

namespace qz::game {

/// The weapon index of a weapon's short name (exact, case-sensitive):
/// 0 "pistols", 1 "uzi", 2 "shotgun", 3 "speargun", 4 "vuzovozivu",
/// 5 "rifle", 6 "tranquilizer"; nothing for any other text.
std::optional<int> weaponFromName(std::string_view name);

} // namespace qz::game
