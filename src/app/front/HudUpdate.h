#pragma once

// The HUD record's per-tick update and its three notices: main takes a
// snapshot of the world after each tick, decides from the change since the
// last tick which groups show, fades them, and counts down the notices; the
// pickups, training popups and chapter changes of the tick set the notices.

#include "game/world/unit/UnitData.h"
#include "ui/Hud.h"

#include <string>

namespace qz::formats {
struct LocalText;
}
namespace qz::game {
class World;
}

namespace qz::app {

/// The world's values the HUD groups follow, with `weaponSwitch` and `dead`
/// set in `hud` beside them.
HudSnapshot hudSnapshot(const game::World& world, Hud& hud);

/// One tick of the HUD (1/60 s): the snapshot against the previous tick's
/// (the first one against itself), the vitals, weapon and selector groups'
/// hold times and alphas, the selector highlight, and the notice times.
void hudTick(Hud& hud, const game::World& world);

/// Shows `text` as the pickup notice for `seconds`.
void showPickupNotice(Hud& hud, const std::string& text, double seconds);

/// Replaces the training popup by `text` for `seconds`; an empty text with
/// 0 s clears it.
void showPopup(Hud& hud, const std::string& text, double seconds);

/// Arms the chapter title card: `title` over `subtitle` for 4 s.
void showChapterTitle(Hud& hud, const std::string& title, const std::string& subtitle);

/// A pickup's notice: the localized name of its kind (text 1252 for kind 0,
/// the relic; 1251 for kind 1, a treasure; 1274 for kind 2) and the world's
/// found count of that kind; the bare count for a kind without a name.
std::string pickupText(const game::UnitData::Reward& reward, const game::World& world, const formats::LocalText* text);

} // namespace qz::app
