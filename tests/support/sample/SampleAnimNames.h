#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace qz::testkit::sample {

/// The player's clip names (the 622 movement clips, then the 26 action clips).
extern const std::vector<std::string_view> kPlayerClips;
/// The motorcycle's 21 clip names.
extern const std::vector<std::string_view> kMotorcycleClips;
/// Each weapon's clip names, in weapon order (handgun, uzi, shotgun,
/// speargun, vuzovozivu, assault rifle, tranquilizer gun).
extern const std::array<std::vector<std::string_view>, 7> kWeaponClips;

} // namespace qz::testkit::sample
