#pragma once

// A World with a small player library for the melee, carrying and dodge
// tests: every melee clip 30 frames long (30 a second), the player at the
// origin facing +x on the default tuning.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "CombatFixture.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace qz::game::testing {

/// A clip of `frames` frames of 1/30 s.
inline anim::Clip framesOf(uint16_t frames) {
    anim::Clip clip;
    clip.frameCount = frames;
    clip.frameTicks = 100;
    return clip;
}

inline std::unique_ptr<AnimLibrary> meleeLibrary() {
    auto library = std::make_unique<AnimLibrary>();
    for (const char* name :
         {"melee_kick_low", "melee_kick_mid", "melee_kick_high", "melee_kick_highest", "melee_kick_move",
          "melee_thrall_fatality", "combat_rollfront", "combat_rollback", "combat_rollleft", "combat_rollright",
          "combat_jumpb_takeoff", "combat_jumpl_takeoff", "combat_jumpr_takeoff", "combat_jumpb_inair",
          "combat_jumpl_inair", "combat_jumpr_inair", "Hit_LandFront", "Hit_GetupFront", "hitReact_landBack",
          "Hit_getupback", "ng_idle"})
        library->clips.emplace(name, framesOf(30));
    return library;
}

struct MeleeWorld {
    std::unique_ptr<AnimLibrary> library = meleeLibrary();
    World world{collision::CollisionMesh{}, library.get(), Spawn{}, PlayerTuning{}};
    MeleeWorld() {
        world.setClipLibrary(library.get());
        world.player().current.position = glm::vec3(0.0f);
        world.player().current.yaw = 0.0f;
    }
    PlayerState& player() { return world.player().current; }
    void add(Damageable& target) { world.combat().damageables().push_back(&target); }
    /// The running move's clip at `frame`, then one melee step.
    void stepAt(float frame, float dt = 1.0f / 60.0f) {
        player().clipTime = double(frame) / 30.0;
        Actions none;
        world.tickMelee(none, false, dt);
    }
    /// One melee step with a fresh interact press.
    Actions press() {
        Actions a;
        a.interact = true;
        world.tickMelee(a, true, 1.0f / 60.0f);
        return a;
    }
};

} // namespace qz::game::testing
