// Weapons that level scripts fire: the shooter's weapon data read from its
// object and its projectile's object, cached by name, and the fire request
// that launches a hostile projectile.

#include "formats/ObjectList.h"
#include "game/combat/ObjectRef.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/ShotStep.h"
#include "vrx/FormatError.h"

#include <glm/geometric.hpp>

namespace qz::game {
namespace {

constexpr int32_t kProjectileKind = 2;

/// The object list the loaded units carry; empty when none does.
const formats::ObjectNames& unitObjectNames(const std::vector<LoadedUnit>& units) {
    static const formats::ObjectNames none;
    for (const LoadedUnit& unit : units)
        if (unit.objectNames) return *unit.objectNames;
    return none;
}

} // namespace

std::optional<ShooterWeapon> readShooterWeapon(const vrx::BigfileSet& bigfiles, const formats::ObjectNames& objectNames,
                                               std::string_view name) {
    const std::optional<ObjectRef> shooter = loadObjectDrm(bigfiles, name);
    if (!shooter) return std::nullopt;
    const SectionFields s = shooter->recordFields();
    const std::optional<uint16_t> projectileId = s.u16(230);
    const std::optional<float> speed = s.f32(240);
    if (!projectileId || !speed || !(*speed > 0.0f)) return std::nullopt;

    const auto entry = objectNames.find(*projectileId);
    if (entry == objectNames.end()) return std::nullopt;

    const std::optional<ObjectRef> projectile = loadObjectDrm(bigfiles, entry->second);
    if (!projectile) return std::nullopt;
    const SectionFields p = projectile->recordFields();
    const std::optional<int32_t> kind = p.i32(24), blastKind = p.i32(68), frames = p.i32(128);
    const std::optional<float> direct = p.f32(52), maxDamage = p.f32(72), radius = p.f32(76), minDamage = p.f32(80),
                               lift = p.f32(84), nearPush = p.f32(88), farPush = p.f32(92);
    if (!kind || *kind != kProjectileKind || !blastKind || *blastKind != kProjectileKind) return std::nullopt;
    if (!frames || !direct || !maxDamage || !radius || !minDamage || !lift || !nearPush || !farPush) return std::nullopt;
    if (!(*radius > 0.0f) || *frames <= 0) return std::nullopt;

    ShooterWeapon w;
    w.objectName = std::string(name);
    w.projectileName = entry->second;
    w.speed = *speed * 30.0f;
    w.directDamage = *direct;
    w.blast = BlastDefinition{*maxDamage, *minDamage, *radius, *nearPush, *farPush, *lift};
    w.lifetime = float(*frames) / 30.0f;
    return w;
}

const ShooterWeapon* Combat::shooterWeapon(const std::string& objectName, const CombatView& view, CombatHost& host) {
    auto cached = shooterWeapons_.find(objectName);
    if (cached == shooterWeapons_.end()) {
        std::optional<ShooterWeapon> computed;
        if (const vrx::BigfileSet* archive = view.script.archive()) {
            try {
                computed = readShooterWeapon(*archive, unitObjectNames(view.units), objectName);
            } catch (const vrx::FormatError& e) {
                host.warn(objectName + ": " + e.what());
            }
        }
        cached = shooterWeapons_.emplace(objectName, std::move(computed)).first;
    }
    return cached->second ? &*cached->second : nullptr;
}

bool Combat::fireScriptedWeapon(int shooterUid, int targetUid, const CombatView& view, CombatHost& host) {
    const script::Object* shooter = view.script.findObject(shooterUid);
    if (!shooter) return false;
    const std::string name = shooter->name;
    const ShooterWeapon* weapon = shooterWeapon(name, view, host);
    if (!weapon) return false;
    glm::vec3 target = view.player.position;
    if (targetUid != 0) {
        const script::Object* aimed = view.script.findObject(targetUid);
        if (!aimed) return false;
        target = glm::vec3(host.attachedTransform(*aimed)[3]);
    }
    // attachedTransform may look objects up again: find the shooter anew.
    shooter = view.script.findObject(shooterUid);
    if (!shooter) return false;
    const glm::vec3 start = glm::vec3(host.attachedTransform(*shooter)[3]);
    const glm::vec3 d = target - start;
    const float m = glm::length(d);
    if (m < 0.001f) return false;
    hostile_.push_back({weapon->objectName, shooterUid, start, d / m * weapon->speed, 0.0f});
    return true;
}

} // namespace qz::game
