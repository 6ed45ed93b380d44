#pragma once

#include "formats/level/Level.h"
#include "vrx/Drm.h"

#include <vector>

namespace qz::scene {

/// The constants a material section gives the level loader's water look:
/// the pixel shader constants of parseMaterial, each word read as a float,
/// in register order. Throws what parseMaterial throws.
std::vector<float> materialConstants(const vrx::Drm::Section& material);

/// formats::loadLevel of `unit` with materialConstants as its material
/// reader: the level record as every caller outside the format readers
/// needs it. Throws what loadLevel throws.
formats::Level loadUnitLevel(const vrx::Drm& unit);

} // namespace qz::scene
