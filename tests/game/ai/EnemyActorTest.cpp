// One enemy: the modes' entry actions, clip playing, the view cone, hits
// and death, patrol route choice and the enemy set's target list.
#include "game/ai/Enemies.h"
#include "game/ai/Enemy.h"

#include "support/ai/EnemyRoster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qz::game::ai {
namespace {

constexpr double kTwo32 = 4294967296.0;

/// The generator's step computed in double (exact below 2^53).
uint32_t lcg(uint32_t r) { return uint32_t(std::fmod(double(r) * 1664525.0 + 1013904223.0, kTwo32)); }

/// A type whose role clips all have names of their own; `clips` holds the
/// ones a test needs decoded.
std::shared_ptr<EnemyType> namedType() {
    auto t = testkit::plainEnemyType();
    t->alertIdleClip = "alert_idle";
    t->attackClip = "attack";
    t->spawnClip = "spawn";
    t->sleepStartClip = "sleep_start";
    t->downClip = "down";
    t->riseClip = "rise";
    t->downTime = 3.0f;
    t->radius = 50.0f;
    FireRecord melee;
    melee.attackClip = "lunge";
    FireRecord gun;
    gun.reloadClip = "reload";
    gun.burst = 3;
    gun.firstDelay = 6;
    t->fireRecords = {melee, gun};
    return t;
}

anim::Clip clipOfLength(uint16_t frames, uint16_t ticks) {
    anim::Clip c;
    c.frameCount = frames;
    c.frameTicks = ticks;
    return c;
}

Enemy makeEnemy(std::shared_ptr<const EnemyType> type, float health = 100.0f) {
    Enemy e(std::move(type), 7);
    e.state.health = health;
    e.checkpoint = e.state;
    return e;
}

TEST(EnemyModes, EntryActionsPlayTheirClipsAndSetTheirFields) {
    auto type = namedType();
    type->clips["look_around"] = clipOfLength(10, 100);
    type->searchLookClip = "look_around";
    struct Case {
        int mode;
        const char* clip;
        bool loop;
    };
    const Case cases[] = {
        {kIdle, "idle", true},       {kCling, "idle", true},        {kAlert, "alert_idle", true},
        {kChase, "run", true},       {kCover, "run", true},         {kCrawl, "run", true},
        {kAttack, "lunge", false},   {kHit, "hit", false},          {kDead, "death", false},
        {kSpawning, "spawn", false}, {kFire, "alert_idle", true},   {kReload, "reload", false},
        {kSleep, "sleep_start", false}, {kDown, "down", false},     {kRise, "rise", false},
        {kReturn, "walk", true},     {kSearch, "look_around", false}, {kFlank, "run", true},
    };
    for (const Case& c : cases) {
        Enemy e = makeEnemy(type, 40.0f);
        e.state.melee = 0;
        e.state.fire = 1;
        e.state.leap = 2;
        e.state.modeTime = 9.0f;
        e.state.blowLanded = true;
        e.state.health = 10.0f;
        e.state.clip = "before";
        e.setMode(c.mode);
        EXPECT_EQ(e.state.mode, c.mode);
        EXPECT_EQ(e.state.modeTime, 0.0f) << c.mode;
        EXPECT_EQ(e.state.clip, c.clip) << c.mode;
        EXPECT_EQ(e.state.loop, c.loop) << c.mode;
        EXPECT_EQ(e.state.leap, c.mode == kDead || c.mode == kSleep || c.mode == kDown ? 0 : 2) << c.mode;
        if (c.mode == kAttack) EXPECT_FALSE(e.state.blowLanded);
        if (c.mode == kFire) {
            EXPECT_EQ(e.state.shotsLeft, 3);
            EXPECT_FLOAT_EQ(e.state.shotTimer, 6.0f * 0.033333335f);
        }
        if (c.mode == kSleep) EXPECT_EQ(e.state.sleep, 20.0f);
        if (c.mode == kDown) {
            EXPECT_EQ(e.state.health, 40.0f); // refilled from the creation state
            EXPECT_EQ(e.state.down, 3.0f);
        }
        if (c.mode == kSearch) EXPECT_EQ(e.state.phase, 0);
    }
}

TEST(EnemyModes, FallbacksAndModesThatKeepTheClip) {
    auto bare = std::make_shared<EnemyType>();
    bare->idleClip = "idle";
    bare->walkClip = "walk";
    bare->radius = 50.0f;
    for (int mode : {kAlert, kAttack, kHit, kDead, kSpawning}) {
        Enemy e = makeEnemy(bare);
        e.setMode(mode);
        EXPECT_EQ(e.state.clip, "idle") << mode;
    }
    Enemy chase = makeEnemy(bare);
    chase.setMode(kChase);
    EXPECT_EQ(chase.state.clip, "walk");

    // Drop from a wall tilted a quarter turn: moved along the tilted up
    // axis by the radius, tilt cleared, clip kept without a fall clip.
    Enemy drop = makeEnemy(bare);
    drop.state.clip = "cling_loop";
    drop.state.tilt = {1.5707964f, 0.0f};
    drop.state.vz = 30.0f;
    drop.setMode(kDrop);
    EXPECT_NEAR(drop.state.pos.x, 0.0f, 1e-4f);
    EXPECT_NEAR(drop.state.pos.y, -50.0f, 1e-4f); // rotateX(pi/2) takes +z to -y
    EXPECT_NEAR(drop.state.pos.z, 0.0f, 1e-4f);
    EXPECT_EQ(drop.state.tilt, glm::vec2(0.0f));
    EXPECT_EQ(drop.state.vz, 0.0f);
    EXPECT_EQ(drop.state.clip, "cling_loop");

    // Search without its look clip starts walking at once, towards lastSeen.
    Enemy search = makeEnemy(bare);
    search.state.lastSeen = {5, 6, 7};
    search.setMode(kSearch);
    EXPECT_EQ(search.state.phase, 1);
    EXPECT_EQ(search.state.goal, glm::vec3(5, 6, 7));

    Enemy patrol = makeEnemy(bare);
    patrol.state.clip = "walk";
    patrol.state.phase = 4;
    patrol.setMode(kPatrol);
    EXPECT_EQ(patrol.state.clip, "walk");
    EXPECT_EQ(patrol.state.phase, 0);
}

TEST(EnemyClips, ALoopingClipAskedForAgainKeepsRunningAOneShotRestarts) {
    auto type = namedType();
    type->clips["once"] = clipOfLength(10, 100); // 1000 ticks: 1/3 s
    Enemy e = makeEnemy(type);
    e.playClip("x", true);
    e.state.clipTime = 0.5;
    e.playClip("x", true);
    EXPECT_EQ(e.state.clipTime, 0.5);
    EXPECT_EQ(e.clipChanges, 1);
    e.playClip("x", false); // the loop flag changes: a restart
    EXPECT_EQ(e.state.clipTime, 0.0);
    e.playClip("x", false);
    EXPECT_EQ(e.clipChanges, 3);

    EXPECT_TRUE(e.clipDone()); // "x" is no clip of the type
    e.playClip("once", false);
    e.state.clipTime = 1.0 / 3.0 - 1e-9;
    EXPECT_FALSE(e.clipDone());
    e.state.clipTime = 1000.0 / 3000.0;
    EXPECT_TRUE(e.clipDone());
    e.playClip("once", true);
    e.state.clipTime = 99.0;
    EXPECT_FALSE(e.clipDone());
}

TEST(EnemyModes, NamesAndUnknownValues) {
    EXPECT_EQ(modeName(0), "idle");
    EXPECT_EQ(modeName(5), "dead");
    EXPECT_EQ(modeName(21), "investigate");
    EXPECT_EQ(modeName(22), "knocked");
    EXPECT_EQ(modeName(-1), "unknown");
    EXPECT_EQ(modeName(23), "unknown");
}

TEST(ViewCone, RangeIsStrictTheAnglesInclusive) {
    const glm::vec2 eye(10.0f, 20.0f);
    struct Case {
        const char* what;
        ViewCone cone;
        glm::vec3 target;
        bool seen;
    };
    const Case cases[] = {
        {"exactly at range", {100.0f, 0.0f, 0.0f}, {110, 20, 0}, false},
        {"just inside range, dead ahead at zero half-angles", {100.001f, 0.0f, 0.0f}, {110, 20, 0}, true},
        {"a little to the side of a zero-width cone", {1000.0f, 0.0f, 1.0f}, {110, 21, 0}, false},
        {"behind, wide cone", {1000.0f, 3.1415927f, 1.0f}, {-90, 20, 0}, true},
        {"behind, half-turn less a bit", {1000.0f, 3.0f, 1.0f}, {-90, 20, 0}, false},
        {"above the pitch", {1000.0f, 1.0f, 0.5f}, {110, 20, 100}, false},
        {"within the pitch", {1000.0f, 1.0f, 0.8f}, {110, 20, 100}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cone.contains(eye, 0.0f, 0.0f, glm::vec2(c.target), c.target.z), c.seen) << c.what;
    // Facing +y (yaw pi/2): a target at +y is ahead.
    EXPECT_TRUE((ViewCone{500.0f, 0.1f, 0.1f}.contains(eye, 0.0f, 1.5707964f, eye + glm::vec2(0, 100), 0.0f)));
    EXPECT_FALSE((ViewCone{500.0f, 0.1f, 0.1f}.contains(eye, 0.0f, NAN, eye + glm::vec2(0, 100), 0.0f)));
}

/// A practice target: anything in the list that is not an enemy.
struct Dummy final : Damageable {
    glm::vec3 position() const override { return {}; }
    float radius() const override { return 1.0f; }
    float height() const override { return 1.0f; }
    float health() const override { return 1.0f; }
    void applyDamage(const DamageEvent&) override {}
};

TEST(EnemySet, PublishedTargetsFollowTheOtherTargetsInUidOrder) {
    Dummy a, b;
    std::vector<Damageable*> list{&a, nullptr, &b};
    Enemies set;
    set.targetList = &list;
    const auto type = namedType();
    Enemy& nine = set.createEnemy(type, 9, false, {}, 0.0f, {});
    Enemy& three = set.createEnemy(type, 3, false, {}, 0.0f, {});
    Enemy& threeAgain = set.createEnemy(type, 3, false, {}, 0.0f, {});
    EXPECT_EQ(list, (std::vector<Damageable*>{&a, nullptr, &b, &three, &threeAgain, &nine}));
    list.insert(list.begin(), &b); // someone else's entry among ours stays
    set.enemies.pop_back();
    set.publishTargets();
    EXPECT_EQ(list, (std::vector<Damageable*>{&b, &a, nullptr, &b, &three, &threeAgain}));
    EXPECT_EQ(set.generation, 3u);
}

TEST(EnemySet, CreationSeedsTheGeneratorAndPicksHealthByDifficulty) {
    auto type = namedType();
    type->health = 200.0f;
    type->healthByDifficulty = {100.0f, 0.0f, 300.0f};
    struct Case {
        int difficulty;
        float health;
    };
    for (const Case c : {Case{0, 100.0f}, Case{1, 200.0f}, Case{2, 300.0f}, Case{3, 200.0f}, Case{-1, 200.0f}}) {
        Enemies set;
        set.difficulty = c.difficulty;
        EXPECT_EQ(set.createEnemy(type, 5, false, {}, 0.0f, {}).state.health, c.health) << c.difficulty;
    }
    Enemies set;
    EXPECT_EQ(set.createEnemy(type, 0, false, {}, 0.0f, {}).state.rng, 1u);
    EXPECT_EQ(set.createEnemy(type, 12345, false, {}, 0.0f, {}).state.rng,
              uint32_t(std::fmod(12345.0 * 2654435761.0 + 1.0, kTwo32)));
    // A climber placed on a wall starts clinging; spawning with a spawn clip
    // it does not have plays idle.
    type->enemyClass = 6;
    const Enemy& cling = set.createEnemy(type, 1, true, {}, 0.0f, {1.5707964f, 0.0f});
    EXPECT_EQ(cling.state.mode, kCling);
    EXPECT_EQ(cling.state.tilt, glm::vec2(1.5707964f, 0.0f));
    EXPECT_EQ(cling.state.clip, "idle");
    EXPECT_EQ(cling.checkpoint.mode, kCling);
}

// --- Damage and death ---

DamageEvent hit(float amount, glm::vec3 direction = {1, 0, 0}) {
    DamageEvent e;
    e.amount = amount;
    e.point = {3, 4, 50};
    e.direction = direction;
    return e;
}

TEST(EnemyDamage, OutcomesByRuleAndMode) {
    struct Case {
        const char* what;
        int mode;
        float health;
        DamageEvent event;
        bool downRule;
        bool canSleep;
        float reactionDamage;
        int expectMode;
        float expectHealth;
    };
    DamageEvent knock = hit(1.0f, {-1, 0, 0}); // from straight ahead of a yaw-0 enemy
    knock.knock = true;
    DamageEvent dart = hit(30.0f);
    dart.tranquiliser = true;
    DamageEvent finisher = hit(0.001f);
    finisher.damageType = 16;
    DamageEvent scratch = hit(0.001f);
    scratch.damageType = 15;
    const Case cases[] = {
        {"lethal, no down rule", kIdle, 5.0f, hit(10.0f), false, false, 0.0f, kDead, -5.0f},
        {"lethal, a down rule matches", kIdle, 5.0f, hit(10.0f), true, false, 0.0f, kDown, 100.0f},
        {"finishing blow on a downed enemy", kDown, 50.0f, finisher, false, false, 0.0f, kDead, 0.0f},
        {"other type on a downed enemy", kDown, 50.0f, scratch, false, false, 0.0f, kDown, 49.999f},
        {"a down rule shields a downed enemy", kDown, 50.0f, finisher, true, false, 0.0f, kDown, 50.0f},
        {"dart, not enough to sleep", kIdle, 100.0f, dart, false, true, 0.0f, kAlert, 100.0f},
        {"dart on a type that cannot sleep", kIdle, 100.0f, dart, false, false, 0.0f, kAlert, 70.0f},
        {"knock from the front", kIdle, 100.0f, knock, false, false, 0.0f, kKnocked, 99.0f},
        {"calm enemy alerted", kPatrol, 100.0f, hit(1.0f), false, false, 0.0f, kAlert, 99.0f},
        {"chasing enemy unmoved", kChase, 100.0f, hit(1.0f), false, false, 0.0f, kChase, 99.0f},
        {"reaction damage reached", kChase, 100.0f, hit(50.0f), false, false, 50.0f, kHit, 50.0f},
        {"clinging enemy drops", kCling, 100.0f, hit(1.0f), false, false, 0.0f, kDrop, 99.0f},
        {"dead enemy ignores it", kDead, 0.0f, hit(10.0f), false, false, 0.0f, kDead, 0.0f},
    };
    for (const Case& c : cases) {
        auto type = namedType();
        type->canSleep = c.canSleep;
        type->reactionDamage = c.reactionDamage;
        type->knockClips.knockClip = "knock_front";
        if (c.downRule) type->downRules = {DownRule{-1, 0, false}};
        Enemy e = makeEnemy(type, 100.0f);
        e.state.health = c.health;
        e.state.mode = c.mode;
        e.applyDamage(c.event);
        EXPECT_EQ(e.state.mode, c.expectMode) << c.what;
        EXPECT_FLOAT_EQ(e.state.health, c.expectHealth) << c.what;
    }
}

TEST(EnemyDamage, HitBookkeepingKnockClipsAndSleep) {
    auto type = namedType();
    type->canSleep = true;
    type->knockClips.knockClip = "knock_front";
    type->knockRearClips.knockClip = "knock_back";
    Enemy e = makeEnemy(type);
    e.state.pos = {100, 0, 0};
    DamageEvent push = hit(1.0f, {0, 1, 0});
    push.impulse = {0, 0, 300};
    e.applyDamage(push);
    EXPECT_EQ(e.state.knock, glm::vec3(0, 0, 300));
    EXPECT_EQ(e.state.vz, 300.0f);
    EXPECT_EQ(e.state.lastSeen, glm::vec3(100, -1000, 0)); // 1000 back along the hit
    EXPECT_EQ(e.state.unseenTime, 0.0f);

    // Knocks: from behind plays the rear clip; no other entry action runs.
    for (const auto& [direction, clip] : {std::pair{glm::vec3(-1, 0, 0), "knock_front"},
                                          std::pair{glm::vec3(1, 0, 0), "knock_back"},
                                          std::pair{glm::vec3(NAN, 0, 0), "knock_back"}}) {
        Enemy k = makeEnemy(type);
        k.state.phase = 3;
        DamageEvent event = hit(1.0f, direction);
        event.knock = true;
        k.applyDamage(event);
        EXPECT_EQ(k.state.mode, kKnocked);
        EXPECT_EQ(k.state.clip, clip);
        EXPECT_EQ(k.state.phase, 3);
    }

    // Darts: 30 alerts, a further 70 puts to sleep with the dose reset.
    Enemy d = makeEnemy(type);
    DamageEvent dart = hit(30.0f);
    dart.tranquiliser = true;
    d.applyDamage(dart);
    EXPECT_EQ(d.state.drowsy, 30.0f);
    EXPECT_EQ(d.state.mode, kAlert);
    dart.amount = 70.0f;
    d.applyDamage(dart);
    EXPECT_EQ(d.state.mode, kSleep);
    EXPECT_EQ(d.state.sleep, 20.0f);
    EXPECT_EQ(d.state.drowsy, 0.0f);
    EXPECT_EQ(d.state.health, 100.0f);

    // Reaction damage 50: 30 alerts, the second 30 (sum 60) reacts.
    type->canSleep = false;
    type->reactionDamage = 50.0f;
    Enemy r = makeEnemy(type);
    r.applyDamage(hit(30.0f));
    EXPECT_EQ(r.state.mode, kAlert);
    r.applyDamage(hit(30.0f));
    EXPECT_EQ(r.state.mode, kHit);
    EXPECT_EQ(r.state.damageSinceReaction, 0.0f);
}

TEST(EnemyDeath, DirectionPicksTheReactionAndTheGeneratorDrawsLikeTheReference) {
    const float pi = 3.1415927f;
    struct Case {
        const char* what;
        glm::vec3 direction; ///< of travel; the source lies opposite
        bool running;
        bool hitKind;
        std::vector<DeathReaction> reactions;
        std::string clip;
        float yaw;
        int draws;
        float ragdollAt; ///< frames
    };
    const auto r = [](const char* clip, uint32_t d, uint32_t condition, int lo, int hi) {
        return DeathReaction{clip, d, condition, lo, hi, true};
    };
    const Case cases[] = {
        {"from the front", {-1, 0, 0}, false, false, {r("d_front", 1, 0, 12, 12), r("d_back", 5, 0, 0, 0)},
         "d_front", 0.0f, 1, 12.0f},
        {"from behind: turned to the source", {1, 0, 0}, false, false, {r("d_front", 1, 0, 0, 0), r("d_back", 5, 0, 0, 0)},
         "d_back", 0.0f, 1, 0.0f},
        {"running, from the left, condition 5 only", {0, -1, 0}, true, false,
         {r("d_l1", 3, 5, 4, 10), r("d_l2", 3, 5, 4, 10)}, "?", pi / 2 - pi / 2, 2, -1.0f},
        {"from the right falls back to the front", {0, 1, 0}, false, false, {r("d_front", 1, 0, 0, 0)}, "d_front",
         0.0f, 1, 0.0f},
        {"no reaction without a clip", {-1, 0, 0}, false, false,
         {DeathReaction{"d_front", 1, 0, 12, 12, false}}, "death", 0.0f, 0, 0.0f},
        {"hit kind prefers condition 3", {-1, 0, 0}, false, true, {r("d_plain", 1, 0, 0, 0), r("d_special", 1, 3, 0, 0)},
         "d_special", 0.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        auto type = namedType();
        type->deathReactions = c.reactions;
        for (const DeathReaction& d : c.reactions) type->clips[d.clip] = clipOfLength(1, 100);
        Enemy e = makeEnemy(type, 5.0f);
        e.state.pos = {10, 20, 0};
        e.state.rng = 1234567;
        if (c.running) {
            e.state.mode = kChase;
            e.state.clip = "run";
        }
        DamageEvent event = hit(10.0f, c.direction);
        event.hitKind = c.hitKind;
        e.applyDamage(event);
        EXPECT_EQ(e.state.mode, kDead) << c.what;
        uint32_t expected = 1234567;
        for (int k = 0; k < c.draws; ++k) expected = lcg(expected);
        EXPECT_EQ(e.state.rng, expected) << c.what;
        EXPECT_EQ(e.state.killAt, glm::vec3(3, 4, 50) - glm::vec3(10, 20, 0)) << c.what;
        EXPECT_EQ(e.state.killDir, c.direction) << c.what;
        if (c.clip != "?") {
            EXPECT_EQ(e.state.clip, c.clip) << c.what;
            EXPECT_NEAR(e.state.yaw, c.yaw, 1e-6f) << c.what;
            EXPECT_FLOAT_EQ(e.state.ragdollAt, c.ragdollAt * 0.033333335f) << c.what;
        } else {
            // Two candidates: the first draw picks one, the second the delay.
            const uint32_t first = lcg(1234567);
            EXPECT_EQ(e.state.clip, first % 2 == 0 ? "d_l1" : "d_l2") << c.what;
            EXPECT_NEAR(e.state.yaw, 0.0f, 1e-6f) << c.what; // the source at +y, less a quarter turn
            EXPECT_FLOAT_EQ(e.state.ragdollAt, float(4 + lcg(first) % 6) * 0.033333335f) << c.what;
        }
    }
}

TEST(EnemyDeath, ADownedEnemyDiesWithThePermanentClip) {
    auto type = namedType();
    type->permanentDeathClip = "death_permanent";
    type->clips["death_permanent"] = clipOfLength(1, 100);
    Enemy e = makeEnemy(type, 50.0f);
    e.state.mode = kRise;
    e.state.tilt = {0.0f, 1.5707964f};
    DamageEvent finisher = hit(0.5f);
    finisher.damageType = 16;
    e.applyDamage(finisher);
    EXPECT_EQ(e.state.mode, kDead);
    EXPECT_EQ(e.state.health, 0.0f);
    EXPECT_EQ(e.state.clip, "death_permanent");
    EXPECT_EQ(e.state.tilt, glm::vec2(0.0f));
    EXPECT_NEAR(e.state.pos.x, 50.0f, 1e-4f); // rotateY(pi/2) takes +z to +x
}

// --- Patrol routes ---

std::vector<RoutePoint> route(int n) {
    std::vector<RoutePoint> points;
    for (int i = 0; i < n; ++i) points.push_back({glm::vec3(float(i) * 100.0f, 0.0f, 0.0f)});
    return points;
}

std::vector<int> walk(Enemy& e, int policy, int steps) {
    std::vector<int> seen;
    for (int k = 0; k < steps; ++k) {
        e.nextPatrolPoint(policy);
        seen.push_back(e.state.patrolIndex);
    }
    return seen;
}

TEST(PatrolRoutes, TheFivePolicies) {
    struct Case {
        const char* what;
        int points;
        int policy;
        int start;
        std::vector<int> visits;
    };
    const Case cases[] = {
        {"loop from none", 3, 0, -1, {0, 1, 2, 0, 1}},
        {"once ends", 3, 1, 1, {2, -1, 0}},
        {"back and forth", 3, 2, 0, {1, 2, 1, 0, 1}},
        {"back and forth from none", 3, 2, -1, {0, 1, 2, 1}},
        {"back and forth on one point", 1, 2, 0, {-1}},
        {"unknown policy", 3, 7, 0, {-1}},
        {"random on one point", 1, 3, 0, {-1}},
        {"random on two points always takes the other", 2, 3, 0, {1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        Enemy e = makeEnemy(namedType());
        e.routes = {route(c.points)};
        e.state.patrolIndex = c.start;
        EXPECT_EQ(walk(e, c.policy, int(c.visits.size())), c.visits) << c.what;
    }
}

TEST(PatrolRoutes, RandomChoicesDrawFromTheGeneratorAndSkipTakenAndVisitedPoints) {
    Enemy e = makeEnemy(namedType());
    e.routes = {route(3)};
    e.state.rng = 99;
    e.state.patrolIndex = 0;
    // Point 1 is another enemy's goal (within 1 unit): only point 2 is left.
    const std::vector<glm::vec3> goals{{100.5f, 0.0f, 0.0f}, {NAN, 0.0f, 0.0f}};
    e.otherGoals = goals;
    EXPECT_TRUE(e.nextPatrolPoint(3));
    EXPECT_EQ(e.state.patrolIndex, 2);
    EXPECT_EQ(e.state.rng, lcg(99));

    // Unvisited: each point once, then nothing.
    Enemy u = makeEnemy(namedType());
    u.routes = {route(3)};
    u.state.rng = 5;
    std::set<int> seen;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(u.nextPatrolPoint(4));
        seen.insert(u.state.patrolIndex);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FALSE(u.nextPatrolPoint(4));
    EXPECT_EQ(u.state.visited, 7u);

    // Points past 31 are always candidates.
    Enemy big = makeEnemy(namedType());
    big.routes = {route(40)};
    big.state.visited = 0xFFFFFFFFu;
    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(big.nextPatrolPoint(4));
        EXPECT_GE(big.state.patrolIndex, 32);
    }
}

TEST(PatrolRoutes, SetRouteRestartsKeepsTheCheckpointAndStopsAPatrol) {
    Enemy e = makeEnemy(namedType());
    e.routes = {route(3), route(2)};
    e.state.mode = kPatrol;
    e.state.visited = 5;
    e.state.patrolStep = -1;
    e.setRoute(1);
    EXPECT_EQ(e.state.path, 1);
    EXPECT_EQ(e.state.patrolIndex, 0);
    EXPECT_EQ(e.state.patrolStep, 1);
    EXPECT_EQ(e.state.visited, 0u);
    EXPECT_EQ(e.state.mode, kIdle);
    EXPECT_EQ(e.state.clip, "idle");
    EXPECT_EQ(e.checkpoint.path, 1);
    EXPECT_EQ(e.checkpoint.patrolIndex, 0);

    e.setRoute(5);
    EXPECT_EQ(e.state.path, 5);
    EXPECT_EQ(e.state.patrolIndex, -1);
    EXPECT_FALSE(e.nextPatrolPoint(0));

    Enemy random = makeEnemy(namedType());
    random.routes = {route(3)};
    random.patrolPolicy = 4;
    random.state.rng = 77;
    random.setRoute(0);
    EXPECT_EQ(random.state.rng, lcg(77)); // the first point drawn as policy 3
    EXPECT_EQ(random.state.patrolIndex, random.checkpoint.patrolIndex);
    EXPECT_GE(random.state.patrolIndex, 0);
}

} // namespace
} // namespace qz::game::ai
