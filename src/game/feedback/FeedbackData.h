#pragma once

// The game program's start-up step that loads the rumble and camera-shake
// data from the archive set.

#include "game/feedback/CameraShaker.h"
#include "game/feedback/Rumble.h"

#include <optional>
#include <string>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::game {

inline constexpr const char* kPadshockLibraryName = "pc-w\\padshock\\padshocklib.tfb";
inline constexpr const char* kCameraShakesName = "pc-w\\camerashakes.drm";

/// Reads the rumble library and then the camera shakes from `archives` and
/// installs each that exists (setPatterns, setShakes); a missing entry is
/// skipped. The first failure (read, parse) ends the step: its text is
/// returned, for the game to print as "rumble / camera shake data: <text>",
/// and what was not yet installed stays as it was (a rumble error also
/// skips the shakes). Empty when nothing failed.
std::optional<std::string> loadFeedbackData(const vrx::BigfileSet& archives, Rumble& rumble, CameraShaker& shaker);

} // namespace qz::game
