// Where each weapon sits on the player: in the hand once the draw clip has
// passed its switch moment, otherwise in its holster (or nowhere).

#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponClipNames.h"
#include "game/combat/WeaponList.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/PlayerCombatStep.h"

namespace qz::game {
namespace {

constexpr int kHammer = kWeaponHammer;
constexpr int kPistols = 0;
constexpr const char* kHammerItem = "wp_vuzovozivu";

/// The marker-table entry that `markers` entry `slot` of the weapon names.
std::optional<WeaponMount> markerMount(const AnimLibrary& lib, const WeaponData& data, int slot) {
    const auto at = lib.markers.find(data.markers[std::size_t(slot)]);
    if (at == lib.markers.end()) return std::nullopt;
    return WeaponMount{at->second.bone, at->second.transform};
}

/// Whether the current weapon is in the hand: the draw clip has reached its
/// switch moment (events 118-120, else half way), or the holster clip has
/// not yet reached its own (event 116, else half way).
bool inHand(const PlayerCombat& c, const PlayerState& player, const AnimLibrary& lib, int weapon) {
    const WeaponData& data = lib.weapons[std::size_t(weapon)];
    const HandlingClips clips = weaponHandlingClips(&lib, player, weapon);
    if (c.drawn) {
        const std::optional<int32_t> frame = data.clipEventFrame(clips.drawClip, {118, 119, 120});
        const float at = frame ? float(*frame) / 30.0f : clips.drawTime * 0.5f;
        return c.drawT * clips.drawTime >= at;
    }
    const std::optional<int32_t> frame = data.clipEventFrame(clips.holsterClip, {116});
    const float at = frame ? float(*frame) / 30.0f : clips.holsterTime * 0.5f;
    return (1.0f - c.drawT) * clips.holsterTime < at;
}

} // namespace

std::optional<WeaponMount> Combat::weaponMount(int weapon, int hand, const CombatView& view) const {
    if (!view.anims || weapon < 0 || weapon >= kWeaponCount || hand < 0 || hand > 1) return std::nullopt;
    const AnimLibrary& lib = *view.anims;
    const PlayerCombat& c = combat_;
    const WeaponData& data = lib.weapons[std::size_t(weapon)];
    const bool current = weapon == c.weapon;
    const bool held = current && inHand(c, view.player, lib, weapon);
    if (weapon == kHammer) {
        if (hand != 0) return std::nullopt;
        if (current) return markerMount(lib, data, held ? 0 : 2);
        if (!view.script.gameState().playerFlags.contains(kHammerItem)) return std::nullopt;
        return markerMount(lib, data, 2);
    }
    if (kWeaponList[std::size_t(weapon)].longGun) {
        if (hand != 0 || !(current || weapon == c.secondary)) return std::nullopt;
        if (!held) return markerMount(lib, data, 2);
        if (lib.markers.empty()) return WeaponMount{55, glm::mat4(1.0f)};
        return markerMount(lib, data, 0);
    }
    const int state = view.player.state;
    const bool oneHanded = state == player_state::kVehicle || traversalWeaponClipStyle(state).has_value();
    if (held && !(hand == 1 && oneHanded)) {
        if (lib.markers.empty()) return WeaponMount{hand == 0 ? 80 : 55, glm::mat4(1.0f)};
        return markerMount(lib, data, hand);
    }
    if (weapon != kPistols && weapon != c.secondary) return std::nullopt;
    return markerMount(lib, data, 2 + hand);
}

} // namespace qz::game
