#pragma once

// What the grapple rope's states share: the hand point and the pump bands.

#include <glm/vec3.hpp>

#include <string_view>

namespace qz::game {

/// Rope distances are measured from this far above the feet, units.
inline constexpr float kRopeHandRaise = 400.0f;

/// The hand point of feet `position`.
inline glm::vec3 ropeHand(glm::vec3 position) { return position + glm::vec3(0.0f, 0.0f, kRopeHandRaise); }

/// True for the clips that put the player onto a wall from the rope or the
/// ground ("ng_ground_to_wallrun...", "grapple_rappel_wall_land...",
/// "grapple_rappel_free_overhang_ascend").
bool isWallEntryClip(std::string_view clip);

/// The pump's acceleration gain (per frame of 1/30 s, before the factor
/// 900) at free rope length `length` under `limit`: the band's two gains
/// mixed by the place in the band. `forward` is the swing's sense along the
/// facing (the rappel's wall pump passes `wall`).
float ropePumpGain(float length, float limit, bool forward, bool wall);

} // namespace qz::game
