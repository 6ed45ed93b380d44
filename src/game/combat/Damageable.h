#pragma once

// What the player's weapons, melee, grenades and blasts can hurt, and the
// one hit they pass it.

#include <glm/vec3.hpp>


namespace qz::game {

/// One hit, passed by const reference. Fields a sender does not name stay
/// zero or false.
struct DamageEvent {
    float amount = 0.0f;        ///< damage, or a tranquiliser dart's dose
    glm::vec3 point{0.0f};      ///< world point hit
    glm::vec3 direction{0.0f};  ///< unit direction of travel, from the source toward the target
    int severity = 0;           ///< the reaction weight some callers pass; combat and enemies leave it 0
    bool hitKind = false;       ///< a head shot's kill hit: the special death reactions; down rules match it
    glm::vec3 impulse{0.0f};    ///< knock-back impulse; (0, 0, 0) none
    bool tranquiliser = false;  ///< `amount` is a dart's dose
    int damageType = 0;         ///< 4 blast, 10 grenade, 13 hammer blast, 16 finishing blow
    int source = 0;             ///< the weapon or move that dealt it
    bool knock = false;         ///< the hit may knock the target over
};

/// Everything that takes damage (enemies, practice targets); held by
/// non-owning pointer and compared by identity.
class Damageable {
public:
    virtual ~Damageable() = default;
    virtual glm::vec3 position() const = 0; ///< the feet point, z up
    virtual float radius() const = 0;
    virtual float height() const = 0;
    virtual float health() const = 0;       ///< above 0: alive
    /// 1: hostile to the player (target searches take only those).
    virtual int faction() const { return 1; }
    virtual void applyDamage(const DamageEvent& event) = 0;
    /// The position raised by 0.7 of the height.
    virtual glm::vec3 aimPoint() const { return position() + glm::vec3(0.0f, 0.0f, 0.7f * height()); }
};

} // namespace qz::game
