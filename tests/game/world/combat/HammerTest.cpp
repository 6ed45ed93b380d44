// The hammer: its ground blast by distance against double-precision
// figures, and its clips: one shot per fire clip, the event crossed once
// when a tick jumps over it, interact needing a lock.

#include "game/world/combat/ShotStep.h"
#include "CombatFixture.h"
#include "CombatCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace qz::game {
namespace {

using testing::tickHammer;
using testing::CombatWorld;
using testing::RecordingTarget;

constexpr float kDt = 1.0f / 60.0f;

TEST(HammerBlast, DamageAndKnockByDistance) {
    struct Case {
        glm::vec3 at;
        double amount; ///< 0: untouched
        double knock;  ///< 0: no knock
    };
    const double pi = 3.14159265358979323846;
    const std::vector<Case> cases{
        {{250, 0, 0}, 1200, 450},       // near: 1200 at any distance, knock 500 .. 400
        {{0, -100, 0}, 1200, 480},
        {{1750, 0, 0}, 250, 0},         // far: 400 .. 100 over 500 .. 3000
        {{0, 2900, 0}, 400 - 300 * 2400.0 / 2500.0, 0},
        {{500, 0, 0}, 0, 0},            // exactly 500 is in neither record
        {{3000, 0, 0}, 0, 0},
        {{0, 0, 0}, 0, 0},              // at the player's feet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x + c.at.y);
        CombatWorld w;
        std::deque<RecordingTarget> t;
        w.add(t.emplace_back(c.at, 5000.0f));
        hammerBlast(w.world.combat(), w.world.combatView(), w.world.combatHost());
        if (c.amount == 0) {
            EXPECT_TRUE(t[0].hits.empty());
            continue;
        }
        ASSERT_EQ(t[0].hits.size(), 1u);
        const DamageEvent& e = t[0].hits[0];
        EXPECT_NEAR(e.amount, c.amount, 1e-3);
        EXPECT_EQ(e.damageType, 13);
        EXPECT_EQ(e.point, t[0].aimPoint());
        const glm::dvec2 dir = glm::normalize(glm::dvec2(c.at.x + 0.0001, c.at.y));
        EXPECT_NEAR(e.direction.x, dir.x, 1e-6);
        EXPECT_NEAR(e.direction.y, dir.y, 1e-6);
        EXPECT_EQ(e.knock, c.knock > 0);
        const double a = 65.0 * pi / 180.0;
        EXPECT_NEAR(e.impulse.x, c.knock * std::cos(a) * dir.x, 1e-3);
        EXPECT_NEAR(e.impulse.y, c.knock * std::cos(a) * dir.y, 1e-3);
        EXPECT_NEAR(e.impulse.z, c.knock * std::sin(a), 1e-3);
    }
}

struct HammerWorld : CombatWorld {
    HammerWorld() { world.combat().state().weapon = 4; }
    void step(const Actions& a, bool interactPressed, float dt = kDt) { tickHammer(world, a, interactPressed, dt); }
};

TEST(HammerClips, HeldFireShootsOncePerClipAndRestartsAfterTheEnd) {
    HammerWorld w;
    Actions fire;
    fire.fire = true;
    // Without a clip of its own the clip lasts the weapon's fire interval
    // (29/30 s) and shoots 1/3 s in.
    std::vector<int> shotTicks;
    for (int tick = 1; tick <= 130; ++tick) {
        const uint64_t before = w.world.combat().state().shotsFired;
        w.step(fire, false);
        if (w.world.combat().state().shotsFired != before) shotTicks.push_back(tick);
        if (tick == 1) EXPECT_EQ(w.world.combat().state().hammer.clip, "ground_fire_idle");
    }
    // Started in tick 1, it shoots about tick 21, ends about tick 59 and the
    // next one starts in the tick after.
    ASSERT_EQ(shotTicks.size(), 2u);
    EXPECT_NEAR(shotTicks[0], 21, 1);
    EXPECT_NEAR(shotTicks[1] - shotTicks[0], 59, 1);
}

TEST(HammerClips, ATickThatJumpsOverTheEventFiresOnce) {
    HammerWorld w;
    Actions fire;
    fire.fire = true;
    w.step(fire, false);
    w.step(fire, false, 0.6f);
    EXPECT_EQ(w.world.combat().state().shotsFired, 1u);
    w.step(fire, false, 0.6f); // past the end: cleared
    EXPECT_TRUE(w.world.combat().state().hammer.clip.empty());
    EXPECT_EQ(w.world.combat().state().shotsFired, 1u);
}

TEST(HammerClips, InteractNeedsALockAndDrawnWeaponsAndStartsTheBlastClip) {
    HammerWorld w;
    w.step({}, true);
    EXPECT_TRUE(w.world.combat().state().hammer.clip.empty()); // no lock, no fire
    w.world.combat().state().locked = true;
    w.world.combat().state().drawT = 0.5f;
    w.step({}, true);
    EXPECT_TRUE(w.world.combat().state().hammer.clip.empty()); // still drawing
    w.world.combat().state().drawT = 1.0f;
    std::deque<RecordingTarget> t;
    w.add(t.emplace_back(glm::vec3(300, 0, 0), 5000.0f));
    w.step({}, true);
    EXPECT_EQ(w.world.combat().state().hammer.clip, "ground_melee_idle");
    for (int i = 0; i < 30; ++i) w.step({}, false);
    ASSERT_EQ(t[0].hits.size(), 1u); // the blast, 0.4 s in
    EXPECT_EQ(t[0].hits[0].amount, 1200.0f);
    EXPECT_EQ(w.world.combat().state().shotsFired, 0u);
}

} // namespace
} // namespace qz::game
