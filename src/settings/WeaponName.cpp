#include "settings/WeaponName.h"

#include <array>

namespace qz::game {
namespace {

constexpr std::array<std::string_view, 7> kWeaponShortNames = {
    "pistols", "uzi", "shotgun", "speargun", "vuzovozivu", "rifle", "tranquilizer"};

} // namespace

std::optional<int> weaponFromName(std::string_view name) {
    for (size_t i = 0; i < kWeaponShortNames.size(); ++i)
        if (kWeaponShortNames[i] == name) return int(i);
    return std::nullopt;
}

} // namespace qz::game
