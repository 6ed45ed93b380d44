// The saved combat state: the byte-identical round trip, the clamps and
// fallbacks of the reader, and the hand checked before it indexes a clip.

#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "CombatCalls.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

using testing::restoreCombat;
using json = nlohmann::json;

struct StateWorld {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
};

/// A state with every part filled: ramps, ragdoll, projectiles, a running
/// head shot and hostile projectiles.
void fill(World& w) {
    PlayerCombat& c = w.combat().state();
    c.weapon = 2;
    c.secondary = 2;
    c.want = 0;
    c.drawn = true;
    c.drawT = 0.5f;
    c.hand = 1;
    c.rng = 0xFFFFFFFFFFFFull;
    c.shotsFired = 12;
    c.ramps[0] = {0.2f, 0.3333f, 1.0f, 0.1f};
    c.timeScale = 0.6f;
    c.ragdollPhase = 2;
    c.ragdoll = {glm::mat4(2.5f)};
    c.projectiles.push_back({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 0.5f, 12.25f, 3, 1, true});
    c.headShot = {0.25f, "grunt:hs_a", 1.4f, 0.4f, 1.0f};
    c.hammer = {"hammer_swing", 0.1f, 0.05f};
    c.heldAim = {true, false};
    c.held[5] = true;
    w.combat().health().clock = 12.5;
    w.combat().hostile().push_back({"pr_bolt", 7, {1, 1, 1}, {0, 0, -3}, 0.75f});
}

TEST(CombatState, RoundTripIsByteIdentical) {
    for (const bool filled : {false, true}) {
        StateWorld a, b;
        if (filled) fill(a.world);
        const std::string first = a.world.combat().save(a.world.combatSaveView()).dump();
        restoreCombat(b.world, json::parse(first));
        EXPECT_EQ(b.world.combat().save(b.world.combatSaveView()).dump(), first) << filled;
        EXPECT_TRUE(b.world.outbox().messages().empty()) << filled;
    }
}

TEST(CombatState, ClampsAndFallbacks) {
    StateWorld w;
    json j = w.world.combat().save(w.world.combatSaveView());
    j.erase("state");
    j["weapon"] = "shotgun";
    j["secondary"] = "shotgun";
    j["guns"] = {{"shotgun", {{"clip", {99, -5}}, {"reserve", -3}}}};
    j["adrenaline"] = 3.5;
    w.world.combat().state().rng = 5;
    restoreCombat(w.world, j);
    const PlayerCombat& c = w.world.combat().state();
    EXPECT_EQ(c.weapon, 2);
    EXPECT_FALSE(c.drawn);
    EXPECT_EQ(c.clip[2], (std::pair<int32_t, int32_t>{w.world.weaponTuning()[2].clipSize, 0}));
    EXPECT_EQ(c.reserve[2], 0);
    EXPECT_EQ(c.adrenaline, 1.0f);
    EXPECT_EQ(c.rng, 5u);
    EXPECT_EQ(c.clip[1].first, w.world.weaponTuning()[1].clipSize); // absent: the constructor's

    // A bad weapon name restores nothing, and says so.
    w.world.combat().state().weapon = 1;
    restoreCombat(w.world, json{{"weapon", "bazooka"}, {"secondary", "uzi"}});
    EXPECT_EQ(w.world.combat().state().weapon, 1);
    EXPECT_FALSE(w.world.outbox().messages().empty());
    EXPECT_EQ(w.world.outbox().messages().back().rfind("combat state: ", 0), 0u);
}

TEST(CombatState, BadStateMembersDiscardTheWholeState) {
    struct Case {
        const char* what;
        const char* pointer;
        json value;
    };
    const Case cases[] = {
        {"ragdoll frame of 15", "/state/ragdoll", json::array({json(std::vector<float>(15, 1.0f))})},
        {"hand 2", "/state/hand", 2},
        {"hand -1", "/state/hand", -1},
        {"projectile hand 7", "/state/projectiles/0/6", 7},
        {"projectile weapon", "/state/projectiles/0/5", "bazooka"},
        {"number as string", "/state/drawT", "half"},
        {"want not a weapon", "/state/want", "axe"},
    };
    for (const Case& c : cases) {
        StateWorld a, b;
        fill(a.world);
        json j = a.world.combat().save(a.world.combatSaveView());
        j[json::json_pointer(c.pointer)] = c.value;
        restoreCombat(b.world, j);
        const PlayerCombat& r = b.world.combat().state();
        EXPECT_EQ(r.weapon, 2) << c.what; // the top level still restored
        EXPECT_FALSE(r.drawn) << c.what;  // the state is not
        EXPECT_EQ(r.hand, 0) << c.what;
        EXPECT_TRUE(r.projectiles.empty()) << c.what;
        ASSERT_FALSE(b.world.outbox().messages().empty()) << c.what;
        EXPECT_NE(b.world.outbox().messages().back().find("state discarded"), std::string::npos) << c.what;
    }
}

TEST(CombatState, TimeScaleWithoutRampsRampsBack) {
    StateWorld a, b;
    json j = a.world.combat().save(a.world.combatSaveView());
    j["state"]["timeScale"] = 0.25;
    j["state"].erase("ramps");
    restoreCombat(b.world, j);
    const TimeRamp& ramp = b.world.combat().state().ramps[0];
    EXPECT_EQ(ramp.to, 1.0f);
    EXPECT_EQ(ramp.from, 0.25f);
    EXPECT_GT(ramp.duration, 0.0f);
}

TEST(CombatState, BadHostileListRestoresNone) {
    StateWorld a, b;
    fill(a.world);
    json j = a.world.combat().save(a.world.combatSaveView());
    j["hostile"].push_back(json::array({"pr_x", 1}));
    restoreCombat(b.world, j);
    EXPECT_TRUE(b.world.combat().hostile().empty());
    EXPECT_FALSE(b.world.outbox().messages().empty());
}

} // namespace
} // namespace qz::game
