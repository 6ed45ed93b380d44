// The draw, holster and reload clips of a weapon in the player's state.

#include "game/world/pose/HandlingClips.h"

#include "formats/anim/Clip.h"
#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponClipNames.h"
#include "game/combat/WeaponList.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/player/PlayerState.h"

#include <string>

namespace qz::game {
namespace {

/// The length of the library's clip `name` of `weapon`, seconds; empty
/// when the library lacks it.
std::optional<float> clipTime(const AnimLibrary* library, int weapon, const std::string& name) {
    const anim::Clip* clip = library ? library->weaponClip(weapon, name) : nullptr;
    if (!clip) return std::nullopt;
    return float(clip->frameCount) * float(clip->frameTicks) / 3000.0f;
}

} // namespace

HandlingClips weaponHandlingClips(const AnimLibrary* library, const PlayerState& state, int weapon) {
    const WeaponInfo& row = kWeaponList[std::size_t(weapon)];
    HandlingClips out{std::string(row.drawClip), std::string(row.holsterClip), std::string(row.reloadClip),
                            row.drawTime, row.holsterTime, row.reloadTime};
    // Names that stay whether or not the library has them, each with its
    // clip time or the row's.
    const auto named = [&](std::string draw, std::string holster, std::string reload) {
        out.drawTime = clipTime(library, weapon, draw).value_or(row.drawTime);
        out.holsterTime = clipTime(library, weapon, holster).value_or(row.holsterTime);
        out.reloadTime = clipTime(library, weapon, reload).value_or(row.reloadTime);
        out.drawClip = std::move(draw);
        out.holsterClip = std::move(holster);
        out.reloadClip = std::move(reload);
    };
    namespace ps = player_state;
    if (state.waterIndex >= 0) {
        if (weapon == 3) {
            out.drawClip += "_submerged";
            out.holsterClip += "_submerged";
            out.reloadClip = "combat_speargun_reload_submerged";
            out.drawTime = 0.56666666f;
            out.holsterTime = 0.6333333f;
            return out;
        }
        const std::string base = state.state == ps::kSwimTread || state.state == ps::kSwimSurface
                                     ? "combat_water_surface_"
                                     : "combat_water_submerged_";
        // Each of the three only when the library has it.
        const auto take = [&](std::string& name, float& time, const char* action) {
            if (const std::optional<float> t = clipTime(library, weapon, base + action)) {
                name = base + action;
                time = *t;
            }
        };
        take(out.drawClip, out.drawTime, "equip");
        take(out.holsterClip, out.holsterTime, "unequip");
        take(out.reloadClip, out.reloadTime, "reload");
        return out;
    }
    if (state.state == ps::kVehicle && weapon <= 1) {
        named("combat_pistol_motorcycle_arm", "combat_pistol_motorcycle_disarm", "combat_pistol_motorcycle_reload");
    } else if (traversalWeaponClipStyle(state.state) && weapon <= 1) {
        named(traversalPistolClipName(state.state, "equip"), traversalPistolClipName(state.state, "unequip"),
              traversalPistolClipName(state.state, "reload"));
    }
    return out;
}

} // namespace qz::game
