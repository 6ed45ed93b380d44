#include "app/front/HudUpdate.h"

#include "formats/text/LocalText.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qz::app {
namespace {

constexpr float kTick = 1.0f / 60.0f;
constexpr float kRise = 1.0f / 15.0f;  ///< alpha a shown group gains a tick
constexpr float kFall = 1.0f / 30.0f;  ///< alpha a hidden group loses a tick
constexpr float kHoldSeconds = 3.0f;   ///< how long a shown group stays up
constexpr double kTitleSeconds = 4.0;
constexpr int32_t kNoHighlight = -1;

/// One group's fade: shown groups hold for 3 s and rise, the others count
/// down their hold and rise while it lasts, then fall; a dead player's
/// groups only fall.
void fadeGroup(bool dead, bool shown, float& hold, float& alpha) {
    if (dead) {
        hold = 0.0f;
        alpha = std::max(0.0f, alpha - kFall);
        return;
    }
    if (shown) {
        hold = kHoldSeconds;
        alpha = std::min(1.0f, alpha + kRise);
        return;
    }
    hold = std::max(0.0f, hold - kTick);
    alpha = hold > 0.0f ? std::min(1.0f, alpha + kRise) : std::max(0.0f, alpha - kFall);
}

/// The selector highlight of this tick: health packs 0, flashlight 1,
/// fewer grenades 3, else none (the selector's world flags are not kept by
/// the world).
int32_t selectorHighlight(const HudSnapshot& now, const HudSnapshot& before, bool flashlightNow,
                          bool flashlightBefore) {
    if (now.healthPacks != before.healthPacks) return 0;
    if (flashlightNow != flashlightBefore) return 1;
    if (now.grenades < before.grenades) return 3;
    return kNoHighlight;
}

void countDown(double& seconds) { seconds = std::max(0.0, seconds - 1.0 / 60.0); }

} // namespace

HudSnapshot hudSnapshot(const game::World& world, Hud& hud) {
    HudSnapshot s;
    s.health = world.combat().health().health;
    s.maxHealth = world.combat().health().maxHealth;
    s.adrenaline = world.combat().state().adrenaline;
    s.air = std::max(0.0f, world.water().air());
    const bool wetsuit = world.appearance().wetsuit();
    s.airMeter = world.water().submerged() ? (!wetsuit || world.water().air() < 1.0f) : world.water().air() < 1.0f;
    const int32_t weapon = world.combat().state().weapon;
    s.weapon = weapon;
    const std::array<game::WeaponData, 7>& tuning = world.weaponTuning();
    if (weapon >= 0 && size_t(weapon) < tuning.size()) {
        s.dualWield = tuning[size_t(weapon)].dual ? 1 : 0;
        s.clipSize = tuning[size_t(weapon)].clipSize;
        s.rounds = world.combat().state().clip[size_t(weapon)].first;
        s.rounds2 = world.combat().state().clip[size_t(weapon)].second;
        s.reserve = world.combat().state().reserve[size_t(weapon)];
    }
    s.shotParity = int32_t(world.combat().state().shotsFired & 0x7FFFFFFF);
    s.healthPacks = world.progress().healthPacks();
    s.grenades = world.combat().grenades();
    const size_t ammo = size_t(std::clamp(world.combat().health().tailoring[1], 0, 2));
    s.grenadeCapacity =
        world.anims() ? world.anims()->grenade.maxCarried[ammo] : game::GrenadeTuning{}.maxCarried[ammo];
    hud.weaponSwitch = world.combat().state().weaponSwitchHeld();
    hud.dead = world.player().current.state == game::player_state::kDead;
    return s;
}

void hudTick(Hud& hud, const game::World& world) {
    const bool flashlightBefore = hud.flashlight;
    const HudSnapshot now = hudSnapshot(world, hud);
    const bool flashlightNow = world.flashlight().on();
    const HudSnapshot before = hud.firstUpdate ? now : hud.previous;
    const bool lightBefore = hud.firstUpdate ? flashlightNow : flashlightBefore;
    hud.flashlight = flashlightNow;

    const bool vitals = hud.weaponSwitch || now.health != before.health || now.air < 1.0f || now.airMeter ||
                        std::fabs(now.adrenaline - before.adrenaline) > 0.0001f;
    const bool weaponChanged = now.weapon != before.weapon || now.rounds != before.rounds ||
                               now.rounds2 != before.rounds2 || now.reserve != before.reserve;
    const bool weaponGroup = weaponChanged || now.grenades != before.grenades;
    hud.highlight = selectorHighlight(now, before, flashlightNow, lightBefore);

    fadeGroup(hud.dead, vitals, hud.vitalsHold, hud.vitalsAlpha);
    fadeGroup(hud.dead, weaponGroup, hud.weaponHold, hud.weaponAlpha);
    fadeGroup(hud.dead, hud.highlight != kNoHighlight, hud.selectorHold, hud.selectorAlpha);
    if (hud.highlight != kNoHighlight) hud.selector = hud.highlight;
    if (hud.selectorAlpha <= 0.0f) hud.selector = -1;

    hud.health = now.health;
    hud.maxHealth = now.maxHealth;
    hud.adrenaline = now.adrenaline;
    hud.air = now.air;
    hud.airMeter = now.airMeter;
    hud.weapon = now.weapon;
    hud.dualWield = now.dualWield;
    hud.rounds = now.rounds;
    hud.rounds2 = now.rounds2;
    hud.clipSize = now.clipSize;
    hud.shotParity = now.shotParity;
    hud.healthPacks = now.healthPacks;
    hud.grenades = now.grenades;
    hud.grenadeCapacity = now.grenadeCapacity;
    hud.previous = now;
    hud.firstUpdate = false;

    countDown(hud.pickupTime);
    countDown(hud.titleTime);
    countDown(hud.popupTime);
}

void showPickupNotice(Hud& hud, const std::string& text, double seconds) {
    hud.pickupText = text;
    hud.pickupTime = seconds;
}

void showPopup(Hud& hud, const std::string& text, double seconds) {
    hud.popupText = text;
    hud.popupTime = seconds;
}

void showChapterTitle(Hud& hud, const std::string& title, const std::string& subtitle) {
    hud.titleText = title;
    hud.subtitleText = subtitle;
    hud.titleTime = kTitleSeconds;
}

std::string pickupText(const game::UnitData::Reward& reward, const game::World& world, const formats::LocalText* text) {
    // By the world's kinds: 0 the relic, 1 a treasure, 2 a shard.
    static constexpr int kNames[] = {1252, 1251, 1274};
    const size_t kind = reward.kind;
    const int count = kind < world.progress().found().size() ? world.progress().found()[kind] : 0;
    const std::string name = kind < std::size(kNames) && text ? std::string(text->get(kNames[kind])) : std::string();
    return name.empty() ? std::to_string(count) : name + " " + std::to_string(count);
}

} // namespace qz::app
