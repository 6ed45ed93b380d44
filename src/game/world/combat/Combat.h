#pragma once

// The player's combat, one per World: the player combat and health records,
// the melee record with the carried (hosted) objects' types and the released
// objects' reach, the grenades and their throw, the hostile projectiles and
// blasts, the targetable list and its tuning, and the caches the weapon step
// reads once per object name.
//
// Reads (through CombatView): the animation library, the weapon tuning, the
// player's state (now and at the tick's start) and tuning, the script
// objects and game state, the merged collision, the camera's pose and eye
// height, the player's bones, the loaded units, the pickups found and whether
// the camera is under water; through CombatHost the enemy a target is, the
// uber objects' places and sections, the ridden bike, the camera zoom and
// spline camera, the health packs, the object models, the physics bodies'
// places, the pickup spot in reach and the object in the player's hands.
// Changes: its own state; the targets it hits; the player handed in (the aim
// turn, the head shot's walk, the death clip, the melee, carry and dodge
// moves, the grenade throw and the knock-down); through CombatHost the
// player's damage, explosions, the uber and script objects it hits, the
// player's owned items, the health packs, the restart request, the clip
// library and the World's messages; through CombatHost too the carried
// objects (held, let loose, stowed), the enemies it strikes and the physics
// bodies its explosions push.

#include "game/anim/MeleeTuning.h"
#include "game/combat/Damageable.h"
#include "game/combat/HostedType.h"
#include "game/combat/PlayerCombat.h"
#include "game/combat/PlayerHealth.h"
#include "game/combat/WeaponMount.h"
#include "game/combat/WeaponData.h"
#include "game/world/combat/CombatRecords.h"
#include "game/world/player/PlayerState.h"
#include "input/Actions.h"

#include <nlohmann/json.hpp>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::script {
struct Object;
}

namespace qz::game {

struct CombatView;
class CombatHost;
class Player;

/// What the saved combat state reads of the other parts: the enemies that
/// name its targets.
struct CombatSaveView {
    /// The enemy uid of a target; 0 for a target that is no enemy.
    std::function<int(const Damageable*)> uidOf;
};

/// What reading a saved combat state back reads of the other parts.
struct CombatRestoreView {
    /// The enemy of a uid as a target; null when none.
    std::function<Damageable*(int)> targetOf;
    /// The weapon tuning the restored clips and spread follow.
    const std::array<WeaponData, 7>& weapons;
    /// Seconds the time scale takes back to 1 (the player object's tuning),
    /// for a state saved without its ramps.
    float timeRampSeconds = 0.0f;
    /// Registers a restored head shot's clip ("object:clip") with the
    /// player's library again; empty: nothing is registered.
    std::function<void(const std::string&)> headShotClip{};
};

/// The kickable object nearest to the player's feet.
struct KickTarget {
    int uid = 0;            ///< 0 none
    float topHeight = 0.0f; ///< its top above the player's feet, units
};

/// The World's combat state and its saved forms.
class Combat {
public:
    /// The records at their starts: the player's clips and spread from the
    /// weapon tuning `weapons`, full health, no grenade, nothing in flight.
    explicit Combat(const std::array<WeaponData, 7>& weapons) : combat_(weapons) {}

    // --- The player's records ---
    /// The player combat state: weapons, clips, aim, target lock, shots of
    /// the tick, adrenaline, time scales, head shot, hammer and ragdoll.
    PlayerCombat& state() { return combat_; }
    const PlayerCombat& state() const { return combat_; }
    /// The player's health, its clocks, damage factor and tailoring levels.
    PlayerHealth& health() { return health_; }
    const PlayerHealth& health() const { return health_; }

    // --- Health, tailoring and weapons given ---
    /// The maximum health for the health tailoring level and the upgrades
    /// found (`view.collected`), health points.
    float maxHealth(const CombatView& view) const;
    /// Stores the five tailoring levels (enemies, ammunition, health, grip,
    /// scripts) and applies them to the health (scaled to the new maximum),
    /// the ammunition reserves and the grenades carried.
    void applyTailoring(const std::array<int32_t, 5>& levels, const CombatView& view);
    /// The reserve a pickup of `weapon` gives: the weapon's chapter-start
    /// reserve in `weapons` at the ammunition level (0 for an unknown weapon).
    int weaponPickupAmount(int weapon, const std::array<WeaponData, 7>& weapons) const;
    /// Grants `weapon` with `ammo` reserve (capped by the ammunition level);
    /// the hammer becomes an owned item of the host's.
    void giveWeapon(int weapon, int ammo, const CombatView& view, CombatHost& host);
    /// Makes `weapon` the secondary weapon, as the menu's choice does: a
    /// wanted secondary is replaced by it (drawn again when the weapons are
    /// out); the hammer and the secondary already carried change nothing.
    void chooseSecondary(int weapon);
    /// Kills the player: damage of kind 6 equal to the health.
    void killPlayer();

    // --- Melee and carried objects ---
    /// The melee record: the running move, the carry controls' last presses
    /// and the released objects being tracked (saved with the objects).
    MeleeState& melee() { return melee_; }
    const MeleeState& melee() const { return melee_; }
    /// The hosted types by object name, each read once; null: the object
    /// has no hosted data.
    std::map<std::string, std::unique_ptr<const HostedType>>& hostedTypes() { return hostedTypes_; }
    const std::map<std::string, std::unique_ptr<const HostedType>>& hostedTypes() const { return hostedTypes_; }
    /// How far each object's collision reaches from its body origin (at
    /// least 40 units), by object name: the released-object tracking's reach.
    std::map<std::string, float>& releasedReach() { return releasedReach_; }
    /// The player may start a melee move.
    bool playerCanAct(const CombatView& view, const CombatHost& host) const;
    /// The Damageable the player would kick (`downedOnly`: finish off);
    /// null when none.
    Damageable* meleeTarget(bool downedOnly, const CombatView& view, const CombatHost& host) const;
    /// The nearest kickable uber object at the player's feet.
    KickTarget kickableObject(const CombatView& view, const CombatHost& host) const;
    /// A melee hit at `point` within `radius` on the targetable list (the
    /// target always) and the uber objects; true when anything was hit.
    bool meleeStrike(glm::vec3 point, Damageable* target, int objectUid, const MeleeAttack& damage, float radius,
                     const CombatView& view, CombatHost& host);
    /// The hosted type of an object name, read once from its object file
    /// (its role clips added to the host's clip library); null when it has
    /// none. A malformed file warns "<name>: <text>" once.
    const HostedType* hostedType(const std::string& objectName, const CombatView& view, CombatHost& host);
    /// The cached hosted type of the object name; null when it has none or
    /// was never asked for.
    const HostedType* cachedHostedType(const std::string& objectName) const;
    /// Starts picking `object` up: `player` turns to it and plays its
    /// pick-up move, or, without the move's clip or when he may not act,
    /// holds it at once.
    void startHostedPickup(const script::Object& object, const CombatView& view, CombatHost& host, Player& player);
    /// The carrying controls early in the tick: the swallowed interact
    /// press, the fresh presses, put-down, throw and letting go, and the
    /// dodges with empty hands; clears the actions it uses.
    void handleCarried(Actions& actions, const CombatView& view, CombatHost& host, Player& player);
    /// Lets go of the held object with this launch velocity (units per
    /// second), tracked afterwards; `thrown` makes it hurt for 1.5 s.
    void releaseHeld(bool thrown, glm::vec2 velocityXY, float velocityZ, const CombatView& view, CombatHost& host);
    /// Where the carried object is held before the wall sweep, world units.
    glm::vec3 hostedHoldPoint(const CombatView& view) const;
    /// Where the carried object is held, swept from the player's body, world units.
    glm::vec3 hostedHoldPosition(const CombatView& view, const CombatHost& host) const;
    /// The melee step of `dt` seconds: released objects, the running move,
    /// a new move on a fresh unused interact press (`allowStart`). A
    /// started move clears interact in `actions`.
    void tickMelee(Actions& actions, bool allowStart, float dt, const CombatView& view, CombatHost& host,
                   Player& player);

    // --- Grenades ---
    /// The grenades the player carries.
    int& grenades() { return grenades_; }
    int grenades() const { return grenades_; }
    /// The grenades in the world, in throw order.
    std::vector<Grenade>& grenadeList() { return grenadeList_; }
    const std::vector<Grenade>& grenadeList() const { return grenadeList_; }
    /// Seconds into the grenade throw clip; negative while no throw runs.
    float& throwTime() { return throwTime_; }
    float throwTime() const { return throwTime_; }
    /// The point the running throw aims at, world units.
    glm::vec3& throwTarget() { return throwTarget_; }
    glm::vec3 throwTarget() const { return throwTarget_; }
    /// Seconds before the next throw may start.
    float& throwCooldown() { return throwCooldown_; }
    float throwCooldown() const { return throwCooldown_; }
    /// Last tick's grenade action.
    bool& grenadeHeld() { return grenadeHeld_; }
    bool grenadeHeld() const { return grenadeHeld_; }
    /// The grenades that went off this tick, in order; the grenade step
    /// empties it before it runs.
    std::vector<GrenadeExplosion>& grenadeExplosions() { return grenadeExplosions_; }
    const std::vector<GrenadeExplosion>& grenadeExplosions() const { return grenadeExplosions_; }
    /// The explosion points of this tick (grenades and blasts), world units;
    /// the grenade step empties it.
    std::vector<glm::vec3>& blastPoints() { return blastPoints_; }
    const std::vector<glm::vec3>& blastPoints() const { return blastPoints_; }
    /// The blasts waiting their countdown (queued by uber objects).
    std::vector<PendingBlast>& pendingBlasts() { return pendingBlasts_; }
    const std::vector<PendingBlast>& pendingBlasts() const { return pendingBlasts_; }
    /// The grenade step of `dt` seconds: the throw on a fresh grenade press,
    /// the grenades' flight and their explosions.
    void tickGrenades(const Actions& actions, float dt, const CombatView& view, CombatHost& host, Player& player);
    /// Throws `player` to the ground along the push (units per second).
    void knockPlayer(float pushX, float pushY, const CombatView& view, CombatHost& host, Player& player);

    // --- Hostile projectiles ---
    /// Scripted shooters' weapon data by object name, each computed once;
    /// an empty entry: the name has none.
    std::map<std::string, std::optional<ShooterWeapon>>& shooterWeapons() { return shooterWeapons_; }
    const std::map<std::string, std::optional<ShooterWeapon>>& shooterWeapons() const { return shooterWeapons_; }
    /// The cached weapon data of a shooter object name (its object and its
    /// projectile's object read from the view's archive set and the loaded
    /// units' object list); null when it has none. A malformed file warns
    /// "<name>: <text>" once.
    const ShooterWeapon* shooterWeapon(const std::string& objectName, const CombatView& view, CombatHost& host);
    /// Object `shooterUid` fires its weapon at object `targetUid`, or at the
    /// player for 0: a hostile projectile from the shooter's place towards
    /// the target's; true when one was made.
    bool fireScriptedWeapon(int shooterUid, int targetUid, const CombatView& view, CombatHost& host);
    /// The hostile projectiles in flight.
    std::vector<HostileProjectile>& hostile() { return hostile_; }
    const std::vector<HostileProjectile>& hostile() const { return hostile_; }
    /// The hostile projectiles' impact points of this tick, world units.
    std::vector<glm::vec3>& hostileImpacts() { return hostileImpacts_; }
    const std::vector<glm::vec3>& hostileImpacts() const { return hostileImpacts_; }

    // --- Targets ---
    /// The targetable list: enemies and practice targets, not owned; entries
    /// may be null. Its order breaks every tie of the target lists.
    std::vector<Damageable*>& damageables() { return damageables_; }
    const std::vector<Damageable*>& damageables() const { return damageables_; }
    /// How the weapons choose targets.
    const TargetTuning& targetTuning() const { return targetTuning_; }
    /// Whether `target` is an entry of the targetable list.
    bool isListed(const Damageable* target) const;
    /// The saved form of a target: an enemy's uid (`view`), else the
    /// complement of its index in the targetable list (a negative number),
    /// 0 for none.
    int32_t targetKey(const Damageable* target, const CombatSaveView& view) const;

    // --- The weapon step ---
    /// One weapon step of `dt` seconds (scaled): projectiles, health,
    /// buttons, health packs, death, drawing, switching, manual aim,
    /// reloading, targets, aim, the head shot and firing; `player` is the
    /// state the view reads, turned by the aim and the head shot, and plays
    /// the death clip.
    void tickCombat(const Actions& actions, float dt, const CombatView& view, CombatHost& host, Player& player);

    // --- The weapon step's parts ---
    /// The keep test, then (weapons drawn, no head shot running) acquiring
    /// and cycling the target; `switchPressed` is the switch button's edge.
    void updateTargetLock(const Actions& actions, bool switchPressed, const CombatView& view);
    /// The off-hand target of a two-handed pair over `dt` seconds.
    void updateSecondTarget(float dt, const CombatView& view);
    /// The aim point (the target's, else along the camera's line), the turn
    /// of `player` (the state the view reads) towards it while standing and
    /// the aim angles, over `dt` seconds.
    void updateAim(float dt, const CombatView& view, PlayerState& player);
    /// One trigger pull of the current weapon from `hand` (0 or 1): its
    /// pellets' rays or projectiles, the spread and the shot records.
    void fireWeapon(int hand, const CombatView& view, CombatHost& host);
    /// The player's projectiles, then the hostile ones, over `dt` seconds.
    void tickProjectiles(float dt, const CombatView& view, CombatHost& host);
    /// Whether a head-shot sequence may start now.
    bool canHeadShot(const CombatView& view, const CombatHost& host) const;
    /// Starts the head shot asked for this tick (when one may start): the
    /// stand-off spot `player` walks to with the target's clip, the
    /// target's reaction.
    void startHeadShot(const CombatView& view, CombatHost& host, Player& player);
    /// One step of a running head-shot sequence.
    void tickHeadShot(const Actions& actions, bool firePressed, int hand, float dt, const CombatView& view);
    /// The hammer's clips and their events while weapon 4 is out.
    void tickHammer(const Actions& actions, bool interactPressed, float dt, const CombatView& view, CombatHost& host);

    // --- Where the weapons show ---
    /// Where `weapon` sits on the player for `hand` (0 or 1): in the hand once
    /// its draw clip has passed the switch moment, else in its holster;
    /// empty when it shows nowhere (or without an animation library).
    std::optional<WeaponMount> weaponMount(int weapon, int hand, const CombatView& view) const;

    // --- Counters the game's event log compares tick by tick ---
    /// Health packs used since the World was made; +1 per use.
    int& healthPackUses() { return healthPackUses_; }
    int healthPackUses() const { return healthPackUses_; }

    // --- The saved combat state ---
    /// The combat state as JSON: the weapons, guns, adrenaline, the state of
    /// the weapon step, the health clocks and the hostile projectiles. Reads only.
    nlohmann::json save(const CombatSaveView& view) const;
    /// Reads a save value back; never throws: each fallback is noted as a
    /// "combat state: ..." line of `messages` (a value that is not an object,
    /// or has no weapon names, restores nothing).
    void restore(const nlohmann::json& state, const CombatRestoreView& view, std::vector<std::string>& messages);
    /// Reads a checkpoint's saved combat state back: as restore, but the
    /// player keeps the state of his weapon step, his health clocks and the
    /// health packs used, and takes the handguns ("pistols").
    void restoreAtCheckpoint(const nlohmann::json& state, const CombatRestoreView& view,
                             std::vector<std::string>& messages);
    /// The combat state of a respawn without a checkpoint state to apply: a
    /// fresh one from the weapon tuning `weapons` keeping the secondary
    /// weapon, every weapon's ammunition, the generator state and the health
    /// packs used.
    void resetForRespawn(const std::array<WeaponData, 7>& weapons);
    /// Puts back a copy of state() taken earlier (a restore that failed part way).
    void restoreState(PlayerCombat state) { combat_ = std::move(state); }
    /// Sets the grenades carried.
    void setGrenades(int count) { grenades_ = count; }
    /// Sets the maximum health, health points.
    void setMaxHealth(float points) { health_.maxHealth = points; }
    /// Sets the current health, health points.
    void setHealth(float points) { health_.health = points; }
    /// Full health after a respawn: the health at its maximum, regenerating
    /// from the maximum as of now, no hit reaction and no last damage kind.
    void refillHealth();

    // --- The saved melee record ---
    /// The melee record as the "melee" value of the objects state.
    nlohmann::json saveMelee() const;
    /// Reads a saveMelee value back: the record is reset first, then read;
    /// throws std::runtime_error "melee move <n>" for a move outside 0..9,
    /// the JSON library's errors for wrong types.
    void loadMelee(const nlohmann::json& melee);
    /// The melee record as the objects state keeps it: the released objects'
    /// places relative to `frame` (world units); with no frame they are left
    /// out, and so is the tracking of those objects.
    nlohmann::json saveMelee(const std::optional<glm::vec3>& frame) const;
    /// Puts a melee record read from the objects state in place, its places
    /// taken relative to `frame`; with no frame (the unit it was written in
    /// is not loaded) its released objects are no longer tracked.
    void restoreMelee(MeleeState melee, const std::optional<glm::vec3>& frame);

private:
    PlayerCombat combat_;   ///< the player combat state
    PlayerHealth health_;   ///< the player's health
    MeleeState melee_;      ///< the melee record
    std::map<std::string, std::unique_ptr<const HostedType>> hostedTypes_; ///< hosted types by object name
    std::map<std::string, float> releasedReach_; ///< collision reach by object name, units
    int grenades_ = 0;                             ///< grenades carried
    std::vector<Grenade> grenadeList_;             ///< grenades in the world, in throw order
    float throwTime_ = -1.0f;                      ///< seconds into the throw clip, negative none
    glm::vec3 throwTarget_{0.0f};                  ///< the running throw's aim point, world units
    float throwCooldown_ = 0.0f;                   ///< seconds before the next throw
    bool grenadeHeld_ = false;                     ///< last tick's grenade action
    std::vector<GrenadeExplosion> grenadeExplosions_; ///< grenades that went off this tick
    std::vector<glm::vec3> blastPoints_;           ///< explosion points of this tick
    std::vector<PendingBlast> pendingBlasts_;      ///< blasts counting down
    std::map<std::string, std::optional<ShooterWeapon>> shooterWeapons_; ///< shooter data by object name
    std::vector<HostileProjectile> hostile_;       ///< hostile projectiles in flight
    std::vector<glm::vec3> hostileImpacts_;        ///< hostile impacts of this tick
    std::vector<Damageable*> damageables_;         ///< the targetable list, not owned
    TargetTuning targetTuning_;                    ///< target choice tuning
    int healthPackUses_ = 0;                       ///< health packs used
};

} // namespace qz::game
