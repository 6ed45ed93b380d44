// The melee step: what the player kicks or finishes off, the strike and its
// reach, the kick's clip by the target's height, the hit window, the
// finishing move, the knock-down's phases and the end of a cut-short jump.

#include "collision/CollisionMesh.h"
#include "game/ai/Enemy.h"
#include "game/ai/EnemyType.h"
#include "game/world/combat/MeleeStep.h"
#include "MeleeFixture.h"
#include "support/collision/CollisionMeshes.h"
#include "CombatCalls.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>

namespace qz::game {
namespace {

using testing::meleeStrike;
using testing::meleeTarget;
using testing::MeleeWorld;
using testing::RecordingTarget;
namespace ps = player_state;

ai::Enemy& addEnemy(World& w, int uid, glm::vec3 at, int mode, float health = 300.0f) {
    auto type = std::make_shared<ai::EnemyType>();
    type->name = "thrall";
    type->radius = 60.0f;
    type->height = 400.0f;
    auto enemy = std::make_unique<ai::Enemy>(std::move(type), uid);
    enemy->state.pos = at;
    enemy->state.mode = mode;
    enemy->state.health = health;
    ai::Enemy& e = *enemy;
    w.enemies().enemies.push_back(std::move(enemy));
    w.combat().damageables().push_back(&e);
    return e;
}

TEST(MeleeTarget, ReachConeLifeAndFaction) {
    struct Case {
        const char* what;
        glm::vec3 at;
        float health;
        int faction;
        bool taken;
    };
    for (const Case& c : {Case{"exactly at the reach", {640, 0, 0}, 700, 1, true},
                          Case{"beyond the reach", {641, 0, 0}, 700, 1, false},
                          Case{"behind", {-300, 0, 0}, 700, 1, false},
                          Case{"at 90 degrees", {0, 300, 0}, 700, 1, true},
                          Case{"straight above", {0.5f, 0, 0}, 700, 1, true},
                          Case{"dead", {300, 0, 0}, 0, 1, false},
                          Case{"not hostile", {300, 0, 0}, 700, 0, false}}) {
        SCOPED_TRACE(c.what);
        MeleeWorld w;
        RecordingTarget t(c.at, c.health);
        t.faction_ = c.faction;
        w.add(t);
        EXPECT_EQ(meleeTarget(w.world, false), c.taken ? &t : nullptr);
        EXPECT_EQ(meleeTarget(w.world, true), nullptr); // a practice target is never finished off
    }
}

TEST(MeleeTarget, AWallHidesTheTargetUnlessItLiesWithinItsRadius) {
    for (const float wallX : {100.0f, 350.0f}) {
        SCOPED_TRACE(wallX);
        MeleeWorld w;
        const glm::vec3 a(wallX, -1000, -100), b(wallX, 1000, -100), c(wallX, 1000, 1000), d(wallX, -1000, 1000);
        w.world.units().collision() = testkit::meshOf({{a, b, c}, {a, c, d}});
        RecordingTarget t({400, 0, 0});
        w.add(t);
        EXPECT_EQ(meleeTarget(w.world, false), wallX < 300.0f ? nullptr : &t);
    }
}

TEST(MeleeTarget, ADownedEnemyIsOnlyEverFinishedOffAndComesFirst) {
    MeleeWorld w;
    RecordingTarget standing({200, 0, 0});
    w.add(standing);
    ai::Enemy& down = addEnemy(w.world, 7, {300, 0, 0}, ai::kDown);
    EXPECT_EQ(meleeTarget(w.world, true), &down);
    EXPECT_EQ(meleeTarget(w.world, false), &standing);
    const Actions a = w.press();
    EXPECT_EQ(w.world.combat().melee().move, MeleeMove::fatality);
    EXPECT_EQ(w.world.combat().melee().target, 7);
    EXPECT_EQ(w.player().clip, "melee_thrall_fatality");
    EXPECT_EQ(w.player().state, ps::kMelee);
    EXPECT_TRUE(w.world.combat().melee().swallow);
    EXPECT_FALSE(a.interact); // a started move takes the press

    MeleeWorld alone;
    addEnemy(alone.world, 8, {300, 0, 0}, ai::kRise);
    EXPECT_EQ(meleeTarget(alone.world, false), nullptr);
}

TEST(MeleeKick, TheClipFollowsTheTargetsHeightWithStrictThresholds) {
    struct Case {
        float height;
        const char* clip;
    };
    for (const Case& c : {Case{63.2f, "melee_kick_low"}, Case{63.211128f, "melee_kick_mid"},
                          Case{316.05563f, "melee_kick_high"}, Case{500.0f, "melee_kick_high"},
                          Case{537.29456f, "melee_kick_highest"}}) {
        SCOPED_TRACE(c.height);
        MeleeWorld w;
        RecordingTarget t({150, 40, 0}, 700, 100, c.height);
        w.add(t);
        w.press();
        EXPECT_EQ(w.player().clip, c.clip);
        EXPECT_EQ(w.world.combat().melee().move, MeleeMove::kick);
        EXPECT_EQ(w.world.combat().melee().target, ~0);
        EXPECT_NEAR(w.player().yaw, std::atan2(40.0f, 150.0f), 1e-6); // faces the target
    }
    // Nothing in reach: the standing kick, and the running one from a run.
    for (const int state : {ps::kIdle, ps::kRun}) {
        MeleeWorld w;
        w.player().state = state;
        w.press();
        EXPECT_EQ(w.player().clip, state == ps::kRun ? "melee_kick_move" : "melee_kick_mid");
    }
}

TEST(MeleeKick, HitsOnceInsideItsWindowAndEverythingNearTheStrikePoint) {
    MeleeWorld w;
    RecordingTarget target({150, 0, 0}); // 500 high: the high kick, frames 3 to 13
    w.add(target);
    w.press();
    RecordingTarget beside({150, 60, 0}, 700, 10);
    RecordingTarget far({150, 200, 0}, 700, 10);
    w.add(beside);
    w.add(far);
    w.stepAt(2.5f);
    EXPECT_TRUE(target.hits.empty());
    w.stepAt(3.0f);
    ASSERT_EQ(target.hits.size(), 1u);
    const DamageEvent& e = target.hits[0];
    EXPECT_EQ(e.amount, 60.0f);
    EXPECT_EQ(e.damageType, 2);
    EXPECT_TRUE(e.knock);
    EXPECT_EQ(e.direction, glm::vec3(1, 0, 0));
    EXPECT_EQ(e.point, glm::vec3(150, 0, 250)); // the default strike point's height
    EXPECT_EQ(beside.hits.size(), 1u);
    EXPECT_TRUE(far.hits.empty());
    EXPECT_TRUE(w.world.combat().melee().landed);
    w.stepAt(5.0f);
    EXPECT_EQ(target.hits.size(), 1u);

    MeleeWorld skipped; // a large step jumps past the window's end + 1: no hit
    RecordingTarget t2({150, 0, 0});
    skipped.add(t2);
    skipped.press();
    skipped.stepAt(14.5f);
    EXPECT_TRUE(t2.hits.empty());
    EXPECT_FALSE(skipped.world.combat().melee().landed);
}

TEST(MeleeKick, TheFootFurtherAheadStrikesAndASkeletonWithoutALeftFootKicksAtTheDefaultPoint) {
    // Targets that only the default point (150 ahead, 250 up) or only the
    // posed right foot (60 ahead, 30 up) reach.
    for (const bool twoFeet : {false, true}) {
        SCOPED_TRACE(twoFeet);
        MeleeWorld w;
        const std::size_t bones = 90;
        w.library->skeleton.bones.resize(bones);
        w.library->restPositions.assign(bones, glm::vec3(5, 0, 100));
        w.world.pose().playerBonesForTest().assign(bones, glm::mat4(1.0f));
        if (twoFeet) {
            w.library->restPositions[5] = {-10, 0, -5};
            w.library->restPositions[6] = {10, 0, -5};
            w.world.pose().playerBonesForTest()[5] = glm::translate(glm::mat4(1.0f), {40, 0, 30});
            w.world.pose().playerBonesForTest()[6] = glm::translate(glm::mat4(1.0f), {60, 0, 30});
        }
        w.press(); // at the air: the standing kick, frames 4 to 10
        RecordingTarget nearFoot({60, 0, 0}, 700, 5);
        RecordingTarget atDefault({150, 0, 0}, 700, 5);
        w.add(nearFoot);
        w.add(atDefault);
        w.stepAt(4.0f);
        EXPECT_EQ(nearFoot.hits.size(), twoFeet ? 1u : 0u);
        EXPECT_EQ(atDefault.hits.size(), twoFeet ? 0u : 1u);
    }
}

TEST(MeleeStrike, AFinishingBlowNeverKnocksAndDamageFillsTheAdrenalineGauge) {
    MeleeWorld w;
    RecordingTarget t({1000, 0, 0}); // beyond the radius: hit as the strike's target
    w.add(t);
    EXPECT_TRUE(meleeStrike(w.world, {0, 0, 250}, &t, 0, MeleeAttack{50.4f, 16}, 70.0f));
    ASSERT_EQ(t.hits.size(), 1u);
    EXPECT_FALSE(t.hits[0].knock);
    EXPECT_EQ(t.hits[0].point, glm::vec3(1000, 0, 250));
    EXPECT_FLOAT_EQ(w.world.combat().state().adrenaline, 50.0f / PlayerObjectTuning{}.adrenalineScale);
    EXPECT_FALSE(meleeStrike(w.world, {0, 0, 250}, nullptr, 0, MeleeAttack{50, 2}, 70.0f)); // nothing near
}

TEST(MeleeFatality, DamagesOnlyADownedEnemyAtTheKillFrame) {
    for (const bool stillDown : {true, false}) {
        SCOPED_TRACE(stillDown);
        MeleeWorld w;
        ai::Enemy& e = addEnemy(w.world, 7, {150, 0, 0}, ai::kDown);
        w.press();
        ASSERT_EQ(w.world.combat().melee().move, MeleeMove::fatality);
        w.stepAt(22.0f); // the kill frame is 23
        EXPECT_EQ(e.state.health, 300.0f);
        if (!stillDown) e.state.mode = ai::kIdle;
        w.stepAt(23.0f);
        EXPECT_TRUE(w.world.combat().melee().landed);
        if (stillDown) EXPECT_LT(e.state.health, 300.0f);
        else EXPECT_EQ(e.state.health, 300.0f);
    }
}

TEST(MeleeKnockDown, LiesASecondOrUntilJumpThenGetsUp) {
    struct Case {
        int backwards;
        const char* land;
        const char* getUp;
        bool jump;
    };
    for (const Case& c : {Case{0, "Hit_LandFront", "Hit_GetupFront", false},
                          Case{1, "hitReact_landBack", "Hit_getupback", true}}) {
        SCOPED_TRACE(c.land);
        MeleeWorld w;
        MeleeState& m = w.world.combat().melee();
        m.move = MeleeMove::knockDown;
        m.target = c.backwards;
        m.vel = {300, 0, 0};
        w.player().state = ps::kKnocked;
        w.player().clip = "Hit_ThrownFront"; // not in the library: finished
        w.stepAt(0.0f);
        EXPECT_EQ(m.phase, 1);
        EXPECT_EQ(w.player().clip, c.land);
        EXPECT_EQ(m.vel, glm::vec3(0.0f));
        w.stepAt(29.0f); // the landing clip still plays
        EXPECT_EQ(m.timer, 0.0f);
        int ticks = 0;
        if (c.jump) {
            Actions jump;
            jump.jump = true;
            w.world.handleCarried(jump);
            EXPECT_FALSE(jump.jump); // every action but the look axes is taken
        }
        while (m.phase == 1 && ticks < 100) {
            w.stepAt(30.0f);
            ++ticks;
        }
        if (c.jump) EXPECT_EQ(ticks, 1);
        else EXPECT_NEAR(ticks, 60, 1);
        EXPECT_EQ(w.player().clip, c.getUp);
        EXPECT_EQ(w.player().state, ps::kKnocked);
        w.stepAt(30.0f);
        EXPECT_EQ(m.move, MeleeMove::none);
        EXPECT_EQ(w.player().state, ps::kIdle);
        EXPECT_EQ(w.player().clip, "ng_idle");
    }
}

TEST(Vault, OverTheLockedEnemyWithItsTypesClipAddedOnce) {
    struct Case {
        int mode;
        bool drop;
        const char* clip; ///< null: nothing
    };
    for (const Case& c : {Case{ai::kChase, false, "vault:thrall"}, Case{ai::kSleep, true, "combat_rollfront"},
                          Case{ai::kSleep, false, nullptr}}) {
        SCOPED_TRACE(c.mode);
        MeleeWorld w;
        ai::Enemy& e = addEnemy(w.world, 7, {300, 0, 0}, c.mode);
        auto type = std::make_shared<ai::EnemyType>(*e.type);
        type->hostedVaultClip = testing::framesOf(12);
        type->vaultHitClip = "hit_by_vault";
        e.type = type;
        w.world.combat().state().locked = true;
        w.world.combat().state().target = &e;
        w.player().state = ps::kRun;
        Actions a;
        a.forward = 1;
        a.jump = true;
        a.drop = c.drop;
        w.world.handleCarried(a);
        EXPECT_EQ(w.library->findClip("vault:thrall") != nullptr, true); // added on the first try
        if (!c.clip) {
            EXPECT_EQ(w.world.combat().melee().move, MeleeMove::none);
            continue;
        }
        EXPECT_EQ(w.player().clip, c.clip);
        if (c.mode != ai::kChase) continue;
        EXPECT_EQ(w.library->findClip("vault:thrall")->frameCount, 12);
        EXPECT_EQ(w.world.combat().melee().move, MeleeMove::vault);
        EXPECT_EQ(w.world.combat().melee().target, 7);
        EXPECT_TRUE(w.world.combat().melee().landed);
        EXPECT_FALSE(a.jump);
        EXPECT_EQ(e.state.mode, ai::kKnocked);
    }
}

TEST(MeleeEnd, ACombatJumpCutShortFallsOnWithItsAirClip) {
    for (const int phase : {2, 7}) {
        SCOPED_TRACE(phase);
        MeleeWorld w;
        MeleeState& m = w.world.combat().melee();
        m.move = MeleeMove::dodge;
        m.phase = phase;
        m.vel = {0, 1200, 900};
        m.timer = 0.5f;
        w.player().state = ps::kIdle; // the clip's state has ended
        w.stepAt(0.0f);
        EXPECT_EQ(w.player().state, ps::kFall);
        EXPECT_EQ(w.player().velocity, glm::vec3(0, 1200, 900));
        EXPECT_EQ(w.player().clip, phase == 2 ? "combat_jumpl_inair" : "combat_jumpr_inair");
        EXPECT_TRUE(w.player().clipLoop);
        EXPECT_EQ(m.move, MeleeMove::none);
        EXPECT_EQ(m.vel, glm::vec3(0.0f));
        EXPECT_EQ(m.phase, 0);
        EXPECT_EQ(m.timer, 0.5f); // kept
    }
}

} // namespace
} // namespace qz::game
