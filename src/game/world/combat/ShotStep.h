#pragma once

// The helpers of the player's shots: target lists, the muzzle, the pellets'
// spread, the shot probe and a ray's resolution, the adrenaline a hit gives,
// the hammer's blast, the grenades' flight time and the weapon data of the
// shooters that scripts fire (Combat::fireScriptedWeapon).

#include "formats/ObjectList.h"
#include "game/world/combat/CombatRecords.h"
#include "input/Actions.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::game {

class Combat;
class CombatHost;
struct AnimLibrary;
struct CombatView;
struct PlayerCombat;

// --- Targets ---

/// The ordered target list: the lock list (`lockMode`) or the soft list.
/// Never holds null; reads only.
std::vector<Damageable*> buildTargetList(const Combat& combat, const CombatView& view, bool lockMode);

// --- Shots ---

/// The muzzle frame of the current weapon in `hand`, world space.
glm::mat4 muzzleFrame(const Combat& combat, const CombatView& view, int hand);
/// The pellet direction of one pellet: `d` turned by the two draws of a
/// generator step pair (r1, r2) within `spread` degrees, about `axis` and
/// then about +z.
glm::vec3 pelletDirection(glm::vec3 d, glm::vec3 axis, float spread, uint64_t r1, uint64_t r2);
/// One step of the combat generator.
inline uint64_t combatStep(uint64_t r) { return r * 1664525u + 1013904223u; }
/// A draw of a generator value: ((r >> 8) & 0xFFFF) / 65535.
inline float combatDraw(uint64_t r) { return float((r >> 8) & 0xFFFFu) / 65535.0f; }
/// The nearest hit along a ray (`direction` a unit vector) within
/// `maxDistance`: the level and its pieces, the living targets, never the
/// objects with the two skipped uids.
ShotProbe probeShot(const Combat& combat, const CombatView& view, glm::vec3 origin, glm::vec3 direction,
                    float maxDistance, int skipUidA, int skipUidB);
/// Traces and resolves one ray of a shot of `weapon`: fills `to`, `hit`,
/// `target` and `damage` of `record`; returns whether something was hit.
bool resolveShot(Combat& combat, const CombatView& view, CombatHost& host, int weapon, bool submerged,
                 ShotRecord& record, glm::vec3 origin, glm::vec3 direction, float maxDistance, float travelled);
/// The adrenaline gauge's gain for `gain` health points taken off a target
/// (rounded to a whole number); nothing while a head shot is ready.
void gainAdrenaline(PlayerCombat& c, const AnimLibrary* anims, float gain);
/// The damage of `weapon` at distance `d`.
float shotDamage(const WeaponData& weapon, bool submerged, float d);

// --- The hammer ---

/// The hammer's ground blast around the player.
void hammerBlast(const Combat& combat, const CombatView& view, CombatHost& host);

// --- Grenades ---

/// The flight time of a grenade thrown from height `fromZ` to `toZ`.
float grenadeFlightTime(float launchSpeed, float gravity, float fromZ, float toZ);

// --- Scripted weapon fire ---

/// The weapon data of a scripted shooter, computed from the archive set and
/// the object list `objectNames` (which names its projectile); empty when
/// the name has none. A malformed file throws vrx::FormatError.
std::optional<ShooterWeapon> readShooterWeapon(const vrx::BigfileSet& bigfiles, const formats::ObjectNames& objectNames,
                                               std::string_view name);

} // namespace qz::game
