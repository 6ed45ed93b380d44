#pragma once

// The water side of a frame's options: the ripple field, the water volumes
// with their sea waves and the splash droplets, all taken from the world's
// water state after the last tick, and the far plane a look override asks
// for. The frame options point into the lists filled here, so the caller
// keeps them until the draw returns.

#include "collision/MarkupItem.h"
#include "game/world/water/WaterSim.h"
#include "render/RenderCommon.h"

#include <glm/vec2.hpp>

#include <cstddef>
#include <span>
#include <vector>

namespace qz::app {

/// The ripple field of the water simulation (only asked for while water is
/// on and the simulation has water this tick): origin = origin cell x 25.6,
/// cells of 25.6, 256 a side, `extra` = the still level, the step count as
/// the version; the heights only while the field is placed over water and
/// has been idle for at most 8 s, else null and 0. Points into
/// `sim.height_`.
render::RippleField rippleField(const game::WaterSim& sim);

/// Float `index` of a water volume's data record (its points' coordinates
/// in order); the caller checks the record's length.
float volumeFloat(const formats::MarkupItem& volume, size_t index);

/// The renderer's record of one water volume whose data is longer than 12
/// bytes: the box from data floats 0..5, its top raised by `waveHeight`;
/// with more than 144 bytes the four sea-wave rows (direction x, direction
/// y, speed x T and amplitude of waves 0..3, read at bytes 60 + 12k and
/// 108 + 12k) with T = time mod 200 pi; else flat (all zero).
render::WaterVolume frameWaterVolume(const formats::MarkupItem& volume, float waveHeight, double time);

/// Refills `out` with the frame record of every water volume (kind 10) of
/// `markups` whose data is longer than 12 bytes, in markup order; the wave
/// height is the simulation's at `cameraXY` and `time` (seconds).
void frameWaterVolumes(std::span<const formats::MarkupItem> markups, const game::WaterSim& sim, glm::vec2 cameraXY,
                       double time, std::vector<render::WaterVolume>& out);

/// Refills `out` with one record per spray droplet: position (x, y, z),
/// size and life / startLife (0 when startLife is not above 0).
void frameSplashDroplets(std::span<const game::WaterSim::Droplet> droplets, std::vector<render::SplashDroplet>& out);

/// The camera's far plane after the look update: the look override's draw
/// distance when an override is set, that distance is above 0 and the
/// graphics preset is "original"; `zFar` otherwise.
float lookFarPlane(float zFar, bool overrideSet, float drawDistance, bool originalPreset);

} // namespace qz::app
