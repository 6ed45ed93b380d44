// The player's weapon step: buttons, health packs, death, the weapon
// cycle, switching and drawing, manual aim, drawing progress, reloading
// and firing.

#include "game/combat/WeaponClipNames.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/player/Player.h"
#include "game/world/combat/PlayerCombatStep.h"

#include <algorithm>
#include <vector>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr float kHealCooldown = 2.0f;
constexpr float kHealAmount = 640.0f;
constexpr float kRestartAfter = 3.0f;
constexpr int kHammer = 4;
constexpr const char* kHammerItem = "wp_vuzovozivu";

/// This tick's button edges.
struct Pressed {
    bool draw = false, switchTarget = false, weapon = false, heal = false, interact = false, fire = false;
    bool manual = false, aim = false;
};

Pressed buttonEdges(PlayerCombat& c, const Actions& a) {
    const std::array<bool, 6> down{a.draw, a.switchTarget, a.weapon, a.heal, a.interact, a.fire};
    const std::array<bool, 2> downAim{a.manualAim, a.aim};
    Pressed p;
    p.draw = down[0] && !c.held[0];
    p.switchTarget = down[1] && !c.held[1];
    p.weapon = down[2] && !c.held[2];
    p.heal = down[3] && !c.held[3];
    p.interact = down[4] && !c.held[4];
    p.fire = down[5] && !c.held[5];
    p.manual = downAim[0] && !c.heldAim[0];
    p.aim = downAim[1] && !c.heldAim[1];
    c.held = down;
    c.heldAim = downAim;
    return p;
}

bool ownsHammer(const CombatView& view) { return view.script.gameState().playerFlags.contains(kHammerItem); }

bool headShotRuns(const PlayerCombat& c) { return c.headShot.time >= 0.0f; }

void clearHammer(PlayerCombat& c) { c.hammer = PlayerCombat::Hammer{}; }

bool restricted(const PlayerState& p) { return traversalWeaponClipStyle(p.state).has_value(); }

int bikeMode(CombatHost& host) { return host.riddenBikePhase(); }

void useHealthPack(Combat& combat, CombatHost& host, bool pressed) {
    PlayerCombat& c = combat.state();
    PlayerHealth& h = combat.health();
    if (!pressed || c.healCooldown > 0.0f || host.healthPacks() < 1 || !(h.health > 0.0f)) return;
    c.healCooldown = kHealCooldown;
    c.healthPacksUsed += 1;
    combat.healthPackUses() += 1;
    host.takeHealthPack();
    h.health = std::min(h.maxHealth, h.health + kHealAmount);
}

void cycleWeapon(Combat& combat, const CombatView& view, CombatHost& host, const Pressed& pressed, const Actions& a) {
    PlayerCombat& c = combat.state();
    const PlayerState& p = view.player;
    const bool limited = restricted(p) || p.state == ps::kVehicle;
    if (pressed.weapon && !headShotRuns(c)) {
        std::vector<int> candidates{0};
        if (c.secondary != 0 && (c.secondary == 1 || !limited)) candidates.push_back(c.secondary);
        if (ownsHammer(view) && !limited) candidates.push_back(kHammer);
        if (c.secondary >= 2 && limited) c.want = 0;
        if (candidates.size() == 1) {
            c.want = 0;
        } else {
            const auto at = std::find(candidates.begin(), candidates.end(), c.want);
            c.want = at == candidates.end() || at + 1 == candidates.end() ? 0 : *(at + 1);
            c.redraw = c.redraw || c.drawn;
        }
    }
    if ((restricted(p) || (p.state == ps::kVehicle && bikeMode(host) == 2)) && c.want >= 2 &&
        (pressed.draw || a.fire || a.aim)) {
        c.want = 0;
        c.redraw = true;
    }
}

bool weaponsAllowed(const Combat& combat, const CombatView& view, CombatHost& host, int want) {
    const PlayerState& p = view.player;
    if (headShotRuns(combat.state())) return true;
    if (p.state == ps::kVehicle) return bikeMode(host) == 2 && want < 2;
    if (restricted(p)) return want < 2;
    if (p.waterIndex < 0) return (p.state >= 0 && p.state <= 8) || p.state == ps::kHit;
    const int s = p.state;
    return s == ps::kSwimTread || s == ps::kSwimSurface || s == ps::kSwimUnder || s == ps::kSurfacing ||
           s == ps::kHit || s == ps::kSwimDodge;
}

void switchOrDraw(Combat& combat, const CombatView& view, CombatHost& host, const Pressed& pressed, const Actions& a) {
    PlayerCombat& c = combat.state();
    if (c.weapon != c.want) {
        c.drawn = false;
        c.reload = 0.0f;
        clearHammer(c);
        if (c.drawT > 0.0f) return;
        c.previous = c.weapon;
        c.weapon = c.want;
        c.drawn = c.redraw && (headShotRuns(c) || weaponsAllowed(combat, view, host, c.want));
        c.cooldown = 0.0f;
        c.hand = 0;
        c.redraw = false;
        c.spread = view.weapons[std::size_t(c.weapon)].spreadMin;
        return;
    }
    if (!weaponsAllowed(combat, view, host, c.want)) {
        c.drawn = false;
    } else if (c.redraw) {
        c.drawn = true;
        c.redraw = false;
    } else if (pressed.draw) {
        c.drawn = !c.drawn;
    } else if ((a.fire || a.aim) && !c.drawn) {
        c.drawn = true;
    }
}

void manualAim(Combat& combat, const CombatView& view, CombatHost& host, const Pressed& pressed, const Actions& a) {
    PlayerCombat& c = combat.state();
    const PlayerState& p = view.player;
    const bool allowed = ((p.state >= 0 && p.state <= 4) || p.state == ps::kLand) && p.waterIndex < 0 &&
                         p.grappleTarget == 0 && !host.cameraZoomed() && !host.splineCameraActive() &&
                         combat.health().health > 0.0f && !headShotRuns(c);
    if (!allowed) {
        c.manualAim = false;
        return;
    }
    if (!c.manualAim) {
        if (pressed.manual && !a.aim && p.state >= 0 && p.state <= 4) c.manualAim = true;
    } else if (pressed.manual || pressed.aim) {
        c.manualAim = false;
    }
    if (c.manualAim && !c.drawn && c.weapon == c.want && !c.redraw) c.drawn = true;
}

void advanceDraw(Combat& combat, const CombatView& view, float dt) {
    PlayerCombat& c = combat.state();
    const HandlingClips clips = weaponHandlingClips(view.anims, view.player, c.weapon);
    if (c.drawn)
        c.drawT = clips.drawTime > 0.0f ? std::min(1.0f, c.drawT + dt / clips.drawTime) : 1.0f;
    else
        c.drawT = clips.holsterTime > 0.0f ? std::max(0.0f, c.drawT - dt / clips.holsterTime) : 0.0f;
}

void advanceTimers(Combat& combat, const CombatView& view, float dt) {
    PlayerCombat& c = combat.state();
    const WeaponData& data = view.weapons[std::size_t(c.weapon)];
    c.sinceShot[0] += dt;
    c.sinceShot[1] += dt;
    c.cooldown = std::max(0.0f, c.cooldown - dt);
    c.spread = c.drawn ? std::max(data.spreadMin, c.spread - data.spreadRecovery * 30.0f * dt) : data.spreadMin;
    if (c.reload <= 0.0f) return;
    c.reload -= dt;
    if (c.reload > 0.0f) return;
    c.reload = 0.0f;
    auto& [first, second] = c.clip[std::size_t(c.weapon)];
    int32_t& reserve = c.reserve[std::size_t(c.weapon)];
    if (data.unlimitedAmmo) {
        first = data.clipSize;
        if (data.dual) second = data.clipSize;
        return;
    }
    const auto fill = [&](int32_t& count) {
        const int32_t take = std::max(0, std::min(reserve, data.clipSize - count));
        count += take;
        reserve -= take;
    };
    fill(first);
    if (data.dual) fill(second);
}

/// One trigger pull when the weapon is ready; the firing hand.
int fire(Combat& combat, const CombatView& view, CombatHost& host, const Actions& a) {
    PlayerCombat& c = combat.state();
    const PlayerState& p = view.player;
    const WeaponData& data = view.weapons[std::size_t(c.weapon)];
    const bool pair = data.dual && !restricted(p) && p.state != ps::kVehicle;
    const int h = pair ? c.hand : 0;
    if (!a.fire || c.drawT < 1.0f || c.reload > 0.0f || c.cooldown > 0.0f) return h;
    auto& counts = c.clip[std::size_t(c.weapon)];
    int32_t& count = h == 0 ? counts.first : counts.second;
    const bool canReload = data.unlimitedAmmo || c.reserve[std::size_t(c.weapon)] > 0;
    const HandlingClips clips = weaponHandlingClips(view.anims, p, c.weapon);
    if (count > 0) {
        combat.fireWeapon(h, view, host);
        count -= 1;
        c.cooldown = data.fireInterval;
        if (pair) c.hand = 1 - c.hand;
        const bool empty = pair ? counts.first <= 0 && counts.second <= 0 : counts.first <= 0;
        if (empty && canReload) c.reload = clips.reloadTime;
    } else if (canReload) {
        c.reload = clips.reloadTime;
    } else if (c.weapon != 0) {
        c.want = 0;
        c.redraw = true;
    }
    return h;
}

} // namespace

void Combat::tickCombat(const Actions& a, float dt, const CombatView& view, CombatHost& host, Player& player) {
    Combat& combat = *this;
    PlayerCombat& c = combat.state();
    c.shots.clear();
    combat.tickProjectiles(dt, view, host);
    tickHealth(combat.health(), player.current.fallDrop, dt);
    const Pressed pressed = buttonEdges(c, a);
    c.healCooldown = std::max(0.0f, c.healCooldown - dt);
    useHealthPack(combat, host, pressed.heal);
    tickAdrenalineDrain(c, view.anims, dt);
    const int state = player.current.state;
    if (state == ps::kDead) {
        c.deathTime += dt;
        if (c.deathTime >= kRestartAfter) host.requestRestore();
        return;
    }
    if (combat.health().health <= 0.0f && state != ps::kJumpPrep && state != ps::kJump && state != ps::kFall) {
        startDeath(combat, view, player);
        return;
    }
    if (c.want == kHammer && !ownsHammer(view)) {
        c.want = 0;
        clearHammer(c);
    }
    cycleWeapon(combat, view, host, pressed, a);
    switchOrDraw(combat, view, host, pressed, a);
    manualAim(combat, view, host, pressed, a);
    advanceDraw(combat, view, dt);
    advanceTimers(combat, view, dt);
    // The keep test runs holstered too (it drops the target); acquiring and
    // cycling only with the weapons out.
    combat.updateTargetLock(a, pressed.switchTarget, view);
    if (!c.drawn) {
        clearHammer(c);
        c.second = nullptr;
        switchAdrenalineOff(c, view.anims);
        if (headShotRuns(c)) combat.tickHeadShot(a, false, 0, dt, view);
        return;
    }
    combat.updateAim(dt, view, player.current);
    combat.updateSecondTarget(dt, view);
    toggleAdrenaline(c, view.anims, pressed.manual);
    combat.startHeadShot(view, host, player);
    int hand = 0;
    if (!headShotRuns(c)) {
        if (c.weapon == kHammer)
            combat.tickHammer(a, pressed.interact, dt, view, host);
        else
            hand = fire(combat, view, host, a);
    }
    if (headShotRuns(c)) combat.tickHeadShot(a, pressed.fire, hand, dt, view);
}

} // namespace qz::game
