// Shots: the damage falloff and the pellet spread against double-precision
// references, a shotgun pull, misses and the fallback direction, hits on
// targets with the adrenaline they give, the probe's nearest hit, and the
// flight of the player's and the scripts' projectiles.

#include "game/anim/AnimLibrary.h"
#include "game/world/combat/ShotStep.h"
#include "support/collision/CollisionMeshes.h"
#include "CombatFixture.h"
#include "CombatCalls.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace qz::game {
namespace {

using testing::fireWeapon;
using testing::tickHammer;
using testing::tickProjectiles;
using testing::CombatWorld;
using testing::RecordingTarget;

constexpr float kMuzzleHeight = 418.0f; // the muzzle without weapon mounts

TEST(ShotDamage, FallsOffLinearlyInTwoSpans) {
    const WeaponData& pistols = builtInWeaponData()[0]; // 40, 30, 20 over 4000 and 6500; submerged 40, 40, 20
    const auto reference = [&](bool submerged, double d) {
        const std::array<float, 3>& D = submerged ? pistols.damageSubmerged : pistols.damage;
        const double start = pistols.falloffStart, range = pistols.range;
        if (d <= start) {
            const double f = std::max(d, 0.0) / start;
            return (1 - f) * D[0] + f * D[1];
        }
        const double f = std::min((d - start) / (range - start), 1.0);
        return (1 - f) * D[1] + f * D[2];
    };
    for (const bool submerged : {false, true})
        for (const double d : {-5.0, 0.0, 1000.0, 3999.0, 4000.0, 4001.0, 5250.0, 6500.0, 9000.0}) {
            SCOPED_TRACE(std::to_string(d));
            EXPECT_NEAR(shotDamage(pistols, submerged, float(d)), reference(submerged, d), 1e-4);
        }
    EXPECT_EQ(shotDamage(pistols, false, 0.0f), 40.0f);
    EXPECT_EQ(shotDamage(pistols, false, 4000.0f), 30.0f);
    EXPECT_EQ(shotDamage(pistols, false, 6500.0f), 20.0f);
}

/// d turned by `angle` about the unit `axis` (Rodrigues), in double precision.
glm::dvec3 turned(glm::dvec3 d, glm::dvec3 axis, double angle) {
    return d * std::cos(angle) + glm::cross(axis, d) * std::sin(angle) + axis * glm::dot(axis, d) * (1 - std::cos(angle));
}

TEST(ShotSpread, PelletsFollowTheTwoGeneratorDrawsLikeTheRotationReference) {
    uint64_t rng = 625341585;
    const std::vector<glm::vec3> aims{{1, 0, 0}, {0.6f, 0.8f, 0}, {0.3f, -0.4f, 0.866f}, {0, 0, -1}};
    for (const glm::vec3& raw : aims)
        for (const float spread : {0.0f, 1.0f, 15.0f, 40.0f}) {
            const glm::vec3 d = glm::normalize(raw);
            const glm::vec3 axis = glm::normalize(glm::vec3(d.y + 0.000001f, -d.x, 0.0f));
            const uint64_t r1 = rng * 1664525u + 1013904223u;
            const uint64_t r2 = r1 * 1664525u + 1013904223u;
            rng = r2;
            const auto draw = [](uint64_t r) { return double((r >> 8) & 0xFFFF) / 65535.0; };
            const double up = (draw(r2) - 0.5) * spread * 0.017453292;
            const double side = (draw(r1) - 0.5) * spread * 0.017453292;
            const glm::dvec3 ref = glm::normalize(turned(turned(glm::dvec3(d), glm::dvec3(axis), up), {0, 0, 1}, side));
            const glm::vec3 got = pelletDirection(d, axis, spread, r1, r2);
            EXPECT_NEAR(got.x, ref.x, 1e-5);
            EXPECT_NEAR(got.y, ref.y, 1e-5);
            EXPECT_NEAR(got.z, ref.z, 1e-5);
            if (spread == 0.0f) EXPECT_EQ(got, d);
        }
}

TEST(TriggerPull, ShotgunPullMakesOneRecordPerPelletAndCountsOneShot) {
    CombatWorld w;
    PlayerCombat& c = w.world.combat().state();
    c.weapon = 2;
    c.spread = 15.0f;
    c.aimPoint = glm::vec3(2000, 0, kMuzzleHeight);
    const uint64_t before = c.rng;
    fireWeapon(w.world, 0);
    uint64_t expected = before;
    for (int i = 0; i < 14; ++i) expected = combatStep(expected);
    EXPECT_EQ(c.shots.size(), 7u);
    EXPECT_EQ(c.rng, expected);
    EXPECT_EQ(c.shotsFired, 1u);
    EXPECT_EQ(c.sinceShot[0], 0.0f);
    EXPECT_EQ(c.spread, 15.0f); // min(15 + 0, 15)
    for (const ShotRecord& s : c.shots) {
        // Nothing to hit: each ray ends at the shotgun's range, undamaging.
        EXPECT_FALSE(s.hit);
        EXPECT_EQ(s.damage, 0.0f);
        EXPECT_NEAR(glm::distance(s.from, s.to), 3000.0f, 0.01f);
        EXPECT_LE(glm::degrees(std::acos(glm::normalize(s.to - s.from).x)), 7.5f * std::sqrt(2.0f) + 0.01f);
        EXPECT_LT(glm::distance(s.from, glm::vec3(0, 0, kMuzzleHeight)), 1e-3f);
    }
}

TEST(TriggerPull, AnAimPointAtTheMuzzleShootsAlongTheYawLevel) {
    CombatWorld w;
    PlayerCombat& c = w.world.combat().state();
    w.world.player().current.yaw = 0.5f;
    c.spread = 0.0f;
    c.aimPoint = glm::vec3(0.3f, 0.2f, kMuzzleHeight + 0.1f);
    fireWeapon(w.world, 1);
    ASSERT_EQ(c.shots.size(), 1u);
    const glm::vec3 dir = glm::normalize(c.shots[0].to - c.shots[0].from);
    EXPECT_NEAR(dir.x, std::cos(0.5f), 1e-5);
    EXPECT_NEAR(dir.y, std::sin(0.5f), 1e-5);
    EXPECT_NEAR(dir.z, 0.0f, 1e-6);
    EXPECT_EQ(c.shots[0].hand, 1);
    EXPECT_EQ(c.sinceShot[1], 0.0f);
}

TEST(TriggerPull, TheLeftHandAimsAtTheSecondTarget) {
    CombatWorld w;
    std::deque<RecordingTarget> t;
    w.add(t.emplace_back(glm::vec3(1000, 0, 0)));
    w.add(t.emplace_back(glm::vec3(1000, 800, 0)));
    PlayerCombat& c = w.world.combat().state();
    c.spread = 0.0f;
    c.aimPoint = t[0].aimPoint();
    c.second = &t[1];
    fireWeapon(w.world, 0);
    fireWeapon(w.world, 1);
    ASSERT_EQ(c.shots.size(), 2u);
    EXPECT_EQ(c.shots[0].target, &t[0]);
    EXPECT_EQ(c.shots[1].target, &t[1]);
}

TEST(ShotHits, DamageEventAdrenalineAndTheTranquiliserFlag) {
    CombatWorld w;
    std::deque<RecordingTarget> t;
    RecordingTarget& target = t.emplace_back(glm::vec3(1000, 0, 0), 5000.0f);
    w.add(target);
    PlayerCombat& c = w.world.combat().state();
    const glm::vec3 from(0, 0, 350), dir(1, 0, 0);
    std::vector<float> gauge;
    for (const int weapon : {0, 3, 6}) {
        ShotRecord r;
        EXPECT_TRUE(resolveShot(w.world.combat(), w.world.combatView(), w.world.combatHost(), weapon, false, r, from, dir, 6500.0f, 0.0f));
        EXPECT_EQ(r.target, &target);
        const DamageEvent& e = target.hits.back();
        EXPECT_EQ(e.tranquiliser, weapon == 6);
        EXPECT_EQ(e.damageType, builtInWeaponData()[std::size_t(weapon)].damageType);
        EXPECT_EQ(e.source, builtInWeaponData()[std::size_t(weapon)].damageSource);
        EXPECT_EQ(e.direction, dir);
        EXPECT_FALSE(e.hitKind || e.knock);
        EXPECT_NEAR(r.to.x, 900.0f, 0.01f); // the capsule's surface
        EXPECT_EQ(r.damage, e.amount);
        gauge.push_back(c.adrenaline);
    }
    EXPECT_NEAR(gauge[0], 38.0f / 500.0f, 1e-6);
    EXPECT_NEAR(gauge[1], 288.0f / 500.0f, 1e-6);
    // 37.75 (pistols at 900), 250 (a bolt) and 500 (a dart): the gauge stops
    // at 1 and sets the head shot ready; after that hits add nothing.
    EXPECT_EQ(c.adrenaline, 1.0f);
    EXPECT_TRUE(c.headShotReady);
    c.adrenaline = 0.5f;
    ShotRecord r;
    resolveShot(w.world.combat(), w.world.combatView(), w.world.combatHost(), 6, false, r, from, dir, 6500.0f, 0.0f);
    EXPECT_EQ(c.adrenaline, 0.5f);

    // A target whose health does not change gives none.
    c.headShotReady = false;
    target.damageShare = 0.0f;
    resolveShot(w.world.combat(), w.world.combatView(), w.world.combatHost(), 6, false, r, from, dir, 6500.0f, 0.0f);
    EXPECT_EQ(c.adrenaline, 0.5f);
}

TEST(TriggerPull, TheWorldFiresWithTheWeaponRecordsOfItsLibrary) {
    // The library's records, read from the weapons' game objects, differ
    // from the built-in tuning in the pistols' muzzle and damage and in the
    // frame of the hammer's shot.
    AnimLibrary library;
    library.weapons[0].muzzleTransform[3] = glm::vec4(0, 0, 100, 1);
    library.weapons[0].damage = {77, 77, 77};
    library.weapons[4].clipEvents["ground_fire_idle"] = {WeaponClipEvent{117, 6}}; // 0.2 s in
    CombatWorld w;
    w.world.setAnimsForTest(&library);
    std::deque<RecordingTarget> t;
    RecordingTarget& target = t.emplace_back(glm::vec3(1000, 0, 0), 5000.0f, 100.0f, 1000.0f);
    w.add(target);
    PlayerCombat& c = w.world.combat().state();
    c.spread = 0.0f;
    c.aimPoint = glm::vec3(1000, 0, kMuzzleHeight + 100);
    fireWeapon(w.world, 0);
    ASSERT_EQ(c.shots.size(), 1u);
    EXPECT_NEAR(c.shots[0].from.z, kMuzzleHeight + 100, 1e-3f);
    ASSERT_EQ(target.hits.size(), 1u);
    EXPECT_EQ(target.hits[0].amount, 77.0f);

    c.weapon = 4;
    Actions fire;
    fire.fire = true;
    int shotTick = 0;
    for (int tick = 1; tick <= 30 && shotTick == 0; ++tick) {
        const uint64_t before = c.shotsFired;
        tickHammer(w.world, fire, false, 1.0f / 60.0f);
        if (c.shotsFired != before) shotTick = tick;
    }
    EXPECT_NEAR(shotTick, 13, 1); // the clip started in tick 1: 12 ticks later, not 20
}

TEST(ShotProbe, NearestOfLevelAndTargetsSkippingTheDeadAndTheFriendly) {
    // A wall across x = 2000.
    CombatWorld w(testkit::meshOf({{glm::vec3(2000, -5000, -100), glm::vec3(2000, 5000, -100), glm::vec3(2000, 0, 5000)}}));
    std::deque<RecordingTarget> t;
    RecordingTarget& dead = t.emplace_back(glm::vec3(500, 0, 0), 0.0f);
    RecordingTarget& friendly = t.emplace_back(glm::vec3(700, 0, 0));
    friendly.faction_ = 0;
    RecordingTarget& far = t.emplace_back(glm::vec3(1500, 0, 0));
    RecordingTarget& behind = t.emplace_back(glm::vec3(2500, 0, 0));
    for (RecordingTarget* x : {&dead, &friendly, &far, &behind}) w.add(*x);
    const glm::vec3 from(0, 0, 300), dir(1, 0, 0);
    ShotProbe p = probeShot(w.world.combat(), w.world.combatView(), from, dir, 6000.0f, 0, 0);
    EXPECT_TRUE(p.hit);
    EXPECT_EQ(p.target, &far);
    EXPECT_NEAR(p.distance, 1400.0f, 0.01f);
    far.health_ = 0.0f;
    p = probeShot(w.world.combat(), w.world.combatView(), from, dir, 6000.0f, 0, 0);
    EXPECT_EQ(p.target, nullptr);
    EXPECT_NEAR(p.distance, 2000.0f, 0.01f);
    EXPECT_EQ(p.uid, 0);
    p = probeShot(w.world.combat(), w.world.combatView(), from, dir, 1000.0f, 0, 0);
    EXPECT_FALSE(p.hit);
    EXPECT_EQ(p.distance, 1000.0f);
}

TEST(ShotProbe, APieceOfASkippedObjectLetsTheRayOnToTheLevelBehindIt) {
    // A wall of the level across x = 2000 and object 9's attached piece
    // across x = 1000: a projectile that skips its shooter (9, or what he
    // stands on) flies on to the wall instead of bursting at its muzzle.
    CombatWorld w(testkit::meshOf({{glm::vec3(2000, -5000, -100), glm::vec3(2000, 5000, -100), glm::vec3(2000, 0, 5000)}}));
    auto board = std::make_shared<collision::CollisionMesh>(
        testkit::meshOf({{glm::vec3(1000, -500, -100), glm::vec3(1000, 500, -100), glm::vec3(1000, 0, 1000)}}));
    w.world.units().collision().pieces.push_back({9, board, glm::mat4(1.0f)});
    const glm::vec3 from(0, 0, 300), dir(1, 0, 0);
    struct Case {
        int skipA, skipB;
        float distance;
        int uid;
    };
    for (const Case& c : {Case{0, 0, 1000.0f, 9}, Case{9, 0, 2000.0f, 0}, Case{4, 9, 2000.0f, 0}, Case{4, 5, 1000.0f, 9}}) {
        const ShotProbe p = probeShot(w.world.combat(), w.world.combatView(), from, dir, 6000.0f, c.skipA, c.skipB);
        EXPECT_TRUE(p.hit) << c.skipA << " " << c.skipB;
        EXPECT_NEAR(p.distance, c.distance, 0.01f) << c.skipA << " " << c.skipB;
        EXPECT_EQ(p.uid, c.uid) << c.skipA << " " << c.skipB;
    }
}

TEST(ShotHits, AnUberObjectsWatchedJointsTakeThePushInKeyOrder) {
    // Uber object 9 is a board across x = 1000; its hinges and sliders named
    // by a joint watch gain speed from the shot, the others keep theirs.
    CombatWorld w;
    auto board = std::make_shared<collision::CollisionMesh>(
        testkit::meshOf({{glm::vec3(1000, -500, -100), glm::vec3(1000, 500, -100), glm::vec3(1000, 0, 1000)}}));
    w.world.units().collision().pieces.push_back({9, board, glm::mat4(1.0f)});
    UberState& s = w.world.uber().statesForTest()[9];
    const auto joint = [](bool hinge, glm::vec3 axis, glm::vec3 lever, float inertia, float mass, float speed) {
        UberJointState j;
        j.hinge = hinge;
        j.axis = axis;
        j.lever = lever;
        j.inertia = inertia;
        j.mass = mass;
        j.velocity = speed;
        return j;
    };
    s.joints[1] = joint(true, {0, 0, 1}, {0, 200, 0}, 6000.0f, 10.0f, 0.5f); // a door about z, its leaf along +y
    s.joints[2] = joint(false, {0.6f, 0.8f, 0}, {}, 0.0f, 4.0f, 0.0f);       // a slider half along the shot
    s.joints[3] = joint(true, {0, 0, 1}, {0, 200, 0}, 6000.0f, 10.0f, 0.25f); // not watched
    s.joints[4] = joint(true, {0, 0, 1}, {0, 200, 0}, 0.0f, 10.0f, 0.75f);    // no inertia
    s.joints[5] = joint(false, {1, 0, 0}, {}, 0.0f, 0.0f, 1.0f);              // no mass
    s.jointWatches = {{.joint = 2}, {.joint = 1}, {.joint = 4}, {.joint = 5}, {.joint = 1, .kind = 1}, {.joint = 7}};

    ShotRecord r;
    EXPECT_TRUE(resolveShot(w.world.combat(), w.world.combatView(), w.world.combatHost(), 0, false, r, {0, 0, 350}, {1, 0, 0}, 6500.0f, 0.0f));
    EXPECT_NEAR(r.to.x, 1000.0f, 0.01f);
    // (0, 0, 1) . ((0, 200, 0) x (1, 0, 0)) = -200; once, though two watches name it.
    EXPECT_FLOAT_EQ(s.joints[1].velocity, 0.5f - 200.0f * 3000.0f / 6000.0f);
    EXPECT_FLOAT_EQ(s.joints[2].velocity, 0.6f * 3000.0f / 4.0f);
    EXPECT_EQ(s.joints[3].velocity, 0.25f);
    EXPECT_EQ(s.joints[4].velocity, 0.75f);
    EXPECT_EQ(s.joints[5].velocity, 1.0f);
}

TEST(PlayerProjectiles, AFirstStepHitLeavesOneRecordAndEndsTheBolt) {
    CombatWorld w;
    std::deque<RecordingTarget> t;
    RecordingTarget& target = t.emplace_back(glm::vec3(700, 0, 0), 5000.0f);
    w.add(target);
    PlayerCombat& c = w.world.combat().state();
    c.weapon = 3; // the speargun: 30000 a second, a bolt falls at 1800
    c.spread = 0.0f;
    c.aimPoint = glm::vec3(1000, 0, kMuzzleHeight);
    fireWeapon(w.world, 0);
    ASSERT_EQ(c.projectiles.size(), 1u);
    ASSERT_EQ(c.shots.size(), 1u);
    EXPECT_EQ(c.shots[0].to, c.shots[0].from); // launched: no hit yet
    EXPECT_FALSE(c.shots[0].hit);
    c.shots.clear();
    tickProjectiles(w.world, 1.0f / 60.0f); // 500 units: short of the target (600 away at its surface)
    EXPECT_TRUE(c.shots.empty());
    tickProjectiles(w.world, 1.0f / 60.0f);
    ASSERT_EQ(c.shots.size(), 1u);
    EXPECT_TRUE(c.projectiles.empty());
    const ShotRecord& hit = c.shots[0];
    EXPECT_TRUE(hit.fromProjectile);
    EXPECT_EQ(hit.muzzle, glm::mat4(1.0f));
    EXPECT_EQ(hit.target, &target);
    EXPECT_LT(glm::distance(hit.from, glm::vec3(0, 0, kMuzzleHeight)), 1e-3f);
    EXPECT_EQ(target.hits.size(), 1u);
    EXPECT_EQ(target.hits[0].amount, 250.0f);
}

TEST(PlayerProjectiles, ABoltThatHitsNothingEndsPastItsRange) {
    CombatWorld w;
    PlayerCombat& c = w.world.combat().state();
    c.projectiles.push_back({glm::vec3(0), glm::vec3(0), glm::vec3(1000, 0, 0), 0.0f, 0.0f, 3, 0, false});
    int ticks = 0;
    while (!c.projectiles.empty() && ticks < 100) {
        tickProjectiles(w.world, 0.5f);
        ++ticks;
    }
    EXPECT_EQ(ticks, 11); // 500 a step: 5000 is not past the range, 5500 is
    EXPECT_TRUE(c.shots.empty());
}

struct HostileWorld : CombatWorld {
    HostileWorld() {
        ShooterWeapon turret;
        turret.objectName = "tx_test";
        turret.speed = 1500.0f;
        turret.directDamage = 100.0f;
        turret.blast = BlastDefinition{200, 50, 300, 0, 0, 30};
        turret.lifetime = 1.0f;
        world.combat().shooterWeapons()["tx_test"] = turret;
        world.combat().health().health = 1000.0f;
    }
    void fire(glm::vec3 from, glm::vec3 velocity, const std::string& name = "tx_test") {
        world.combat().hostile().push_back({name, 99, from, velocity, 0.0f});
    }
};

TEST(HostileProjectiles, HitThePlayerOrWhatLiesBehindADeadOne) {
    HostileWorld w;
    std::deque<RecordingTarget> t;
    w.add(t.emplace_back(glm::vec3(-600, 0, 0), 5000.0f));
    w.fire(glm::vec3(300, 0, 200), glm::vec3(-1500, 0, 0));
    for (int i = 0; i < 30 && !w.world.combat().hostile().empty(); ++i) tickProjectiles(w.world, 1.0f / 60.0f);
    ASSERT_TRUE(w.world.combat().hostile().empty());
    ASSERT_EQ(w.world.combat().hostileImpacts().size(), 1u);
    EXPECT_NEAR(w.world.combat().hostileImpacts()[0].x, w.world.player().tuning.capsuleRadius, 0.5f);
    EXPECT_EQ(w.world.combat().blastPoints().size(), 1u);
    EXPECT_EQ(w.world.combat().health().health, 900.0f); // the direct hit; the blast's is kept out by the reaction
    EXPECT_TRUE(t[0].hits.empty());           // 600 behind, out of the blast

    w.world.combat().health().health = 0.0f;
    w.fire(glm::vec3(300, 0, 200), glm::vec3(-1500, 0, 0));
    for (int i = 0; i < 60 && !w.world.combat().hostile().empty(); ++i) tickProjectiles(w.world, 1.0f / 60.0f);
    ASSERT_EQ(w.world.combat().hostileImpacts().size(), 1u);
    EXPECT_NEAR(w.world.combat().hostileImpacts()[0].x, -500.0f, 0.5f); // the target's surface
    EXPECT_FALSE(t[0].hits.empty());
}

TEST(HostileProjectiles, EndAtTheirLifetimeOrAtOnceWithoutWeaponData) {
    HostileWorld w;
    w.fire(glm::vec3(0, 5000, 200), glm::vec3(0, 1500, 0));
    w.fire(glm::vec3(0, 5000, 200), glm::vec3(0, 1500, 0), "tx_unknown");
    tickProjectiles(w.world, 1.0f / 60.0f);
    ASSERT_EQ(w.world.combat().hostile().size(), 1u); // the unknown one is gone at once
    int ticks = 1;
    while (!w.world.combat().hostile().empty() && ticks < 200) {
        tickProjectiles(w.world, 1.0f / 60.0f);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 60, 1); // age reaches the 1 s lifetime
    EXPECT_TRUE(w.world.combat().hostileImpacts().empty());
    EXPECT_TRUE(w.world.combat().blastPoints().empty());
}

} // namespace
} // namespace qz::game
