#pragma once

#include <array>
#include <string>
#include <vector>

namespace qz::game {

/// The clip names each weapon file must provide, by weapon index; the
/// library stores them under the weapon's object name + ":" + the name.
/// Built on the first call (thread-safe) and kept for the program's life.
/// Sizes: pistols and uzi 164 each, shotgun 38, speargun 36, vuzovozivu 12,
/// rifle and tranquilizer 37 each.
const std::array<std::vector<std::string>, 7>& weaponClipLists();

} // namespace qz::game
