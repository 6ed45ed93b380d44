// The head shot: when one may start, its start on a practice target, and
// the running sequence: the window's opening tick, a miss, a steered kill,
// a window skipped by a long tick and a target lost during the window.

#include "game/ai/EnemyType.h"
#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/combat/ShotStep.h"
#include "CombatFixture.h"
#include "support/ai/EnemyRoster.h"
#include "support/collision/CollisionMeshes.h"
#include "CombatCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>

namespace qz::game {
namespace {

using testing::restoreCombat;
using testing::startHeadShot;
using testing::tickHeadShot;
using testing::CombatWorld;
using testing::RecordingTarget;

constexpr float kDt = 1.0f / 60.0f;

struct ReadyWorld : CombatWorld {
    std::deque<RecordingTarget> targets;
    RecordingTarget& target;
    ReadyWorld() : target(targets.emplace_back(glm::vec3(800, 0, 0), 600.0f)) {
        add(target);
        PlayerCombat& c = world.combat().state();
        c.headShotReady = true;
        c.locked = true;
        c.target = &target;
        world.combat().health().health = 1000.0f;
    }
};

TEST(CanHeadShot, EveryConditionInTurn) {
    const auto noHeadShot = std::make_shared<const ai::EnemyType>(); // headShotRange 0
    struct Case {
        std::string name;
        void (*spoil)(ReadyWorld&, const std::shared_ptr<const ai::EnemyType>&);
    };
    const std::vector<Case> cases{
        {"not ready", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.world.combat().state().headShotReady = false; }},
        {"already running", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.world.combat().state().headShot.time = 0.0f; }},
        {"holstered", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.world.combat().state().drawn = false; }},
        {"drawing", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.world.combat().state().drawT = 0.99f; }},
        {"no lock", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.world.combat().state().locked = false; }},
        {"target dead", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.target.health_ = 0.0f; }},
        {"climbing", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.world.player().current.state = 27; }},
        {"riding", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.world.player().current.state = 36; }},
        {"in water", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.world.player().current.waterIndex = 0; }},
        {"player dead", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.world.combat().health().health = 0.0f; }},
        // The aim point 350 high: 1264 from the sight point at 375 is x ~1263.75.
        {"too far", [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>&) { w.target.at_ = glm::vec3(1264, 0, 0); }},
        {"enemy without a head shot",
         [](ReadyWorld& w, const std::shared_ptr<const ai::EnemyType>& type) {
             // The locked target is an enemy whose type has no head shot.
             w.world.combat().state().target = &testkit::addEnemy(w.world.enemies(), type, 9, w.target.at_, 600.0f);
         }},
    };
    {
        ReadyWorld w;
        EXPECT_TRUE(w.world.canHeadShot()); // a practice target passes the enemy-type test
        w.target.at_ = glm::vec3(1263.5f, 0, 0);
        EXPECT_TRUE(w.world.canHeadShot());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadyWorld w;
        c.spoil(w, noHeadShot);
        EXPECT_FALSE(w.world.canHeadShot());
    }
}

TEST(StartHeadShot, APracticeTargetGetsTheDefaultWindowAndOnlyTurnsThePlayer) {
    ReadyWorld w;
    PlayerCombat& c = w.world.combat().state();
    w.target.at_ = glm::vec3(0, 800, 0);
    c.adrenaline = 1.0f;
    c.adrenalineMode = true;
    c.second = &w.target;
    c.headShotRequest = true;
    startHeadShot(w.world);
    EXPECT_FALSE(c.headShotRequest);
    EXPECT_EQ(c.headShot.time, 0.0f);
    EXPECT_TRUE(c.headShot.clip.empty());
    EXPECT_EQ(c.headShot.length, 1.4f);
    EXPECT_EQ(c.headShot.windowStart, 0.4f);
    EXPECT_EQ(c.headShot.windowEnd, 1.0f);
    EXPECT_NEAR(w.world.player().current.yaw, 1.5707964f, 1e-6);
    EXPECT_EQ(w.world.player().current.position, glm::vec3(0.0f));
    EXPECT_EQ(c.adrenaline, 0.0f);
    EXPECT_FALSE(c.adrenalineMode || c.headShotReady);
    EXPECT_EQ(c.second, nullptr);

    // Without a request, or when one may not start, nothing starts.
    ReadyWorld v;
    startHeadShot(v.world);
    EXPECT_LT(v.world.combat().state().headShot.time, 0.0f);
    v.world.combat().state().headShotRequest = true;
    v.world.combat().state().locked = false;
    startHeadShot(v.world);
    EXPECT_LT(v.world.combat().state().headShot.time, 0.0f);
    EXPECT_FALSE(v.world.combat().state().headShotRequest);
}

/// A clip of `frames` frames of 1/30 s.
anim::Clip framesOf(uint16_t frames) {
    anim::Clip clip;
    clip.frameCount = frames;
    clip.frameTicks = 100;
    return clip;
}

/// A player with a library of its own on a floor, ready for a head shot on
/// enemy 7 of type "thrall" 800 ahead, whose pistol head-shot clip
/// "hs_pistol" lasts 1.5 s and whose reaction clip is "adren_react".
struct EnemyHeadShotWorld {
    AnimLibrary library;
    World world{testkit::meshOf({{glm::vec3(-5000, -5000, 0), glm::vec3(5000, -5000, 0), glm::vec3(0, 5000, 0)}}),
                &library, Spawn{}, PlayerTuning{}};
    ai::Enemy* enemy = nullptr;

    EnemyHeadShotWorld(float windowStart, float windowEnd) {
        auto type = std::make_shared<ai::EnemyType>();
        type->name = "thrall";
        type->headShotRange = 300.0f;
        type->headShotClips[0] = {"hs_pistol", windowStart, windowEnd};
        type->headShotClips[1] = {"hs_shotgun", 0.2f, 0.3f}; // the shotgun's, not taken by the pistols
        type->clips.emplace("hs_pistol", framesOf(45));
        type->clips.emplace("hs_shotgun", framesOf(15));
        type->clips.emplace("adren_react", framesOf(20));
        type->vaultAdrenClip = "adren_react";
        world.setClipLibrary(&library);
        world.player().current.position = glm::vec3(0.0f);
        world.player().current.yaw = 0.0f;
        enemy = &testkit::addEnemy(world.enemies(), type, 7, {800, 0, 0}, 600.0f);
        enemy->state.leap = 2; // in the air over a nav link
        world.combat().damageables().push_back(enemy);
        PlayerCombat& c = world.combat().state();
        c.drawn = true;
        c.drawT = 1.0f;
        c.headShotReady = true;
        c.locked = true;
        c.target = enemy;
        c.headShotRequest = true;
        world.combat().health().health = 1000.0f;
    }
};

// On an enemy the head shot plays its type's clip for the weapon, added to
// the player's library by the type's object name, with the clip's length
// and the entry's window (the default start when the entry has none, the
// clip's end when the entry's end is not after its start); the enemy
// lands from any leap, turns to the player and plays its reaction once.
TEST(StartHeadShot, AnEnemyTypesClipJoinsThePlayersLibraryWithItsWindow) {
    const struct {
        const char* what;
        float start, end, windowStart, windowEnd;
    } cases[] = {{"the entry's window", 0.5f, 1.2f, 0.5f, 1.2f},
                 {"no start in the entry", -1.0f, 1.2f, 0.4f, 1.2f},
                 {"an end not after the start", 0.5f, 0.5f, 0.5f, 1.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyHeadShotWorld w(c.start, c.end);
        startHeadShot(w.world);
        const PlayerCombat::HeadShot& h = w.world.combat().state().headShot;
        EXPECT_EQ(h.time, 0.0f);
        EXPECT_EQ(h.clip, "thrall:hs_pistol");
        EXPECT_NE(w.library.findClip("thrall:hs_pistol"), nullptr);
        EXPECT_FLOAT_EQ(h.length, 1.5f);
        EXPECT_FLOAT_EQ(h.windowStart, c.windowStart);
        EXPECT_FLOAT_EQ(h.windowEnd, c.windowEnd);
        EXPECT_EQ(w.world.player().current.state, player_state::kUse);
        EXPECT_EQ(w.world.player().current.clip, "thrall:hs_pistol");
        EXPECT_NEAR(w.world.player().current.position.x, 500.0f, 1e-3f); // the type's range from the enemy
        EXPECT_EQ(w.enemy->state.leap, 0);
        EXPECT_EQ(w.enemy->state.mode, ai::kHit);
        EXPECT_EQ(w.enemy->state.clip, "adren_react");
        EXPECT_FALSE(w.enemy->state.loop);
    }
}

// A saved head shot names its clip; loaded into a World with an enemy of
// that type, the clip joins the player's library again.
TEST(StartHeadShot, ALoadedHeadShotRegistersItsClipAgain) {
    EnemyHeadShotWorld saved(0.5f, 1.2f);
    startHeadShot(saved.world);
    const nlohmann::json state = saved.world.combat().save(saved.world.combatSaveView());

    EnemyHeadShotWorld loaded(0.5f, 1.2f);
    ASSERT_EQ(loaded.library.findClip("thrall:hs_pistol"), nullptr);
    restoreCombat(loaded.world, state);
    EXPECT_EQ(loaded.world.combat().state().headShot.clip, "thrall:hs_pistol");
    EXPECT_NE(loaded.library.findClip("thrall:hs_pistol"), nullptr);
}

struct SequenceWorld : ReadyWorld {
    SequenceWorld() {
        PlayerCombat& c = world.combat().state();
        c.headShotReady = false;
        c.headShot = {0.0f, "", 1.4f, 0.4f, 1.0f};
    }
    void step(const Actions& a = {}, bool fire = false, float dt = kDt) { tickHeadShot(world, a, fire, 0, dt); }
    /// The tick in which the window opens, with this input and fire.
    void open(const Actions& a = {}, bool fire = false) {
        world.combat().state().headShot.time = 0.39f;
        step(a, fire);
    }
    float pipRadius() const { return std::hypot(world.combat().state().pip[0], world.combat().state().pip[1]); }
};

TEST(HeadShotSequence, TheOpeningTickDrawsThePipAndTakesNoInputOrFire) {
    SequenceWorld w;
    PlayerCombat& c = w.world.combat().state();
    const uint64_t rng = c.rng;
    Actions pushed;
    pushed.lookX = 1.0f;
    w.open(pushed, true);
    ASSERT_GT(c.slowMo, 0.0f);
    const uint64_t r = rng * 1664525u + 1013904223u;
    EXPECT_EQ(c.rng, r);
    const float phi = (float((r >> 8) & 0xFFFF) / 65535.0f) * 2.0f * 3.1415927f;
    EXPECT_NEAR(c.pip[0], 2.5f * std::cos(phi), 1e-5);
    EXPECT_NEAR(c.pip[1], 2.5f * std::sin(phi), 1e-5);
    EXPECT_NEAR(c.slowMo, 1.0f - c.headShot.time, 1e-6);
    EXPECT_NEAR(c.ramps[0].to, 0.2f, 1e-6); // towards the head-shot time scale
    EXPECT_TRUE(w.target.hits.empty());
}

TEST(HeadShotSequence, AStillPipMissesAndClosesTheWindow) {
    SequenceWorld w;
    PlayerCombat& c = w.world.combat().state();
    w.open();
    w.step();
    EXPECT_NEAR(w.pipRadius(), 2.5f, 1e-5);
    w.step({}, true);
    EXPECT_EQ(c.slowMo, 0.0f);
    EXPECT_EQ(c.headShot.windowEnd, c.headShot.time);
    EXPECT_EQ(c.ramps[0].to, 1.0f);
    EXPECT_TRUE(w.target.hits.empty());
    EXPECT_TRUE(c.shots.empty());
    // The sequence runs on to its length.
    EXPECT_GE(c.headShot.time, 0.0f);
    while (c.headShot.time >= 0.0f && c.headShot.time < 2.0f) w.step();
    EXPECT_LT(c.headShot.time, 0.0f);
}

TEST(HeadShotSequence, ASteeredPipKillsWithTheRemainingHealth) {
    SequenceWorld w;
    PlayerCombat& c = w.world.combat().state();
    w.target.health_ = 437.5f;
    w.open();
    for (int i = 0; i < 20 && w.pipRadius() > 0.5f; ++i) {
        // Halve the pip each tick: x moves by -10 lookX, y by +10 lookY, of 1/60.
        Actions steer;
        steer.lookX = c.pip[0] * 0.5f / (10.0f * 0.016666668f);
        steer.lookY = -c.pip[1] * 0.5f / (10.0f * 0.016666668f);
        w.step(steer);
    }
    ASSERT_LE(w.pipRadius(), 1.0f);
    ASSERT_GT(c.slowMo, 0.0f);
    w.step({}, true);
    ASSERT_EQ(w.target.hits.size(), 1u);
    EXPECT_EQ(w.target.hits[0].amount, 437.5f);
    EXPECT_TRUE(w.target.hits[0].hitKind);
    ASSERT_EQ(c.shots.size(), 1u);
    EXPECT_EQ(c.shots[0].damage, 437.5f);
    EXPECT_EQ(c.shots[0].target, &w.target);
    EXPECT_TRUE(c.shots[0].hit);
    EXPECT_EQ(c.shotsFired, 1u);
    EXPECT_EQ(c.slowMo, 0.0f);
}

TEST(HeadShotSequence, ALongTickPastTheWholeWindowNeverOpensIt) {
    SequenceWorld w;
    w.step({}, false, 1.2f);
    EXPECT_EQ(w.world.combat().state().slowMo, 0.0f);
    EXPECT_EQ(w.world.combat().state().rng, PlayerCombat(builtInWeaponData()).rng);
    w.step({}, false, 0.3f);
    EXPECT_LT(w.world.combat().state().headShot.time, 0.0f);
}

TEST(HeadShotSequence, ATargetLostDuringTheWindowClosesItWithoutAShot) {
    SequenceWorld w;
    PlayerCombat& c = w.world.combat().state();
    w.open();
    w.target.health_ = 0.0f;
    w.step({}, true);
    EXPECT_EQ(c.slowMo, 0.0f);
    EXPECT_EQ(c.ramps[0].to, 1.0f);
    EXPECT_TRUE(c.shots.empty());
    EXPECT_GE(c.headShot.time, 0.0f);
}

} // namespace
} // namespace qz::game
