#pragma once

// The menus' part of the sample install: the ring, slot and page sprites of
// the UI art, the five menu sounds of the general bank and the captions of
// the menu screens.

#include "support/archive/Drm.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// The menus' sprites (ids 11 to 13, 15, 17 to 30, 32, 42 to 48, 50, 51,
/// 106 to 108, 111 to 114; 11 is the ring glow, white fading out from its
/// centre).
void addMenuArt(DrmFile& generalBank);

/// The menu sounds: DTP 214 (cursor), 217 (back), 243 (screen), 247 and 248
/// (value steps), each an Assignment of volume 0.8 over a Wave of the
/// general bank's tone.
std::vector<DrmSection> menuSoundSections();

/// The captions of the menu screens (rows, popups, footers, the extras'
/// galleries, the map view's labels and the save slots' level titles), the
/// slot notices, the HUD's prompt, the bindings screen's action names and
/// the mouse and gamepad button labels, in English (language 0) or French
/// (language 1; every other language English).
void addMenuText(std::vector<std::optional<std::string>>& strings, unsigned language);

} // namespace qz::testkit
