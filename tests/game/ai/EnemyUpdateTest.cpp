// The enemy set's tick: placements armed by distance, the order of the
// per-enemy work, voice cues with their shared cooldown and the one-step
// spreading of alerts.
#include "BehaviourKit.h"

#include <gtest/gtest.h>

namespace qz::game::ai {
namespace {

using kit::Arena;

/// A ranged-capable type that sees 5000 ahead with no sight ray.
std::shared_ptr<EnemyType> armed() {
    auto t = kit::walker();
    t->weaponObjectId = 1;
    FireRecord r;
    r.fireClip = "fire";
    r.burst = 1;
    t->fireRecords = {r};
    t->clips["fire"] = kit::clip(6);
    t->clips["combat_bark_01"] = kit::clip(6); // a bark is not looping: it makes the cue
    t->clips["combat_bark_02"] = kit::clip(6);
    for (VisionRecord* v : {&t->calmVision, &t->alertVision}) {
        v->cones = {ViewCone{5000.0f, 0.5f, 1.5f}, ViewCone{}, ViewCone{}};
        v->lineOfSight = false;
    }
    return t;
}

std::vector<std::string> codes(const Enemies& set) {
    std::vector<std::string> out;
    for (const VoiceEvent& v : set.voiceEvents) out.push_back(std::to_string(v.uid) + " " + v.code);
    return out;
}

TEST(EnemyTick, PlacementsSpawnWithinTheirRadiusAnd2000InHeight) {
    struct Case {
        const char* what;
        glm::vec3 player;
        bool spawns;
    } cases[] = {
        {"exactly at the radius", {1000, 0, 0}, true},
        {"just beyond it", {1000.1f, 0, 0}, false},
        {"2000 above", {0, 0, 2000}, true},
        {"2000.01 below", {0, 0, -2000.01f}, false},
    };
    for (const Case& c : cases) {
        Arena a;
        a.set.placements.push_back(Placement{.uid = 5, .type = "missing", .radius = 1000.0f});
        a.target.position = c.player;
        a.tick();
        EXPECT_EQ(a.set.placements[0].spawned, c.spawns) << c.what;
    }
    // Disarmed: never by distance. No enemies: the lists still empty and the cooldown runs down.
    Arena a;
    a.set.placements.push_back(Placement{.uid = 5, .type = "missing", .armed = false});
    a.set.voiceCooldown = 1.0f;
    a.set.shots.push_back(Shot{});
    a.set.voiceEvents.push_back(VoiceEvent{});
    a.target.position = glm::vec3(0.0f);
    a.tick();
    EXPECT_FALSE(a.set.placements[0].spawned);
    EXPECT_TRUE(a.set.shots.empty());
    EXPECT_TRUE(a.set.voiceEvents.empty());
    EXPECT_NEAR(a.set.voiceCooldown, 1.0f - kit::kTick, 1e-6);
}

TEST(EnemyTick, AlertsSpreadOneStepAndMakeOneCuePerCooldown) {
    Arena a;
    a.target.position = glm::vec3(4000.0f, 0.0f, 0.0f);
    Enemy& seer = a.add(armed(), 1, glm::vec3(0.0f), 0.0f);            // sees the target
    Enemy& near = a.add(armed(), 2, glm::vec3(0.0f, 2999.0f, 0.0f), kPi); // facing away, within 3000 of 1
    Enemy& far = a.add(armed(), 3, glm::vec3(0.0f, 5500.0f, 0.0f), kPi);  // within 3000 of 2 only
    Enemy& melee = a.add(kit::walker(), 4, glm::vec3(0.0f, 100.0f, 0.0f), kPi); // not ranged
    for (Enemy* e : {&seer, &near, &far, &melee}) {
        e->state.path = -1;
        e->setMode(kIdle);
    }
    a.tick();
    EXPECT_EQ(seer.state.mode, kAlert);
    EXPECT_EQ(near.state.mode, kAlert);
    EXPECT_EQ(near.state.lastSeen, a.target.position);
    EXPECT_EQ(near.state.clip, "alert");
    EXPECT_EQ(far.state.mode, kIdle);   // no second step
    EXPECT_EQ(melee.state.mode, kIdle); // only ranged-capable enemies spread and take alerts
    EXPECT_EQ(codes(a.set), std::vector<std::string>{"1 EAR"});
    EXPECT_EQ(a.set.voiceCooldown, 4.0f);
    // The previous tick's copy follows: a mode change is seen once.
    a.tick();
    EXPECT_EQ(seer.prev.mode, kAlert);
    EXPECT_TRUE(a.set.voiceEvents.empty());
}

// The death comes between two updates, as the player's weapons deal it.
TEST(EnemyTick, ADeathMakesOneFindingCueForTheFirstArmedNeighbourUnlessTheCooldownRuns) {
    for (const float cooldown : {0.0f, 2.0f}) {
        Arena a;
        Enemy& victim = a.add(armed(), 1, glm::vec3(0.0f), 0.0f);
        Enemy& farOne = a.add(armed(), 2, glm::vec3(0.0f, 3100.0f, 0.0f));
        Enemy& first = a.add(armed(), 3, glm::vec3(0.0f, 2000.0f, 0.0f));
        Enemy& second = a.add(armed(), 4, glm::vec3(0.0f, 1000.0f, 0.0f));
        for (Enemy* e : {&victim, &farOne, &first, &second}) e->state.mode = kChase;
        a.target.alive = false;
        a.tick();
        a.set.voiceCooldown = cooldown;
        victim.state.health = 0.0f;
        victim.setMode(kDead);
        a.tick();
        if (cooldown == 0.0f)
            EXPECT_EQ(codes(a.set), std::vector<std::string>{"3 FDY"});
        else
            EXPECT_TRUE(a.set.voiceEvents.empty());
    }
}

// A shot at a calm enemy, dealt between two updates as the player's weapons
// deal it: the next pass sees it newly alerted and spreads the alert. It
// makes no "EAR": the alert entry's clip loops (only a bark's clip does not).
TEST(EnemyTick, AnEnemyShotWhileCalmBetweenUpdatesSpreadsItsAlert) {
    Arena a;
    a.target.position = glm::vec3(-4000.0f, 0.0f, 0.0f); // behind all three: nobody sees it
    Enemy& shot = a.add(armed(), 1, glm::vec3(0.0f), 0.0f);
    Enemy& near = a.add(armed(), 2, glm::vec3(0.0f, 2999.0f, 0.0f), 0.0f);
    Enemy& far = a.add(armed(), 3, glm::vec3(0.0f, 6000.0f, 0.0f), 0.0f);
    for (Enemy* e : {&shot, &near, &far}) {
        e->state.path = -1;
        e->setMode(kIdle);
    }
    a.tick();
    ASSERT_EQ(near.state.mode, kIdle);
    DamageEvent hit;
    hit.amount = 1.0f;
    hit.direction = glm::vec3(1.0f, 0.0f, 0.0f);
    shot.applyDamage(hit);
    ASSERT_EQ(shot.state.mode, kAlert);
    a.tick();
    EXPECT_EQ(shot.state.mode, kAlert);
    EXPECT_EQ(near.state.mode, kAlert);
    EXPECT_EQ(near.state.lastSeen, shot.state.lastSeen);
    EXPECT_EQ(near.state.clip, "alert");
    EXPECT_EQ(far.state.mode, kIdle);
    EXPECT_TRUE(a.set.voiceEvents.empty());
    // Seen once: the tick after spreads nothing more.
    a.tick();
    EXPECT_EQ(far.state.mode, kIdle);
}

TEST(EnemyTick, AnEnemyInRagdollKeepsItsModeWhileItsTimersRun) {
    Arena a;
    Enemy& e = a.add(kit::walker(), 1, glm::vec3(0.0f));
    e.state.mode = kChase;
    e.state.ragdollPhase = 2;
    e.state.cooldown = 1.0f;
    e.state.dodgeWait = 0.01f;
    const glm::vec3 at = e.state.pos;
    a.tick();
    EXPECT_EQ(e.state.mode, kChase);
    EXPECT_EQ(e.state.pos, at);
    EXPECT_NEAR(e.state.cooldown, 1.0f - kit::kTick, 1e-6);
    EXPECT_EQ(e.state.dodgeWait, 0.0f);
    EXPECT_NEAR(e.state.modeTime, kit::kTick, 1e-6);
}

TEST(EnemyTick, GoalsOfEarlierEnemiesAreSeenByLaterOnesAndNavFitsTheRadius) {
    Arena a;
    Enemy& first = a.add(kit::walker(), 1, glm::vec3(0.0f));
    Enemy& second = a.add(kit::walker(), 2, glm::vec3(500.0f, 0, 0));
    first.routes = {{RoutePoint{glm::vec3(1000, 0, 0)}}};
    first.state.path = 0;
    first.state.patrolIndex = -1;
    second.state.path = -1;
    first.setMode(kIdle);
    second.setMode(kIdle);
    a.set.navByLayer[1].radius = 40.0f;
    a.set.navByLayer[2].radius = 60.0f;
    a.set.navByLayer[3].radius = 90.0f;
    a.tick();
    EXPECT_TRUE(std::isnan(a.set.goals[0].x)); // no patrol point yet
    first.state.patrolIndex = 0;
    a.tick();
    ASSERT_EQ(second.otherGoals.size(), 2u);
    EXPECT_EQ(second.otherGoals[0], glm::vec3(1000, 0, 0));
    EXPECT_EQ(second.nav, &a.set.navByLayer[2]); // the smallest radius not below 50
    auto wide = kit::walker();
    wide->radius = 200.0f;
    Enemy& big = a.add(wide, 3, glm::vec3(0.0f));
    a.tick();
    EXPECT_EQ(big.nav, &a.set.navByLayer[3]); // none fits: the widest
}

} // namespace
} // namespace qz::game::ai
