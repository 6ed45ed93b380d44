// Target lists and the lock: the lock list's three stages with their
// orders and ties, sight past a wall, the keep, acquire and switch rules,
// the soft target and the off-hand target; the aim point and angles.

#include "game/world/combat/ShotStep.h"
#include "support/collision/CollisionMeshes.h"
#include "CombatFixture.h"
#include "CombatCalls.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace qz::game {
namespace {

using testing::updateAim;
using testing::updateSecondTarget;
using testing::updateTargetLock;
using testing::CombatWorld;
using testing::RecordingTarget;

/// The indices (in `targets`) of a list's entries.
std::vector<int> indicesOf(const std::vector<Damageable*>& list, const std::deque<RecordingTarget>& targets) {
    std::vector<int> out;
    for (const Damageable* d : list)
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (d == &targets[i]) out.push_back(int(i));
    return out;
}

TEST(TargetLists, LockListStagesAndTies) {
    struct Case {
        std::string name;
        glm::vec3 eye, focus; ///< the camera
        std::vector<glm::vec3> at;
        std::vector<int> lock, soft;
    };
    const glm::vec3 behind(-300, 0, 400), ahead(500, 0, 400);
    const std::vector<Case> cases{
        // Near targets come first, nearest first, wherever they stand.
        {"near first, nearest first", behind, ahead, {{3000, -200, 0}, {-1000, 0, 0}, {600, 100, 0}}, {2, 1, 0}, {2, 0}},
        // Stage 2 orders by the angle to the view direction.
        {"camera cone by angle", behind, ahead, {{3000, 500, 0}, {3000, -200, 0}}, {1, 0}, {1, 0}},
        // 2000 behind both the camera and the player: in no list.
        {"far behind", behind, ahead, {{-2000, 0, 0}}, {}, {}},
        // The camera looks along +y: the target ahead of the player but out
        // of the camera cone comes after the stage 2 target, though its
        // facing angle is the smaller.
        {"stage 3 after stage 2", {0, -300, 400}, {0, 500, 400}, {{3000, -1000, 0}, {2000, 2000, 0}}, {1, 0}, {}},
        // Equal distances keep the targetable-list order.
        {"ties keep list order", behind, ahead, {{500, -200, 0}, {500, 200, 0}}, {0, 1}, {0, 1}},
        // An aim point within 1 of the sight point is never listed.
        {"at the sight point", behind, ahead, {{0, 0, 25}, {700, 0, 0}}, {1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatWorld w;
        w.lookFrom(c.eye, c.focus);
        std::deque<RecordingTarget> targets;
        for (const glm::vec3& at : c.at) w.add(targets.emplace_back(at));
        EXPECT_EQ(indicesOf(buildTargetList(w.world.combat(), w.world.combatView(), true), targets), c.lock);
        EXPECT_EQ(indicesOf(buildTargetList(w.world.combat(), w.world.combatView(), false), targets), c.soft);
    }
}

TEST(TargetLists, SkipsTheDeadOtherFactionsNullAndWhatAWallHides) {
    // A wall across x = 1000, 2000 high.
    CombatWorld w(testkit::meshOf({{glm::vec3(1000, -2000, -10), glm::vec3(1000, 2000, -10), glm::vec3(1000, 0, 2000)}}));
    std::deque<RecordingTarget> targets;
    w.add(targets.emplace_back(glm::vec3(1050, 0, 0))); // aim point 50 behind the wall, radius 100: half hidden
    w.add(targets.emplace_back(glm::vec3(1200, 0, 0))); // fully behind
    w.add(targets.emplace_back(glm::vec3(600, 0, 0), 0.0f));
    RecordingTarget& friendly = targets.emplace_back(glm::vec3(700, 0, 0));
    friendly.faction_ = 0;
    w.add(friendly);
    w.world.combat().damageables().push_back(nullptr);
    EXPECT_EQ(indicesOf(buildTargetList(w.world.combat(), w.world.combatView(), true), targets), (std::vector<int>{0}));

    // With nothing listable, holding aim locks nothing.
    targets[0].health_ = 0.0f;
    Actions aim;
    aim.aim = true;
    updateTargetLock(w.world, aim, false);
    EXPECT_EQ(w.world.combat().state().target, nullptr);
    EXPECT_FALSE(w.world.combat().state().locked);
}

struct LockWorld : CombatWorld {
    std::deque<RecordingTarget> targets;
    LockWorld() {
        for (const glm::vec3& at : {glm::vec3(500, 0, 0), glm::vec3(700, 50, 0), glm::vec3(900, -50, 0)})
            add(targets.emplace_back(at));
    }
    void tick(bool aimHeld, bool switchPressed) {
        Actions a;
        a.aim = aimHeld;
        updateTargetLock(world, a, switchPressed);
    }
    Damageable* target() const { return world.combat().state().target; }
};

TEST(TargetLock, AcquiresTheNearestAndSwitchCyclesAndWraps) {
    LockWorld w;
    w.tick(true, false);
    ASSERT_EQ(w.target(), &w.targets[0]);
    EXPECT_TRUE(w.world.combat().state().locked);
    EXPECT_EQ(w.world.combat().state().aimPoint, w.targets[0].aimPoint());
    std::vector<Damageable*> seen;
    for (int i = 0; i < 3; ++i) {
        w.tick(true, true);
        seen.push_back(w.target());
    }
    EXPECT_EQ(seen, (std::vector<Damageable*>{&w.targets[1], &w.targets[2], &w.targets[0]}));
    // Without a switch press the lock holds.
    w.tick(true, false);
    EXPECT_EQ(w.target(), &w.targets[0]);
}

TEST(TargetLock, SwitchFromATargetTheListLostGoesToItsFirstAndAnEmptyListKeepsIt) {
    LockWorld w;
    w.world.combat().state().target = &w.targets[2];
    w.world.combat().state().locked = true;
    // Out of both cones and beyond the near range: kept (8000) but not listed.
    w.targets[2].at_ = glm::vec3(-3000, 0, 0);
    w.tick(true, true);
    EXPECT_EQ(w.target(), &w.targets[0]);

    w.world.combat().state().target = &w.targets[2];
    w.targets[0].health_ = w.targets[1].health_ = 0.0f;
    w.tick(true, true);
    EXPECT_EQ(w.target(), &w.targets[2]);
    EXPECT_TRUE(w.world.combat().state().locked);
}

TEST(TargetLock, ReleasingAimUnlocksAndTheSoftTargetFollows) {
    LockWorld w;
    w.tick(true, false);
    w.tick(true, true);
    ASSERT_EQ(w.target(), &w.targets[1]);
    w.tick(false, false);
    EXPECT_FALSE(w.world.combat().state().locked);
    EXPECT_EQ(w.target(), &w.targets[0]); // the nearest ahead
    w.targets[0].at_ = glm::vec3(2000, 0, 0);
    w.tick(false, false);
    EXPECT_EQ(w.target(), &w.targets[1]);
}

TEST(TargetLock, KeepTestDropsOnHolsterDeathRemovalAndRange) {
    struct Case {
        std::string name;
        void (*spoil)(LockWorld&);
    };
    const std::vector<Case> cases{
        {"holstered", [](LockWorld& w) { w.world.combat().state().drawn = false; }},
        {"dead", [](LockWorld& w) { w.targets[0].health_ = 0.0f; }},
        {"removed", [](LockWorld& w) { w.world.combat().damageables().erase(w.world.combat().damageables().begin()); }},
        {"beyond 8000", [](LockWorld& w) { w.targets[0].at_ = glm::vec3(8100, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockWorld w;
        w.tick(true, false);
        w.world.combat().state().headShot.time = 0.1f; // a head shot: no new target is taken
        w.world.combat().state().slowMo = 0.5f;
        c.spoil(w);
        w.tick(true, false);
        EXPECT_EQ(w.target(), nullptr);
        EXPECT_FALSE(w.world.combat().state().locked);
        EXPECT_EQ(w.world.combat().state().slowMo, 0.0f);
        EXPECT_EQ(w.world.combat().state().ramps[0].to, 1.0f);
        EXPECT_GT(w.world.combat().state().ramps[0].duration, 0.0f); // the ramp back runs
    }
}

TEST(TargetLock, HeadShotKeepsTheTargetThroughSwitchesAndManualAimDropsIt) {
    LockWorld w;
    w.tick(true, false);
    w.world.combat().state().headShot.time = 0.0f;
    w.tick(true, true);
    w.tick(false, false);
    EXPECT_EQ(w.target(), &w.targets[0]);
    w.world.combat().state().headShot.time = -1.0f;
    w.world.combat().state().manualAim = true;
    w.tick(true, false);
    EXPECT_EQ(w.target(), nullptr);
}

TEST(SecondTarget, TakesTheNextSoftTargetAndKeepsItForTheInterval) {
    LockWorld w;
    w.tick(true, false);
    PlayerCombat& c = w.world.combat().state();
    ASSERT_TRUE(w.world.weaponTuning()[0].dual);
    updateSecondTarget(w.world, 0.5f);
    EXPECT_EQ(c.second, &w.targets[1]);
    EXPECT_EQ(c.secondTime, 0.0f);
    // Nearer now, but the choice stands until the interval (100/3 s) is up.
    w.targets[2].at_ = glm::vec3(510, 20, 0);
    updateSecondTarget(w.world, 30.0f);
    EXPECT_EQ(c.second, &w.targets[1]);
    updateSecondTarget(w.world, 4.0f);
    EXPECT_EQ(c.second, &w.targets[2]);
    // The locked target itself never is the second one; a long gun has none.
    c.target = &w.targets[2];
    updateSecondTarget(w.world, 0.1f);
    EXPECT_NE(c.second, &w.targets[2]);
    c.weapon = 2;
    updateSecondTarget(w.world, 0.1f);
    EXPECT_EQ(c.second, nullptr);
}

} // namespace
} // namespace qz::game

namespace qz::game {
namespace {

using testing::CombatWorld;
using testing::RecordingTarget;

constexpr float kStep = 1.0f / 60.0f;

TEST(Aim, CameraLineTurnAndLimits) {
    // A wall 300 ahead of the camera: the aim point lies on it; without it,
    // at the weapon's range.
    CombatWorld walled(testkit::meshOf({{glm::vec3(0, -5000, -100), glm::vec3(0, 5000, -100), glm::vec3(0, 0, 5000)}}));
    updateAim(walled.world, kStep);
    EXPECT_NEAR(walled.world.combat().state().aimPoint.x, 0.0f, 1e-3);
    CombatWorld open;
    updateAim(open.world, kStep);
    EXPECT_NEAR(open.world.combat().state().aimPoint.x, -300.0f + 6500.0f, 1e-2);

    // Straight behind (a hair to either side): the pistols stop at that
    // side's limit; the hammer never pitches.
    for (const float side : {0.001f, -0.001f}) {
        CombatWorld w;
        w.world.combat().state().aimPoint = glm::vec3(-1000, side, 900);
        w.world.combat().state().target = nullptr;
        w.lookFrom(glm::vec3(0, 0, 400), glm::vec3(-1000, side, 900));
        updateAim(w.world, kStep);
        EXPECT_EQ(w.world.combat().state().aim[0], side > 0 ? 1.9024088f : -1.8151424f);
        w.world.combat().state().weapon = 4;
        updateAim(w.world, kStep);
        EXPECT_EQ(w.world.combat().state().aim[1], 0.0f);
    }

    // A locked target behind: no turn while running, at most dt x turn rate idle.
    for (const int state : {2, 0}) {
        CombatWorld w;
        RecordingTarget behind(glm::vec3(-1000, 10, 0));
        w.add(behind);
        w.world.combat().state().target = &behind;
        w.world.combat().state().locked = true;
        w.world.combat().state().aimPoint = behind.aimPoint();
        w.world.player().current.state = state;
        updateAim(w.world, kStep);
        EXPECT_EQ(w.world.player().current.yaw, state == 2 ? 0.0f : kStep * w.world.player().tuning.walkTurnRate);
    }
}

} // namespace
} // namespace qz::game
