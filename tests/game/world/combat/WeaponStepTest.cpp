// The weapon step: the weapon cycle, a switch that holsters first, held
// fire emptying a pair of magazines hand by hand, the reload from the
// reserve and the fall-back to the pistols, and health packs.

#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::game {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct StepWorld {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    std::vector<int> hands; ///< hands of the shots fired (one pellet a pull but for the shotgun)
    void step(const Actions& a = {}, int n = 1) {
        for (int i = 0; i < n; ++i) {
            world.tickCombat(a, kDt);
            for (const ShotRecord& shot : world.combat().state().shots) hands.push_back(shot.hand);
        }
    }
    void press(bool Actions::*button) {
        Actions a;
        a.*button = true;
        step(a);
        step();
    }
};

TEST(WeaponStep, CycleOffersTheSecondaryAndTheHammer) {
    StepWorld w;
    PlayerCombat& c = w.world.combat().state();
    w.press(&Actions::weapon);
    EXPECT_EQ(c.want, 0); // only the pistols
    c.secondary = 2;
    w.world.script().gameState().playerFlags.insert("wp_vuzovozivu");
    std::vector<int> wanted;
    for (int i = 0; i < 3; ++i) {
        w.press(&Actions::weapon);
        wanted.push_back(c.want);
    }
    EXPECT_EQ(wanted, (std::vector<int>{2, 4, 0}));
}

TEST(WeaponStep, SwitchHolstersFirstThenDrawsTheNewWeapon) {
    StepWorld w;
    PlayerCombat& c = w.world.combat().state();
    w.world.giveWeapon(1, 100);
    w.press(&Actions::draw);
    w.step({}, 60);
    ASSERT_TRUE(c.drawn);
    ASSERT_EQ(c.drawT, 1.0f);
    w.press(&Actions::weapon);
    EXPECT_EQ(c.weapon, 0); // still holstering
    EXPECT_GT(c.drawT, 0.0f);
    w.step({}, 120);
    EXPECT_EQ(c.weapon, 1);
    EXPECT_EQ(c.previous, 0);
    EXPECT_TRUE(c.drawn);
    EXPECT_EQ(c.drawT, 1.0f);
}

TEST(WeaponStep, HeldFireAlternatesHandsThenReloadsThenFallsBack) {
    StepWorld w;
    PlayerCombat& c = w.world.combat().state();
    const WeaponData& uzi = w.world.weaponTuning()[1];
    ASSERT_TRUE(uzi.dual);
    w.world.giveWeapon(1, 0);
    c.weapon = c.want = 1;
    c.reserve[1] = uzi.clipSize; // one magazine's worth
    Actions fire;
    fire.fire = true;
    w.step(fire, 1);
    ASSERT_TRUE(c.drawn);
    while (c.clip[1].first + c.clip[1].second > 0 && w.hands.size() < 1000) w.step(fire);
    ASSERT_EQ(w.hands.size(), size_t(2 * uzi.clipSize));
    for (size_t i = 0; i < w.hands.size(); ++i) ASSERT_EQ(w.hands[i], int(i % 2));
    EXPECT_GT(c.reload, 0.0f); // both empty: reloading
    w.step({}, 600);
    EXPECT_EQ(c.clip[1].first, uzi.clipSize); // hand 0 first
    EXPECT_EQ(c.clip[1].second, 0);
    EXPECT_EQ(c.reserve[1], 0);

    // Nothing left anywhere: the pistols come back.
    c.clip[1] = {0, 0};
    c.hand = 0;
    w.step(fire, 2);
    EXPECT_EQ(c.want, 0);
    EXPECT_TRUE(c.redraw);
}

TEST(WeaponStep, HealthPackCapsAtTheMaximumAndWaits) {
    StepWorld w;
    w.world.progress().findsForTest().found[2] = 2;
    w.world.combat().health().health = 900.0f;
    w.press(&Actions::heal);
    EXPECT_FLOAT_EQ(w.world.combat().health().health, 1000.0f);
    EXPECT_EQ(w.world.progress().healthPacks(), 1);
    EXPECT_EQ(w.world.combat().healthPackUses(), 1);
    w.world.combat().health().health = 100.0f;
    w.press(&Actions::heal); // within 2 s
    EXPECT_EQ(w.world.progress().healthPacks(), 1);
    w.step({}, 120);
    w.press(&Actions::heal);
    EXPECT_EQ(w.world.progress().healthPacks(), 0);
    EXPECT_EQ(w.world.combat().state().healthPacksUsed, 2);
}

TEST(WeaponStep, ManualAimHoldsOnlyWhereTheStateAllowsIt) {
    // Manual aim is on with the weapons holstered; one weapon step decides
    // whether it stays on (and draws them) or goes off.
    struct Case {
        const char* what;
        int state;
        bool zoomed;   ///< the binocular view is on
        bool grapple;  ///< the player holds a grapple rope
        bool kept;
    };
    const Case cases[] = {
        {"standing", 0, false, false, true},
        {"landing", 8, false, false, true},
        {"in the binocular view", 0, true, false, false},
        {"on a rope", 0, false, true, false},
        {"hanging", 9, false, false, false},
    };
    for (const Case& c : cases) {
        StepWorld w;
        w.world.player().current.state = c.state;
        w.world.player().current.grappleTarget = c.grapple ? 5 : 0;
        if (c.zoomed) w.world.cameras().startZoom(0.0f);
        PlayerCombat& combat = w.world.combat().state();
        combat.manualAim = true;
        w.step();
        EXPECT_EQ(combat.manualAim, c.kept) << c.what;
        EXPECT_EQ(combat.drawn, c.kept) << c.what;
    }
}

} // namespace
} // namespace qz::game
