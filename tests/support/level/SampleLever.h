#pragma once

#include "support/archive/Drm.h"

#include <cstdint>

namespace qz::testkit {

/// The sample lever, an uber object whose name makes it a switch: one
/// section (a post) that goes from "rest" (state 0, its default) to
/// "pulled" (state 1) when the player uses its grab spot (trigger {20, 8}).
namespace lever {
inline constexpr const char* kFile = "pc-w\\sample_lever.drm";
inline constexpr const char* kName = "sample_lever";
inline constexpr unsigned kObjectId = 79;
inline constexpr int kRest = 0;
inline constexpr int kPulled = 1;
/// The post: 20 x 20 x 120, standing on its origin, 10 kg.
inline constexpr float kSize[3] = {20.0f, 20.0f, 120.0f};
inline constexpr uint16_t kMass = 10;
/// The grab spot's centre beside the post, along its local -x.
inline constexpr float kSpotAt[3] = {-100.0f, 0.0f, 0.0f};
} // namespace lever

/// The lever's object file: physics model 0 (the post) and the uber block
/// of its one section (model 0, rest and pulled), whose spot list holds the
/// grab spot (kind 8).
DrmFile sampleLeverFile();

} // namespace qz::testkit
