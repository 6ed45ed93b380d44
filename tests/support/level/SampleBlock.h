#pragma once

#include "support/archive/Drm.h"

#include <cstdint>

namespace qz::testkit {

/// The sample block, an uber crate whose one section rides a three-axis
/// joint (free on every axis, no motor), and the sample spikes, a plain
/// object whose one box hurts.
namespace block {
inline constexpr const char* kFile = "pc-w\\sample_block.drm";
inline constexpr const char* kName = "sample_block";
inline constexpr unsigned kObjectId = 73;
/// The crate: a 100-unit cube of 30 kg standing on its origin.
inline constexpr float kSize = 100.0f;
inline constexpr uint16_t kMass = 30;
} // namespace block

namespace spikes {
inline constexpr const char* kFile = "pc-w\\sample_spikes.drm";
inline constexpr const char* kName = "sample_spikes";
inline constexpr unsigned kObjectId = 74;
/// The spike bed: a 100 x 100 x 20 box standing on its origin, damage 25,
/// solid (so it hurts even when it does not move).
inline constexpr float kSize[3] = {100.0f, 100.0f, 20.0f};
inline constexpr int16_t kDamage = 25;
} // namespace spikes

/// The block's object file: physics model 0 (the cube, solid, with mass)
/// and the uber block: section 0 of model 0 whose one state engages joint 0
/// (kind 7, carrying section 0, unlimited, motors off) on entry.
DrmFile sampleBlockFile();

/// The spikes' object file: physics model 0 with the damaging box.
DrmFile sampleSpikesFile();

} // namespace qz::testkit
