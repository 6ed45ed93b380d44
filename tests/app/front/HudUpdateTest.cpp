// The HUD's per-tick update: which groups show on a change, how they fade
// and hold, the selector highlight, the notices and the pickup text.
#include "app/front/HudUpdate.h"

#include "game/playerstate/PlayerStateKind.h"
#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <functional>

namespace qz::app {
namespace {

class HudUpdateTest : public testing::Test {
protected:
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    Hud hud;

    void SetUp() override {
        world->combat().health().health = world->combat().health().maxHealth = 1000.0f;
        world->water().restoreBreath(1.0f, world->water().submerged());
        hudTick(hud, *world); // the first snapshot, compared with itself
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) hudTick(hud, *world);
    }
};

TEST_F(HudUpdateTest, TheFirstTickShowsNothingAndEachChangeShowsItsGroup) {
    EXPECT_EQ(hud.vitalsAlpha, 0.0f);
    EXPECT_EQ(hud.weaponAlpha, 0.0f);
    EXPECT_EQ(hud.selectorAlpha, 0.0f);
    EXPECT_EQ(hud.selector, -1);

    struct Case {
        const char* what;
        std::function<void(game::World&)> change;
        bool vitals, weapon;
        int32_t selector;
    };
    const Case cases[] = {
        {"health", [](game::World& w) { w.combat().health().health -= 10.0f; }, true, false, -1},
        {"air below 1", [](game::World& w) { w.water().restoreBreath(0.5f, w.water().submerged()); }, true, false, -1},
        {"adrenaline by 0.001", [](game::World& w) { w.combat().state().adrenaline += 0.001f; }, true, false, -1},
        {"adrenaline by 0.00005", [](game::World& w) { w.combat().state().adrenaline += 0.00005f; }, false, false, -1},
        {"the switch-weapon button down", [](game::World& w) { w.combat().state().held[2] = true; }, true, false, -1},
        {"aiming with weapons out",
         [](game::World& w) { w.combat().state().drawn = w.combat().state().heldAim[1] = true; }, false, false, -1},
        {"weapon", [](game::World& w) { w.combat().state().weapon = 2; }, false, true, -1},
        {"rounds", [](game::World& w) { w.combat().state().clip[0].first -= 1; }, false, true, -1},
        {"the second gun's rounds", [](game::World& w) { w.combat().state().clip[0].second += 1; }, false, true, -1},
        {"reserve of the weapon in hand", [](game::World& w) { w.combat().state().reserve[0] += 10; }, false, true, -1},
        {"reserve of another weapon", [](game::World& w) { w.combat().state().reserve[2] += 10; }, false, false, -1},
        {"more grenades", [](game::World& w) { w.combat().grenades() += 1; }, false, true, -1},
        {"fewer grenades", [](game::World& w) { w.combat().grenades() = 1; }, false, true, 3},
        {"health packs", [](game::World& w) { w.progress().findsForTest().found[2] += 1; }, false, false, 0},
        {"flashlight", [](game::World& w) { w.flashlight().set(!w.flashlight().on()); }, false, false, 1},
    };
    for (const Case& c : cases) {
        world = fixtures::emptyWorld();
        world->combat().health().health = world->combat().health().maxHealth = 1000.0f;
        world->combat().grenades() = 2;
        hud = Hud{};
        hudTick(hud, *world);
        c.change(*world);
        hudTick(hud, *world);
        EXPECT_EQ(hud.vitalsAlpha > 0.0f, c.vitals) << c.what;
        EXPECT_EQ(hud.weaponAlpha > 0.0f, c.weapon) << c.what;
        EXPECT_EQ(hud.selector, c.selector) << c.what;
        EXPECT_EQ(hud.selectorAlpha > 0.0f, c.selector >= 0) << c.what;
    }
}

TEST_F(HudUpdateTest, AShownGroupRisesHoldsThreeSecondsThenFades) {
    world->combat().health().health -= 1.0f;
    hudTick(hud, *world);
    EXPECT_FLOAT_EQ(hud.vitalsAlpha, 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(hud.vitalsHold, 3.0f);
    ticks(14); // rises while the hold lasts
    EXPECT_FLOAT_EQ(hud.vitalsAlpha, 1.0f);
    ticks(170 - 15);
    EXPECT_FLOAT_EQ(hud.vitalsAlpha, 1.0f) << "still held";
    ticks(20); // the hold ran out at 3 s
    EXPECT_LT(hud.vitalsAlpha, 1.0f);
    EXPECT_EQ(hud.vitalsHold, 0.0f);
    ticks(40);
    EXPECT_EQ(hud.vitalsAlpha, 0.0f);
}

TEST_F(HudUpdateTest, ADeadPlayersGroupsOnlyFadeAndTheSelectorClearsWithItsAlpha) {
    world->progress().findsForTest().found[2] = 1;
    hudTick(hud, *world);
    ASSERT_EQ(hud.selector, 0);
    world->player().current.state = game::player_state::kDead;
    world->combat().health().health -= 100.0f;
    hudTick(hud, *world);
    EXPECT_TRUE(hud.dead);
    EXPECT_EQ(hud.vitalsAlpha, 0.0f) << "a change does not show a dead player's group";
    EXPECT_EQ(hud.selectorHold, 0.0f);
    ticks(2);
    EXPECT_EQ(hud.selectorAlpha, 0.0f);
    EXPECT_EQ(hud.selector, -1);
}

TEST_F(HudUpdateTest, TheAirMeterFollowsTheWaterAndTheWetsuit) {
    const struct {
        bool submerged;
        const char* outfit;
        float air;
        bool meter;
    } cases[] = {
        {true, "vessra", 1.0f, true},          {true, "vessra_wetsuit_warm", 1.0f, false},
        {true, "vessra_wetsuit_warm", 0.9f, true}, {false, "vessra", 1.0f, false},
        {false, "vessra", 0.4f, true},
    };
    for (const auto& c : cases) {
        world->water().restoreBreath(world->water().air(), c.submerged);
        world->appearance().chooseOutfit(c.outfit);
        world->water().restoreBreath(c.air, world->water().submerged());
        hudTick(hud, *world);
        EXPECT_EQ(hud.airMeter, c.meter) << c.outfit << " " << c.air;
    }
    world->water().restoreBreath(-0.5f, world->water().submerged());
    hudTick(hud, *world);
    EXPECT_EQ(hud.air, 0.0f) << "never negative";
}

TEST_F(HudUpdateTest, NoticesCountDownAndThePopupClears) {
    showPickupNotice(hud, "Treasure 2", 3.0);
    showChapterTitle(hud, "The Manor", "");
    showPopup(hud, "Press jump", 1.0);
    ticks(60);
    EXPECT_NEAR(hud.pickupTime, 2.0, 1e-9);
    EXPECT_NEAR(hud.titleTime, 3.0, 1e-9);
    EXPECT_NEAR(hud.popupTime, 0.0, 1e-9);
    ticks(1);
    EXPECT_EQ(hud.popupTime, 0.0) << "never below 0";
    EXPECT_EQ(hud.titleText, "The Manor");
    showPopup(hud, "", 0.0);
    EXPECT_TRUE(hud.popupText.empty());
}

TEST(PickupText, TheKindsNameAndTheFoundCount) {
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    world->progress().findsForTest().found = {3, 1, 0};
    game::UnitData::Reward reward;
    reward.kind = 1;
    EXPECT_EQ(pickupText(reward, *world, nullptr), "1") << "without a text table, the count alone";
    reward.kind = 7;
    EXPECT_EQ(pickupText(reward, *world, nullptr), "0");
}

} // namespace
} // namespace qz::app
