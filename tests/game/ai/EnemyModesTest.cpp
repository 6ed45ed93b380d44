// The calm modes (idle, patrol, return, search, investigate) and the modes
// off the feet (sleep, cling, crawl, drop, down, knocked, dead).
#include "BehaviourKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace qz::game::ai {
namespace {

using kit::Arena;

kit::Triangles floorOnly() {
    kit::Triangles t;
    kit::addFloor(t);
    return t;
}

TEST(EnemyIdle, StartsItsPatrolOneTickAfterTheRouteIsValidWithoutAClipChange) {
    Arena a(kit::mesh(floorOnly()));
    Enemy& e = a.add(kit::walker(), 1, glm::vec3(0.0f));
    e.setMode(kIdle);
    e.state.patrolIndex = -1;
    e.routes = {{RoutePoint{glm::vec3(1000, 0, 0)}}};
    a.tick();
    EXPECT_EQ(e.state.mode, kIdle);
    e.state.patrolIndex = 0;
    const int changes = e.clipChanges;
    a.tick();
    EXPECT_EQ(e.state.mode, kPatrol);
    EXPECT_EQ(e.clipChanges, changes);
    a.tick();
    EXPECT_EQ(e.state.clip, "walk");
}

TEST(EnemyReturn, WalksBackAndIdlesAt0Point8OfTheInnerRadius) {
    Arena a(kit::mesh(floorOnly()));
    Enemy& e = a.add(kit::walker(), 1, glm::vec3(1000.0f, 0, 0));
    e.state.path = -1;
    e.territories = {Territory{glm::vec3(0.0f), 500.0f, 800.0f}};
    e.setMode(kIdle);
    a.tick();
    ASSERT_EQ(e.state.mode, kReturn);
    int ticks = 0;
    while (e.state.mode == kReturn && ticks++ < 600) a.tick();
    EXPECT_EQ(e.state.mode, kIdle);
    EXPECT_LT(e.state.pos.x, 400.0f);
    EXPECT_GT(e.state.pos.x, 400.0f - 7.6f); // one tick of walking past the line
}

std::shared_ptr<EnemyType> patroller() {
    auto t = kit::walker();
    t->patrolClip = "walk";
    t->turnLeftClip = "turn_left";
    t->clips["turn_left"] = kit::clip(10);
    t->turnRate = 3.0f;
    t->idleVariants = {ClipVariant{"look", 1, 1.0f, 1.0f}};
    t->clips["look"] = kit::clip(10);
    return t;
}

TEST(EnemyPatrol, ArrivesTurnsToTheFacingWaitsAndGoesOn) {
    Arena a(kit::mesh(floorOnly()));
    Enemy& e = a.add(patroller(), 1, glm::vec3(0.0f));
    e.routes = {{RoutePoint{glm::vec3(300, 0, 0), glm::vec3(0, 1, 0), 1, 0}, RoutePoint{glm::vec3(300, 900, 0)}}};
    e.state.path = 0;
    e.state.patrolIndex = 0;
    e.setMode(kPatrol);
    int ticks = 0;
    while (e.state.phase == 0 && ticks++ < 300) a.tick();
    EXPECT_EQ(e.state.phase, 2);
    EXPECT_NEAR(e.state.pos.x, 300.0f - 100.0f, 8.0f); // arrived at twice the body radius
    a.tick();
    EXPECT_EQ(e.state.clip, "turn_left");
    const glm::vec3 stood = e.state.pos;
    while (e.state.phase == 2 && ticks++ < 600) a.tick();
    EXPECT_EQ(e.state.pos, stood); // turning in place
    EXPECT_NEAR(e.state.yaw, kHalfPi, 0.05);
    EXPECT_EQ(e.state.phase, 1);
    EXPECT_EQ(e.state.clip, "look");
    while (e.state.phase == 1 && ticks++ < 900) a.tick();
    EXPECT_EQ(e.state.phase, 0);
    EXPECT_EQ(e.state.patrolIndex, 1);
}

TEST(EnemyPatrol, AnUnreachablePointIsGivenUpAfter20Seconds) {
    kit::Triangles t = floorOnly();
    kit::addBox(t, {400, -2000, 0}, {500, 2000, 400});
    Arena a(kit::mesh(t));
    Enemy& e = a.add(patroller(), 1, glm::vec3(0.0f));
    e.routes = {{RoutePoint{glm::vec3(1000, 0, 0)}, RoutePoint{glm::vec3(-1000, 0, 0)}}};
    e.state.path = 0;
    e.state.patrolIndex = 0;
    e.setMode(kPatrol);
    for (int i = 0; i < 20 * 60 && e.state.phase == 0; ++i) a.tick();
    EXPECT_EQ(e.state.phase, 0);
    a.tick();
    EXPECT_EQ(e.state.phase, 1);
}

/// The variant a state of `rng` picks, by brute force over the weights.
std::string pick(uint32_t rng, const std::vector<ClipVariant>& variants) {
    uint32_t sum = 0;
    for (const ClipVariant& v : variants) sum += v.weight;
    uint32_t r = stepRng(rng) % sum;
    for (const ClipVariant& v : variants) {
        if (r < v.weight) return v.clip;
        r -= v.weight;
    }
    return "";
}

TEST(EnemyVariants, WeightsChooseAndTheWaitLiesBetweenItsBounds) {
    const std::vector<ClipVariant> variants{{"a", 1, 1.0f, 2.0f}, {"b", 0, 0.0f, 0.0f}, {"c", 3, 4.0f, 8.0f}};
    Enemy e(kit::walker(), 1);
    std::map<std::string, int> count;
    // Spread generator states (consecutive calls take two steps each, and
    // the low bits of the generator repeat every four steps).
    for (uint32_t i = 0; i < 4000; ++i) {
        e.state.rng = i * 2654435761u;
        const uint32_t before = e.state.rng;
        e.playIdleVariant(variants);
        EXPECT_EQ(e.state.clip, pick(before, variants));
        const float lo = e.state.clip == "a" ? 1.0f : 4.0f, hi = e.state.clip == "a" ? 2.0f : 8.0f;
        EXPECT_GE(e.state.phaseLength, lo);
        EXPECT_LE(e.state.phaseLength, hi);
        ++count[e.state.clip];
    }
    EXPECT_EQ(count["b"], 0);
    EXPECT_NEAR(double(count["c"]) / double(count["a"]), 3.0, 0.3);
    e.playIdleVariant({});
    EXPECT_EQ(e.state.clip, "idle");
    EXPECT_EQ(e.state.phaseLength, 0.0f);
}

TEST(EnemySearch, GoalsStayOnReachableGroundAndWithoutVariantsItGoesOnAtOnce) {
    auto t = kit::walker();
    t->searchStep = 600.0f;
    t->searchSpread = 0.3f;
    // Walls ahead and a drop behind a gap: every try fails, the goal is the enemy's position.
    kit::Triangles walled = floorOnly();
    kit::addBox(walled, {300, -2000, 0}, {400, 2000, 500});
    Arena a(kit::mesh(walled));
    Enemy& e = a.add(t, 1, glm::vec3(0.0f));
    e.state.phase = 1;
    e.nextSearchStep(a.world);
    EXPECT_EQ(e.state.phase, 3);
    EXPECT_EQ(e.state.goal, e.state.pos);
    // Open ground: the goal is on the floor, searchStep away, within the spread.
    Arena b(kit::mesh(floorOnly()));
    Enemy& f = b.add(t, 1, glm::vec3(0.0f));
    f.state.phase = 3;
    for (int i = 0; i < 20; ++i) {
        f.nextSearchStep(b.world);
        EXPECT_EQ(f.state.phase, 3); // no variants: from goal to goal
        EXPECT_NEAR(glm::length(glm::vec2(f.state.goal)), 600.0f, 0.05f);
        EXPECT_LE(std::fabs(std::atan2(f.state.goal.y, f.state.goal.x)), 0.3f + 1e-5f);
        EXPECT_EQ(f.state.goal.z, 0.0f);
    }
    // Over a deep drop: no ground within stepHeight + maxDrop.
    kit::Triangles ledge;
    kit::addFloor(ledge, 100.0f);
    kit::addFloor(ledge, 2000.0f, -1000.0f);
    Arena c(kit::mesh(ledge));
    Enemy& g = c.add(t, 1, glm::vec3(0.0f));
    g.state.phase = 3;
    g.nextSearchStep(c.world);
    EXPECT_EQ(g.state.goal, g.state.pos);
}

TEST(EnemyInvestigate, WalksToTheNoiseLooksAndIdles) {
    auto t = kit::walker();
    t->investigateClip = "walk";
    t->investigateLookClip = "look";
    t->clips["look"] = kit::clip(10);
    Arena a(kit::mesh(floorOnly()));
    Enemy& e = a.add(t, 1, glm::vec3(0.0f));
    e.state.path = -1;
    e.state.goal = glm::vec3(600.0f, 0, 0);
    e.setMode(kInvestigate);
    EXPECT_EQ(e.state.phase, 1);
    int ticks = 0;
    while (e.state.phase == 1 && ticks++ < 600) a.tick();
    EXPECT_EQ(e.state.clip, "look");
    EXPECT_NEAR(e.state.pos.x, 500.0f, 8.0f); // the arrive radius: twice the body radius
    while (e.state.mode == kInvestigate && ticks++ < 900) a.tick();
    EXPECT_EQ(e.state.mode, kIdle);
}

TEST(EnemyAlert, BarksThenChasesAfterFourTenths) {
    auto t = kit::walker();
    t->clips["combat_bark_01"] = kit::clip(6);
    t->clips["combat_bark_02"] = kit::clip(6);
    Enemy e(t, 1);
    e.state.health = 100.0f;
    const uint32_t next = stepRng(e.state.rng);
    e.bark();
    EXPECT_EQ(e.state.mode, kAlert);
    EXPECT_EQ(e.state.clip, (next >> 16) & 1u ? "combat_bark_02" : "combat_bark_01");
    Arena a;
    EnemyStep step = a.step();
    for (int i = 0; i < 23; ++i) {
        e.state.modeTime += kit::kTick;
        e.advanceClip(kit::kTick);
        e.alertStep(step);
    }
    EXPECT_EQ(e.state.mode, kAlert); // 0.383 s
    e.state.modeTime += kit::kTick;
    e.advanceClip(kit::kTick);
    e.alertStep(step);
    EXPECT_EQ(e.state.mode, kChase);
}

std::shared_ptr<EnemyType> sleeper() {
    auto t = kit::walker();
    t->canSleep = true;
    t->sleepStartClip = "sleep_start";
    t->sleepLoopClip = "sleep_loop";
    t->sleepEndClip = "sleep_end";
    t->clips["sleep_start"] = kit::clip(15); // 0.5 s
    t->clips["sleep_loop"] = kit::clip(30);
    t->clips["sleep_end"] = kit::clip(30);   // 1 s
    return t;
}

TEST(EnemySleep, WakesTwentySecondsAfterItsLoopStartedPlusTheEndClip) {
    Arena a(kit::mesh(floorOnly()));
    Enemy& e = a.add(sleeper(), 1, glm::vec3(0.0f));
    e.setMode(kSleep);
    int ticks = 0;
    while (e.state.clip != "sleep_loop" && ticks < 100) a.tick(), ++ticks;
    const int loopStart = ticks;
    while (e.state.mode == kSleep && ticks < 3000) a.tick(), ++ticks;
    EXPECT_EQ(e.state.mode, kAlert);
    EXPECT_NEAR(double(ticks - loopStart) / 60.0, 21.0, 0.05);
}

TEST(EnemyWall, AClingerSeeingThePlayerCrawlsAndLandsOnWalkableGround) {
    kit::Triangles t = floorOnly();
    // A wall facing -x at x = 0 from the floor up.
    t.push_back({glm::vec3(0, -2000, 0), glm::vec3(0, 2000, 0), glm::vec3(0, 0, 3000)});
    Arena a(kit::mesh(t));
    auto type = kit::walker();
    type->alertVision.cones[0].range = 5000.0f;
    Enemy& e = a.add(type, 1, glm::vec3(0.0f, 0.0f, 600.0f));
    e.state.tilt = glm::vec2(0.0f, -kHalfPi); // up is -x
    e.setMode(kCling);
    a.target.position = glm::vec3(-2000.0f, 0.0f, 0.0f);
    a.tick();
    EXPECT_EQ(e.state.mode, kCrawl);
    for (int i = 0; i < 600 && e.state.mode == kCrawl; ++i) a.tick();
    EXPECT_EQ(e.state.mode, kChase);
    EXPECT_EQ(e.state.tilt, glm::vec2(0.0f));
    EXPECT_NEAR(e.state.pos.z, 0.0f, 1e-3);
}

TEST(EnemyWall, ACeilingCrawlerOverThePlayerLetsGoAndDrops) {
    Arena a;
    Enemy& e = a.add(kit::walker(), 1, glm::vec3(0.0f, 0.0f, 800.0f));
    e.state.tilt = glm::vec2(kPi, 0.0f); // on the ceiling, up is -z
    e.setMode(kCrawl);
    a.target.position = glm::vec3(60.0f, 0.0f, 0.0f); // within two radii
    EXPECT_FALSE(e.crawl(a.world, a.target, 10.0f));
    // Dropping without a land clip: chase once it has landed after a tick of falling.
    kit::Triangles t = floorOnly();
    Arena b(kit::mesh(t));
    Enemy& f = b.add(kit::walker(), 1, glm::vec3(0.0f, 0.0f, 400.0f));
    f.setMode(kDrop);
    int ticks = 0;
    while (f.state.mode == kDrop && ticks++ < 300) b.tick();
    EXPECT_EQ(f.state.mode, kChase);
    EXPECT_EQ(f.state.pos.z, 0.0f);
}

TEST(EnemyDown, CountsDownRisesAndKnockedPairsGetUp) {
    auto t = kit::walker();
    t->downClip = "down";
    t->riseClip = "rise";
    t->downTime = 1.0f;
    t->clips["down"] = kit::clip(10);
    t->clips["rise"] = kit::clip(15);
    t->knockClips = {"knock_front", "getup_front"};
    t->knockRearClips = {"knock_back", ""};
    for (const char* c : {"knock_front", "getup_front", "knock_back"}) t->clips[c] = kit::clip(10);
    Arena a(kit::mesh(floorOnly()));
    Enemy& e = a.add(t, 1, glm::vec3(0.0f));
    e.setMode(kDown);
    for (int i = 0; i < 59; ++i) a.tick();
    EXPECT_EQ(e.state.mode, kDown);
    a.tick(2);
    EXPECT_EQ(e.state.mode, kRise);
    for (int i = 0; i < 40 && e.state.mode == kRise; ++i) a.tick();
    EXPECT_EQ(e.state.mode, kChase);

    struct Case {
        const char* knock;
        const char* then;
    } cases[] = {{"knock_front", "getup_front"}, {"knock_back", nullptr}};
    for (const Case& c : cases) {
        e.state.mode = kKnocked;
        e.playClip(c.knock, false);
        e.state.unseenTime = 3.0f;
        for (int i = 0; i < 25 && e.state.clip == c.knock; ++i) a.tick();
        if (c.then != nullptr) {
            EXPECT_EQ(e.state.mode, kKnocked) << c.knock;
            EXPECT_EQ(e.state.clip, c.then);
            for (int i = 0; i < 25 && e.state.mode == kKnocked; ++i) a.tick();
        }
        EXPECT_EQ(e.state.mode, kChase) << c.knock;
    }
}

std::shared_ptr<EnemyType> ragdolled() {
    auto t = kit::walker();
    t->hasRagdoll = true;
    t->ragdoll.bones = {physics::RagdollBone{}};
    t->ragdollRetryDelay = 2.0f;
    return t;
}

TEST(EnemyDeath, TheSeventhRagdollWaitsAndBodiesTipOnlyAfterTheirClip) {
    Arena a(kit::mesh(floorOnly()));
    for (int i = 0; i < 7; ++i) {
        Enemy& e = a.add(ragdolled(), 10 + i, glm::vec3(300.0f * float(i), 0, 0));
        e.state.health = 0.0f;
        e.setMode(kDead);
    }
    a.tick();
    int started = 0;
    for (const auto& e : a.set.enemies) started += e->state.ragdollPhase == 1 ? 1 : 0;
    EXPECT_EQ(started, 6);
    const Enemy& last = *a.set.enemies.back();
    EXPECT_EQ(last.state.ragdollPhase, 0);
    EXPECT_NEAR(last.state.ragdollAt, last.state.modeTime + 2.0f, 1e-6);
    EXPECT_EQ(last.state.ragdoll.size(), 0u);
    EXPECT_EQ(a.set.enemies.front()->state.ragdoll.size(), 1u);

    // Without a ragdoll: tipping starts when the death clip ends, never for a settled clip.
    for (const bool settled : {false, true}) {
        auto t = kit::walker();
        if (settled) t->settledDeathClips = {"death"};
        Arena b(kit::mesh(floorOnly()));
        Enemy& e = b.add(t, 1, glm::vec3(0.0f));
        e.state.health = 0.0f;
        e.setMode(kDead);
        b.tick(19);
        EXPECT_EQ(e.state.tip, 0.0f);
        b.tick(60);
        EXPECT_EQ(e.state.tip, settled ? 0.0f : kHalfPi) << settled;
    }
}

} // namespace
} // namespace qz::game::ai
