// The engaged enemy: melee and lunge thresholds, the blow's hit window,
// bursts and the shot's cylinder test, cover choice and flank scores.
#include "BehaviourKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::ai {
namespace {

using kit::Arena;

/// A fighter that does not turn (the facing stays as set) with an attack
/// clip and, for `lunge`, a lunge record.
std::shared_ptr<EnemyType> fighter(bool lunge) {
    auto t = kit::walker();
    t->turnRate = 0.0f;
    t->attackClip = "attack";
    t->clips["attack"] = kit::clip(30);
    if (lunge) {
        FireRecord r;
        r.attackClip = "lunge";
        r.cooldown = 3.0f;
        r.damage = 77.0f;
        r.damageKind = 2;
        t->fireRecords = {r};
        t->lungeRecord = 0;
        t->clips["lunge"] = kit::clip(30);
    }
    return t;
}

/// One chase step of `e` against a seen target at `range` (also the gap)
/// in direction `bearing` from its facing.
void chaseAt(Arena& a, Enemy& e, float range, float bearing) {
    a.target.position = range * glm::vec3(std::cos(bearing), std::sin(bearing), 0.0f);
    e.state.lastSeen = a.target.position;
    e.state.mode = kChase;
    EnemyStep step = a.step();
    step.sees = true;
    step.range = step.gap = range;
    e.chaseStep(step);
}

TEST(EnemyChase, MeleeAndLungeStartAtTheirExactThresholds) {
    struct Case {
        const char* what;
        bool lunge;
        float range;
        float facing;
        int mode;
    } cases[] = {
        {"melee at the range, facing 0.49", false, 474.08f, 0.49f, kAttack},
        {"melee at the range, facing 0.5", false, 474.08f, 0.5f, kChase},
        {"just beyond the melee range", false, 474.1f, 0.0f, kChase},
        {"lunge at 2528.45", true, 2528.45f, 0.2f, kAttack},
        {"lunge at 2528.46", true, 2528.46f, 0.2f, kChase},
        {"lunge facing 0.5", true, 1000.0f, 0.5f, kChase},
    };
    for (const Case& c : cases) {
        Arena a;
        Enemy& e = a.add(fighter(c.lunge), 1, glm::vec3(0.0f));
        chaseAt(a, e, c.range, c.facing);
        EXPECT_EQ(e.state.mode, c.mode) << c.what;
        if (c.lunge && c.mode == kAttack) {
            EXPECT_EQ(e.state.melee, 0);
            EXPECT_EQ(e.state.fireCooldown[0], 3.0f);
            EXPECT_EQ(e.state.clip, "lunge");
        }
    }
}

TEST(EnemyChase, GivesUpAfterLosingTrackAndWaitsAtTheTerritoryEdge) {
    Arena a;
    auto t = fighter(false);
    t->searchDuration = 5.0f;
    Enemy& e = a.add(t, 1, glm::vec3(0.0f));
    a.target.position = glm::vec3(3000, 0, 0);
    e.state.mode = kChase;
    e.state.lastSeen = a.target.position;
    e.state.unseenTime = t->loseTrackTime + 0.01f; // the sense kept lastSeen fresh all along
    EnemyStep step = a.step();
    e.chaseStep(step);
    EXPECT_EQ(e.state.mode, kSearch);
    // Bound to a territory: the clamped goal lies under it, it stands.
    Enemy& f = a.add(fighter(false), 2, glm::vec3(800.0f, 0, 0));
    f.territories = {Territory{glm::vec3(0.0f), 500.0f, 1000.0f}};
    f.state.mode = kChase;
    f.state.lastSeen = a.target.position;
    f.playClip("run", true);
    EnemyStep other = a.step();
    other.ground = glm::vec2(10.0f, 0.0f);
    f.chaseStep(other);
    EXPECT_EQ(f.state.clip, "alert");
    EXPECT_TRUE(other.still);
    EXPECT_EQ(other.ground, glm::vec2(0.0f));
}

TEST(EnemyAttack, OneBlowInTheWindowOnlyWithinReach) {
    for (const bool reach : {true, false}) {
        Arena a;
        Enemy& e = a.add(fighter(false), 1, glm::vec3(0.0f));
        a.target.position = glm::vec3(reach ? 600.0f : 700.0f, 0, 0); // hit range 632.11
        e.state.melee = -1;
        e.setMode(kAttack);
        int ticks = 0;
        while (e.state.mode == kAttack && ticks < 200) {
            EnemyStep step = a.step();
            e.perceive(step);
            e.advanceClip(kit::kTick);
            e.attackStep(step);
            ++ticks;
        }
        EXPECT_EQ(a.hits.size(), reach ? 1u : 0u);
        if (reach) {
            EXPECT_EQ(a.hits[0].amount, 120.0f);
            EXPECT_EQ(a.hits[0].kind, 1);
            EXPECT_EQ(a.hits[0].from, glm::vec3(0.0f));
        }
        EXPECT_EQ(e.state.mode, kChase);
        EXPECT_EQ(e.state.cooldown, e.type->attackCooldown);
    }
}

/// A gunner whose muzzle is the point radius ahead at 0.8 of its height.
std::shared_ptr<EnemyType> gunner(int burst, int firstDelay, int interval) {
    auto t = kit::walker();
    t->weaponObjectId = 1;
    FireRecord r;
    r.fireClip = "fire";
    r.reloadClip = "reload";
    r.burst = burst;
    r.firstDelay = firstDelay;
    r.interval = interval;
    r.damage = 12.0f;
    r.cooldown = 2.0f;
    r.maxAngle = 0.3f;
    t->fireRecords = {r};
    t->clips["fire"] = kit::clip(6);
    t->clips["reload"] = kit::clip(6);
    return t;
}

/// A seed whose first draw does not miss.
uint32_t steadySeed() {
    uint32_t r = 1;
    while (float(stepRng(r) >> 8) * 0x1p-24f < 0.35f) ++r;
    return r;
}

TEST(EnemyFire, BurstTimingWithoutDelayOrInterval) {
    struct Case {
        int delay, interval;
        size_t firstTick, secondTick;
    } cases[] = {{0, 0, 3, 0}, {0, 2, 1, 0}, {2, 1, 0, 0}};
    for (const Case& c : cases) {
        Arena a;
        Enemy& e = a.add(gunner(3, c.delay, c.interval), 1, glm::vec3(0.0f));
        a.target.position = glm::vec3(1000, 0, 0);
        e.state.fire = 0;
        e.setMode(kFire);
        std::vector<size_t> perTick;
        for (int i = 0; i < 2; ++i) {
            a.set.shots.clear();
            EnemyStep step = a.step();
            step.sees = true;
            e.fireStep(step);
            perTick.push_back(a.set.shots.size());
        }
        EXPECT_EQ(perTick[0], c.firstTick) << c.delay << " " << c.interval;
    }
}

TEST(EnemyFire, TheCylinderIsHitOnItsSideOnlyAndWallsStopShots) {
    Arena a;
    // From high above, straight down into the top of the body: no hit.
    Enemy& e = a.add(gunner(1, 0, 0), 1, glm::vec3(0.0f, 0.0f, 2000.0f));
    e.state.fire = 0;
    e.state.rng = steadySeed();
    a.target.position = glm::vec3(55.0f, 0.0f, 0.0f);
    e.fireShot(a.world, a.target, a.damage, a.set.shots);
    ASSERT_EQ(a.set.shots.size(), 1u);
    EXPECT_FALSE(a.set.shots[0].hitTarget);
    EXPECT_TRUE(a.hits.empty());
    EXPECT_EQ(a.set.shots[0].from, glm::vec3(50.0f, 0.0f, 2160.0f));
    EXPECT_NEAR(glm::distance(a.set.shots[0].from, a.set.shots[0].to), 12000.0, 0.1);

    // Level: the side is hit at the entry point.
    Enemy& f = a.add(gunner(1, 0, 0), 2, glm::vec3(0.0f));
    f.state.fire = 0;
    f.state.rng = steadySeed();
    a.target.position = glm::vec3(1000.0f, 0.0f, 60.0f); // aim point at 168, the muzzle at 160
    f.fireShot(a.world, a.target, a.damage, a.set.shots);
    ASSERT_EQ(a.set.shots.size(), 2u);
    EXPECT_TRUE(a.set.shots[1].hitTarget);
    EXPECT_NEAR(a.set.shots[1].to.x, 960.0, 0.1);
    ASSERT_EQ(a.hits.size(), 1u);
    EXPECT_EQ(a.hits[0].amount, 12.0f);
    EXPECT_EQ(a.hits[0].from, a.set.shots[1].from);

    // A wall in between takes the shot.
    kit::Triangles t;
    kit::addBox(t, {500, -500, -100}, {600, 500, 1000});
    Arena b(kit::mesh(t));
    Enemy& g = b.add(gunner(1, 0, 0), 1, glm::vec3(0.0f));
    g.state.fire = 0;
    g.state.rng = steadySeed();
    b.target.position = glm::vec3(1000.0f, 0.0f, 60.0f);
    g.fireShot(b.world, b.target, b.damage, b.set.shots);
    EXPECT_FALSE(b.set.shots[0].hitTarget);
    EXPECT_NEAR(b.set.shots[0].to.x, 500.0, 0.01);
    EXPECT_TRUE(b.hits.empty());

    // A dead target: the aim falls back to lastSeen and nothing is hit.
    b.target.alive = false;
    g.state.lastSeen = glm::vec3(0.0f, 800.0f, 0.0f);
    g.fireShot(b.world, b.target, b.damage, b.set.shots);
    EXPECT_FALSE(b.set.shots[1].hitTarget);
    EXPECT_GT(b.set.shots[1].to.y, 1000.0f);
}

TEST(EnemyFire, LosingSightBeforeTheFirstShotReturnsToChaseAfterwardsTheBurstEnds) {
    Arena a;
    Enemy& e = a.add(gunner(3, 2, 4), 1, glm::vec3(0.0f));
    a.target.position = glm::vec3(1000, 0, 0);
    e.state.fire = 0;
    e.setMode(kFire);
    EnemyStep blind = a.step();
    e.fireStep(blind);
    EXPECT_EQ(e.state.mode, kChase);
    // Once the first shot is out the burst completes without sight, then reloads.
    e.state.fire = 0;
    e.setMode(kFire);
    EnemyStep seen = a.step();
    seen.sees = true;
    for (int i = 0; i < 5; ++i) e.fireStep(seen);
    ASSERT_EQ(a.set.shots.size(), 1u);
    for (int i = 0; i < 60 && e.state.mode == kFire; ++i) {
        EnemyStep step = a.step();
        e.advanceClip(kit::kTick);
        e.fireStep(step);
    }
    EXPECT_EQ(a.set.shots.size(), 3u);
    EXPECT_EQ(e.state.mode, kReload);
    EXPECT_EQ(e.state.fireCooldown[0], 2.0f);
}

/// A cover point at `at`, facing -y.
CoverPoint coverAt(glm::vec3 at) {
    CoverPoint p;
    p.transform[3] = glm::vec4(at, 1.0f);
    p.arcHalfAngle = 60.0f;
    p.depthOffset = 0.0f;
    p.height = 300.0f;
    return p;
}

TEST(EnemyCover, ThePointMustBeNearerThan1500HiddenAndReachable) {
    kit::Triangles t;
    kit::addFloor(t);
    kit::addBox(t, {-300, 1300, 0}, {-200, 1520, 400}); // hides the points north from the target
    kit::addBox(t, {-1400, -200, 0}, {-1300, 200, 400}); // hides the point west from a target at -2000
    Arena a(kit::mesh(t));
    auto type = kit::walker();
    type->clips["combat_idle_crouch"] = kit::clip(10);
    Enemy& e = a.add(type, 1, glm::vec3(0.0f));
    struct Case {
        const char* what;
        std::vector<CoverPoint> points;
        float targetX;
        bool taken;
    } cases[] = {
        {"exactly 1500 away", {coverAt({0, 1500, 0})}, -3000, false},
        {"1499 away, hidden", {coverAt({0, 1499, 0})}, -3000, true},
        {"in the open", {coverAt({0, -1400, 0})}, -3000, false},
        {"hidden, nearer the target than half the enemy's distance", {coverAt({-1100, 0, 0})}, -2000, false},
        {"hidden, just farther than half", {coverAt({-850, 0, 0})}, -1750, true},
    };
    for (const Case& c : cases) {
        a.target.position = glm::vec3(c.targetX, 0.0f, 0.0f);
        e.coverPoints = c.points;
        e.state.mode = kFire;
        EXPECT_EQ(e.seekCover(a.world, a.target), c.taken) << c.what;
        if (c.taken) EXPECT_EQ(e.state.cover, c.points[0].position());
    }
    e.state.coverCooldown = 0.5f;
    e.coverPoints = cases[1].points;
    a.target.position = glm::vec3(-3000.0f, 0.0f, 0.0f);
    EXPECT_FALSE(e.seekCover(a.world, a.target));
}

TEST(EnemyCover, AnEnemyThatDoesNotArriveIn4SecondsGivesUpFor6) {
    Arena a;
    Enemy& e = a.add(kit::walker(), 1, glm::vec3(0.0f));
    e.state.cover = glm::vec3(5000.0f, 0, 0);
    e.setMode(kCover);
    e.state.modeTime = 4.0f;
    EnemyStep step = a.step();
    e.coverStep(step);
    EXPECT_EQ(e.state.mode, kChase);
    EXPECT_EQ(e.state.coverCooldown, 6.0f);
}

/// A flanker with only the enemy-distance weight (preferred 1000) unless a
/// case adds more.
std::shared_ptr<EnemyType> flanker() {
    auto t = kit::walker();
    t->flankEnabled = true;
    t->flankSearchRadius = 3000.0f;
    t->flankPreferredEnemyDistance = 1000.0f;
    t->flankEnemyDistanceWeight = 1.0f;
    t->flankMaxScore = 5000.0f;
    return t;
}

TEST(EnemyFlank, ScoresPickThePointAndTheRecentRingOverwritesItsOldest) {
    struct Case {
        const char* what;
        float exposedPenalty;
        bool recentNearFirst;
        bool otherGoalOnFirst;
        float maxScore;
        int winner; ///< index into the points, -1 none
    } cases[] = {
        {"the preferred distance wins", 0, false, false, 5000, 0},
        {"a recent goal adds 2000", 0, true, false, 5000, 1},
        {"another enemy's goal is skipped", 0, false, true, 5000, 1},
        {"a score must lie below the max score", 0, false, false, 0, -1},
        {"the exposed point pays its penalty", 3000, false, false, 5000, 1},
    };
    const std::vector<CoverPoint> points{coverAt({1000, 0, 0}), coverAt({0, 1500, 0})};
    for (const Case& c : cases) {
        Arena a;
        auto t = flanker();
        t->flankExposedPenalty = c.exposedPenalty;
        t->flankMaxScore = c.maxScore;
        Enemy& e = a.add(t, 1, glm::vec3(0.0f));
        a.target.position = glm::vec3(-2000.0f, 0.0f, 0.0f);
        e.coverPoints = points;
        std::vector<glm::vec3> goals{c.otherGoalOnFirst ? points[0].position() : glm::vec3(NAN)};
        e.otherGoals = goals;
        if (c.recentNearFirst) {
            e.state.recent[0] = points[0].position() + glm::vec3(600, 0, 0);
            e.state.recentCount = 1;
            e.state.recentNext = 1;
        }
        const bool entered = e.seekFlank(a.target);
        EXPECT_EQ(entered, c.winner >= 0) << c.what;
        EXPECT_EQ(e.state.flankWait, 20.000002f) << c.what;
        if (c.winner >= 0) EXPECT_EQ(e.state.goal, points[size_t(c.winner)].position()) << c.what;
    }
    // Eight goals fill the ring; the ninth overwrites the oldest.
    Arena a;
    Enemy& e = a.add(flanker(), 1, glm::vec3(0.0f));
    a.target.position = glm::vec3(-2000.0f, 0.0f, 0.0f);
    for (int i = 0; i < 9; ++i) {
        const std::vector<CoverPoint> one{coverAt({1000.0f + 250.0f * float(i), 0, 0})};
        e.coverPoints = one;
        e.state.flankWait = 0.0f;
        ASSERT_TRUE(e.seekFlank(a.target)) << i;
    }
    EXPECT_EQ(e.state.recentCount, 8);
    EXPECT_EQ(e.state.recentNext, 1);
    EXPECT_EQ(e.state.recent[0], glm::vec3(1000.0f + 250.0f * 8.0f, 0, 0));
    EXPECT_EQ(e.state.recent[1], glm::vec3(1250.0f, 0, 0));
}

TEST(EnemyFlank, TheBandRestrictsOnlyWhenItsFlagIsSet) {
    for (const bool band : {false, true}) {
        Arena a;
        auto t = flanker();
        t->flankBand = band;
        t->flankBandNear = 3000.0f;
        t->flankBandFar = 2500.0f; // either order
        Enemy& e = a.add(t, 1, glm::vec3(0.0f));
        a.target.position = glm::vec3(-2000.0f, 0.0f, 0.0f);
        const std::vector<CoverPoint> one{coverAt({1000, 0, 0})};
        e.coverPoints = one;
        EXPECT_EQ(e.seekFlank(a.target), !band);
    }
}

} // namespace
} // namespace qz::game::ai
