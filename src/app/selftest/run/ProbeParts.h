#pragma once

// Shared pieces of the probe evaluation: the split name, angle and number
// helpers and the per-family answers (Probes.cpp, ProbeObjects.cpp).

#include "app/selftest/ProbeValue.h"
#include "base/Angles.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace qz::game {
class World;
}

namespace qz::app {

class SelfTest;

namespace probe {

/// The parts of a probe name split at every "."; empty parts kept.
std::vector<std::string_view> split(std::string_view name);

/// A count, index or measure as a probe number.
template <typename T>
ProbeValue number(T value) {
    return ProbeValue(double(value));
}

/// An angle in radians as degrees in [-180, 180]: the IEEE remainder by 2π
/// (so 3π/2 is -90), times kRadToDeg.
inline ProbeValue degrees(float radians) {
    return ProbeValue(double(std::remainder(radians, kTwoPi) * kRadToDeg));
}

/// The answers of the families with an id and of the pose: "enemies",
/// "enemy", "object", "portable", "target", "pose" (ProbeObjects.cpp).
ProbeValue enemies(const game::World& world, const std::vector<std::string_view>& parts);
ProbeValue objects(const game::World& world, const std::vector<std::string_view>& parts);
ProbeValue portables(const game::World& world, const std::vector<std::string_view>& parts);
ProbeValue pose(const game::World& world, const std::vector<std::string_view>& parts);

} // namespace probe
} // namespace qz::app
