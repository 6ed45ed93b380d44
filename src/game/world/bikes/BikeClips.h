#pragma once

// The rider's clips on the motorcycle and the small state edits every bike
// step shares.

#include "game/combat/PlayerCombat.h"
#include "game/world/player/PlayerState.h"

#include <string_view>

namespace qz::game {

inline constexpr std::string_view kBikeMountClip = "motorcycle:motorcycle_mount_cycle";
inline constexpr std::string_view kBikeDismountClip = "motorcycle:motorcycle_dismount_cycle";
inline constexpr std::string_view kBikeIdleClip = "motorcycle:motorcycle_idle_foot_down";
/// The root translation's track of a clip (bone 0, channels 6 to 8).
inline constexpr int kRootTranslationTrack = 6;

/// Sets the rider's clip, its loop flag and time, at speed 1; the blend
/// clip stays as it is.
inline void setRiderClip(PlayerState& s, std::string_view clip, bool loop, double time) {
    s.clip = std::string(clip);
    s.clipLoop = loop;
    s.clipTime = time;
    s.clipSpeed = 1.0f;
}

/// Ends any weapon draw or holster in progress, as getting on a bike does.
inline void resetWeaponDraw(PlayerCombat& c) {
    c.drawn = false;
    c.redraw = false;
    c.drawT = 0.0f;
}

} // namespace qz::game
