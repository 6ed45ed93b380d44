#pragma once

#include <bit>
#include <cstdint>

namespace qz::physics {

/// Game units per metre. The scene works in metres; lengths and velocities
/// cross its boundary multiplied by kMetresPerUnit (in) or this (out).
inline constexpr float kUnitsPerMetre = 280.0f;

/// The single-precision 1/280 (bits 0x3B6A0EA1) that converts game lengths
/// to metres.
inline constexpr float kMetresPerUnit = 1.0f / 280.0f;
static_assert(std::bit_cast<uint32_t>(kMetresPerUnit) == 0x3B6A0EA1u);

/// The scene's gravity along Z, in m/s²: the float with bits 0xC193331B
/// (-18.399954, not exactly -18.4).
inline constexpr float kGravityZ = std::bit_cast<float>(0xC193331Bu);

/// 280 squared: inertia in kg·(game units)² divided by this is kg·m².
inline constexpr float kUnitsPerMetreSquared = 78400.0f;

} // namespace qz::physics
