// Projectile flight: the player's bolts falling under their own gravity,
// and the scripted weapons' projectiles flying straight at the player.

#include "game/combat/RayCapsule.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/ShotStep.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace qz::game {
namespace {

constexpr int kHeavyHitKind = 2;

void tickPlayerProjectiles(Combat& combat, const CombatView& view, CombatHost& host, float dt) {
    std::vector<PlayerProjectile>& list = combat.state().projectiles;
    for (std::size_t i = 0; i < list.size();) {
        PlayerProjectile& p = list[i];
        const glm::vec3 old = p.position;
        glm::vec3 next = old;
        next.x += p.velocity.x * dt;
        next.y += p.velocity.y * dt;
        next.z += p.velocity.z * dt - 0.5f * p.gravity * dt * dt;
        p.velocity.z -= p.gravity * dt;
        const glm::vec3 step = next - old;
        const float length = glm::length(step);
        if (length > 0.0f) {
            ShotRecord record;
            record.from = p.origin;
            record.to = old;
            record.hand = p.hand;
            record.muzzle = glm::mat4(1.0f);
            record.fromProjectile = true;
            const bool hit = resolveShot(combat, view, host, p.weapon, p.flag, record, old, step / length, length,
                                         p.travelled);
            p.position = next;
            p.travelled += length;
            if (hit) {
                combat.state().shots.push_back(record);
                list.erase(list.begin() + std::ptrdiff_t(i));
                continue;
            }
        }
        p.position = next;
        if (p.travelled > view.weapons[std::size_t(std::clamp(p.weapon, 0, 6))].range) {
            list.erase(list.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}

/// The uid of the object the shooter sits on; 0 when none.
int parentOf(const script::Runtime& script, int uid) {
    const auto it = script.markers().find(uid);
    return it == script.markers().end() ? 0 : int(it->second.uid);
}

void tickHostileProjectiles(Combat& combat, const CombatView& view, CombatHost& host, float dt) {
    combat.hostileImpacts().clear();
    std::vector<HostileProjectile>& list = combat.hostile();
    for (std::size_t i = 0; i < list.size();) {
        HostileProjectile& p = list[i];
        const ShooterWeapon* weapon = combat.shooterWeapon(p.name, view, host);
        if (!weapon) {
            list.erase(list.begin() + std::ptrdiff_t(i));
            continue;
        }
        const glm::vec3 s = p.velocity * dt;
        const float length = glm::length(s);
        const glm::vec3 d = length > 0.0f ? s / length : glm::vec3(0.0f, 0.0f, -1.0f);
        const ShotProbe probe =
            probeShot(combat, view, p.position, d, length, p.shooterUid, parentOf(view.script, p.shooterUid));
        std::optional<float> onPlayer;
        if (combat.health().health > 0.0f)
            onPlayer = rayCapsuleHit(p.position, d, probe.hit ? probe.distance : length, view.player.position,
                                     view.tuning.capsuleRadius, view.tuning.bodyHeight);
        p.age += dt;
        std::optional<float> impact = onPlayer;
        if (!impact && probe.hit) impact = probe.distance;
        if (!impact) {
            if (p.age < weapon->lifetime) {
                p.position += s;
                ++i;
            } else {
                list.erase(list.begin() + std::ptrdiff_t(i));
            }
            continue;
        }
        const glm::vec3 at = p.position + d * *impact;
        const ShooterWeapon hit = *weapon;
        list.erase(list.begin() + std::ptrdiff_t(i));
        if (onPlayer && hit.directDamage > 0.0f)
            host.damagePlayer(kHeavyHitKind, hit.directDamage, at.x - 10.0f * d.x, at.y - 10.0f * d.y);
        combat.hostileImpacts().push_back(at);
        host.applyBlast(hit.blast, 0, at);
    }
}

} // namespace

void Combat::tickProjectiles(float dt, const CombatView& view, CombatHost& host) {
    tickPlayerProjectiles(*this, view, host, dt);
    tickHostileProjectiles(*this, view, host, dt);
}

} // namespace qz::game
