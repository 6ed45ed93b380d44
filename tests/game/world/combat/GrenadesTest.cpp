// Grenades: a throw at a locked target (release, arc, sticking, the fuse),
// one into open air, the explosion's damage and knock on the player by
// distance, the press rules, the flight time against its formula, and the
// knock-down's clip by the push's direction.

#include "game/anim/AnimLibrary.h"
#include "game/world/combat/ShotStep.h"
#include "CombatFixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace qz::game {
namespace {

using testing::CombatWorld;
using testing::RecordingTarget;

constexpr float kDt = 1.0f / 60.0f;

/// A library with only the two knock-down clips.
AnimLibrary knockClips() {
    AnimLibrary library;
    anim::Clip clip;
    clip.frameCount = 30;
    clip.frameTicks = 100;
    library.clips.emplace("Hit_ThrownFront", clip);
    library.clips.emplace("hitReact_thrownBack", clip);
    return library;
}

struct GrenadeWorld : CombatWorld {
    GrenadeWorld() {
        world.combat().grenades() = 2;
        world.combat().health().health = 1000.0f;
    }
    void step(bool grenade = false) {
        Actions a;
        a.grenade = grenade;
        world.tickGrenades(a, kDt);
    }
    /// Ticks (holding nothing) until an explosion; the tick count, or -1.
    int untilBlast(int limit) {
        for (int i = 1; i <= limit; ++i) {
            step();
            if (!world.combat().blastPoints().empty()) return i;
        }
        return -1;
    }
};

TEST(GrenadeThrow, ReleasedAtTheClipsShareSticksToTheTargetAndBlowsFourSecondsLater) {
    GrenadeWorld w;
    std::deque<RecordingTarget> t;
    RecordingTarget& target = t.emplace_back(glm::vec3(600, 0, 0), 5000.0f);
    w.add(target);
    w.world.combat().state().target = &target;
    w.step(true);
    EXPECT_EQ(w.world.combat().throwTime(), kDt);
    EXPECT_EQ(w.world.combat().throwTarget(), glm::vec3(600, 0, 350)); // 600: within 200 .. 1000, the aim point's height
    // Without the throw clip: 0.225 s of an assumed 0.5 s clip.
    int ticks = 1;
    while (w.world.combat().grenadeList().empty() && ticks < 60) {
        w.step(true); // held: no second throw
        ++ticks;
    }
    EXPECT_EQ(ticks, 14); // 13/60 < 0.225 <= 14/60
    EXPECT_EQ(w.world.combat().grenades(), 1);
    const Grenade& g = w.world.combat().grenadeList()[0];
    const double s = 632.1, grav = 4741, dz = 350.0 - 400.0;
    const double T = (std::sqrt(s * s - 2 * grav * dz) + s) / grav;
    // Released 400 above the player (no pose), it flies its first step in
    // the same tick.
    EXPECT_NEAR(g.velocity.x, 600.0 / T, 1e-3);
    EXPECT_NEAR(g.velocity.z, 632.1 - 4741.0 / 60.0, 1e-3);
    EXPECT_NEAR(g.position.x, 600.0 / T / 60.0, 1e-3);
    EXPECT_NEAR(g.position.z, 400.0 + (632.1 - 4741.0 / 60.0) / 60.0, 1e-3);
    EXPECT_EQ(g.age, kDt);

    int flight = 0;
    while (!w.world.combat().grenadeList()[0].landed && flight < 200) {
        w.step();
        ++flight;
    }
    const Grenade& stuck = w.world.combat().grenadeList()[0];
    EXPECT_EQ(stuck.attached, &target);
    EXPECT_EQ(stuck.fuse, 4.0f);
    // The target moves: the grenade goes with it.
    target.at_ += glm::vec3(50, 0, 0);
    w.step();
    EXPECT_NEAR(w.world.combat().grenadeList()[0].position.x, stuck.offset.x + 650.0f, 1e-3);
    const int fuse = w.untilBlast(400) + 1;
    EXPECT_NEAR(fuse, 240, 1);
    ASSERT_EQ(w.world.combat().blastPoints().size(), 1u);
    ASSERT_EQ(w.world.combat().grenadeExplosions().size(), 1u);
    EXPECT_EQ(w.world.combat().grenadeExplosions()[0].at, w.world.combat().blastPoints()[0]);
    EXPECT_TRUE(w.world.combat().grenadeList().empty());
    ASSERT_EQ(target.hits.size(), 1u);
    EXPECT_EQ(target.hits[0].damageType, 10);
    // The next tick empties the list again.
    w.step();
    EXPECT_TRUE(w.world.combat().blastPoints().empty());
    EXPECT_TRUE(w.world.combat().grenadeExplosions().empty());
}

TEST(GrenadeThrow, IntoOpenAirItBlowsThreeSecondsAfterTheRelease) {
    GrenadeWorld w;
    w.lookFrom(glm::vec3(0, 0, 400), glm::vec3(100, 0, 500)); // nothing to hit: the aim ray ends at 20000
    w.step(true);
    EXPECT_EQ(glm::vec2(w.world.combat().throwTarget()), glm::vec2(1000, 0)); // clamped to 1000
    EXPECT_EQ(w.world.combat().throwTarget().z, 0.0f);                         // a clamped throw ends at the player's height
    while (w.world.combat().grenadeList().empty()) w.step();
    EXPECT_NEAR(w.untilBlast(400), 180, 1);
    // Far below the player now: no harm done.
    EXPECT_EQ(w.world.combat().health().health, 1000.0f);
    EXPECT_EQ(w.world.combat().melee().move, MeleeMove::none);
}

TEST(GrenadeThrow, OnePerPressAfterTheCooldownAndAPressInAHangIsUsedUp) {
    GrenadeWorld w;
    w.world.combat().grenades() = 5;
    w.step(true);
    for (int i = 0; i < 60; ++i) w.step(true); // held for a second
    EXPECT_EQ(w.world.combat().grenades(), 4);
    w.step(false);
    w.step(true); // new press, cooldown (2/3 s) over
    for (int i = 0; i < 40; ++i) w.step(false);
    EXPECT_EQ(w.world.combat().grenades(), 3);

    w.world.player().current.state = 9; // hanging
    w.step(true);
    w.world.player().current.state = 0;
    for (int i = 0; i < 40; ++i) w.step(true);
    EXPECT_EQ(w.world.combat().grenades(), 3);
    EXPECT_LT(w.world.combat().throwTime(), 0.0f);
}

TEST(GrenadeBlast, PlayerDamageAndKnockByDistance) {
    struct Case {
        float offset;  ///< from the player's centre (eye height 375), along -x
        double damage; ///< asked of the player
        double knock;  ///< 0: none
    };
    const std::vector<Case> cases{
        {1.0f, 1000 - 800.0 / 1100, 300 - 200.0 / 1100}, // about 999.27 and 299.82
        {0.0005f, 1000 - 0.4 / 1100, 0},                  // too close to have a direction: no knock
        {1100.0f, 0, 0},
    };
    const AnimLibrary library = knockClips();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        GrenadeWorld w;
        w.world.setAnimsForTest(&library); // the knock-down needs its clips
        w.world.combat().health().health = 2000.0f;
        Grenade g;
        g.landed = true;
        g.position = glm::vec3(-c.offset, 0, 375);
        w.world.combat().grenadeList() = {g, g};
        w.world.combat().grenadeList()[1].position.y = 0.0f;
        w.step();
        ASSERT_EQ(w.world.combat().blastPoints().size(), 2u);
        EXPECT_NEAR(2000.0 - w.world.combat().health().health, c.damage, 1e-3); // the second, equal hit is kept out
        if (c.knock == 0) {
            EXPECT_EQ(w.world.combat().melee().move, MeleeMove::none);
        } else {
            // The first blast knocks the player down; the second finds him
            // knocked already.
            ASSERT_EQ(w.world.combat().melee().move, MeleeMove::knockDown);
            EXPECT_NEAR(w.world.combat().melee().vel.x, c.knock, 1e-3);
            EXPECT_NEAR(w.world.combat().melee().vel.y, 0.0, 1e-6);
        }
    }
}

TEST(GrenadeBlast, TwoInOneTickAppendInListOrder) {
    GrenadeWorld w;
    Grenade a, b, flying;
    a.landed = b.landed = true;
    a.position = glm::vec3(5000, 0, 0);
    b.position = glm::vec3(-5000, 0, 0);
    flying.position = glm::vec3(0, 5000, 0);
    w.world.combat().grenadeList() = {a, flying, b};
    w.step();
    EXPECT_EQ(w.world.combat().blastPoints(), (std::vector<glm::vec3>{a.position, b.position}));
    EXPECT_EQ(w.world.combat().grenadeList().size(), 1u);
}

TEST(GrenadeFlight, TimeFollowsTheBallisticFormula) {
    for (const double dz : {-400.0, 0.0, 35.0, 42.0, 100.0}) {
        const double s = 632.1, g = 4741;
        const double q = s * s - 2 * g * dz;
        const double expected = q > 0 ? (std::sqrt(q) + s) / g : s / g;
        EXPECT_NEAR(grenadeFlightTime(632.1f, 4741.0f, 400.0f, float(400.0 + dz)), expected, 1e-6) << dz;
    }
}

TEST(KnockPlayer, ClipByThePushAgainstTheFacing) {
    const AnimLibrary library = knockClips();
    struct Case {
        float x, y;
        const char* clip;
        int target;
    };
    for (const Case& c : {Case{200, 0, "Hit_ThrownFront", 0}, Case{-200, 0, "hitReact_thrownBack", 1},
                          Case{0, 200, "hitReact_thrownBack", 1}}) {
        SCOPED_TRACE(c.clip);
        World world(collision::CollisionMesh{}, &library, Spawn{}, PlayerTuning{});
        world.combat().health().health = 1000.0f;
        world.player().current.blendClip = "bbeam_side"; // a clip mixed in before: it goes with the old clip
        world.player().current.blendWeight = 0.5f;
        world.knockPlayer(c.x, c.y);
        EXPECT_EQ(world.player().current.state, 44);
        EXPECT_EQ(world.player().current.clip, c.clip);
        EXPECT_TRUE(world.player().current.blendClip.empty());
        EXPECT_EQ(world.player().current.blendWeight, 0.0f);
        EXPECT_EQ(world.player().current.velocity, glm::vec3(c.x, c.y, 0));
        EXPECT_EQ(world.combat().melee().move, MeleeMove::knockDown);
        EXPECT_EQ(world.combat().melee().target, c.target);
        EXPECT_EQ(world.combat().melee().vel, glm::vec3(c.x, c.y, 0));
    }
    // Not while swimming, dead or hanging, and not without the clip.
    for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(variant);
        World world(collision::CollisionMesh{}, variant == 3 ? nullptr : &library, Spawn{}, PlayerTuning{});
        world.combat().health().health = variant == 1 ? 0.0f : 1000.0f;
        if (variant == 0) world.player().current.waterIndex = 0;
        if (variant == 2) world.player().current.state = 9;
        const int before = world.player().current.state;
        world.knockPlayer(200, 0);
        EXPECT_EQ(world.player().current.state, before);
        EXPECT_EQ(world.combat().melee().move, MeleeMove::none);
    }
}

} // namespace
} // namespace qz::game
