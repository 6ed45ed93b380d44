#include "ScriptWorld.h"

#include "support/ai/EnemyRoster.h"

#include "physics/model/ObjectPhysics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace qz::game {
namespace {

using script::vm::Value;
using test::ScriptWorld;
using test::TickWorld;

Value num(int32_t n) { return Value::makeNumber(n); }
Value real(float f) { return Value::makeNumber(std::bit_cast<int32_t>(f)); }

/// Calls a slot with exactly these arguments; returns (result, out).
template <typename Slot, typename... Front>
std::pair<bool, unsigned> call(const Slot& slot, std::vector<Value> args, Front... front) {
    unsigned out = 0xDEADu;
    const bool ok = slot(front..., std::span<const Value>(args), out);
    return {ok, out};
}

TEST(HealthNatives, MembersAndTheReducedDamage) {
    struct Case {
        const char* what;
        float health;
        int running; ///< kind of a damage still shown, -1 none
        unsigned member;
        std::vector<Value> args;
        bool ok;
        float after;
    };
    const Case cases[] = {
        {"9 with an argument", 500, -1, 9, {num(1)}, false, 500},
        {"3 heals up to the maximum", 990, -1, 3, {num(50)}, true, 1000},
        {"3 negative lowers", 500, -1, 3, {num(-50)}, true, 450},
        {"3 above the maximum lowers to it", 1200, -1, 3, {num(0)}, true, 1000},
        {"3 without argument", 500, -1, 3, {}, false, 500},
        {"1 applies kind 8", 500, 5, 1, {num(30)}, true, 470},
        {"1 with n = 0", 500, -1, 1, {num(0)}, true, 500},
        {"1 while dead", 0, -1, 1, {num(30)}, true, 0},
        {"2 kind 3 while kind 5 runs", 500, 5, 2, {num(30), num(3)}, true, 500},
        {"2 kind 5 whatever runs", 500, 8, 2, {num(30), num(5)}, true, 470},
        {"2 default kind 1 over kind 0", 500, 0, 2, {num(30)}, true, 470},
        {"2 with three arguments", 500, -1, 2, {num(1), num(1), num(1)}, false, 500},
        {"unknown member", 500, -1, 4, {}, false, 500},
    };
    for (const Case& c : cases) {
        TickWorld t;
        t.world.combat().health().health = c.health;
        if (c.running >= 0) {
            t.world.combat().health().lastKind = c.running;
            t.world.combat().health().reactionTimer = 0.5f;
        }
        const auto [ok, out] = call(t.world.script().callables().health, c.args, c.member);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(t.world.combat().health().health, c.after) << c.what;
    }
    TickWorld t;
    t.world.combat().health().health = 321.5f;
    const auto [ok, out] = call(t.world.script().callables().health, {}, 9u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::bit_cast<float>(out), 321.5f);
    t.world.combat().health().damageFactor = 2.0f;
    call(t.world.script().callables().health, {num(10), num(2)}, 2u);
    EXPECT_EQ(t.world.combat().health().health, 301.5f);
    EXPECT_EQ(t.world.combat().health().lastKind, 2);
    EXPECT_EQ(t.world.combat().health().reactionTimer, 1.0f);
}

TEST(MultibodyNatives, JointsLimitsAndDrives) {
    ScriptWorld w;
    const auto& slot = w.world.script().callables().multibody;
    EXPECT_EQ(call(slot, {}, 1, 4u), std::pair(true, 1u)); // no joint, not a multibody
    EXPECT_EQ(call(slot, {num(1)}, 1, 59u).first, true);
    EXPECT_EQ(call(slot, {}, 1, 4u), std::pair(true, 0u));
    EXPECT_EQ(call(slot, {}, 99, 4u), std::pair(true, 1u)); // no object at all
    EXPECT_FALSE(call(slot, {num(0)}, 1, 4u).first);
    EXPECT_EQ(call(slot, {num(0)}, 1, 78u), std::pair(true, 0u)); // neither joint nor saved angle
    w.world.joints().savedJointAnglesForTest()[1] = 12.5f;
    EXPECT_EQ(call(slot, {num(0)}, 1, 78u), std::pair(true, std::bit_cast<unsigned>(12.5f)));
    EXPECT_FALSE(call(slot, {}, 1, 78u).first);
    EXPECT_FALSE(call(slot, {num(1)}, 1, 78u).first);
    EXPECT_EQ(call(slot, {num(5)}, 7, 2u).first, true); // member 2 always answers

    EXPECT_TRUE(call(slot, {num(0), num(2), num(77)}, 1, 89u).first);
    const script::Object* lamp = w.world.script().findObject(1);
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->driven);
    EXPECT_EQ(lamp->driveValue, 77u);
    EXPECT_FALSE(call(slot, {num(0), num(4), num(1)}, 1, 89u).first);
    EXPECT_FALSE(call(slot, {num(0), num(1), num(1)}, 99, 89u).first);

    // With a hinge of the physics scene.
    const int part = w.world.bodies().scene().addHingeBody(physics::MassProperties{1.0f}, glm::mat4(1.0f));
    const int joint = w.world.bodies().scene().addHingeJoint(part, glm::vec3(0.0f), glm::vec3(0, 0, 1));
    w.world.joints().forgetSceneHinges();
    w.world.joints().addSceneHinge(1, -1);
    w.world.joints().addSceneHinge(1, joint);
    const auto limits = [&] {
        const auto& j = w.world.bodies().scene().hingeJoints()[std::size_t(joint)];
        return std::pair(j.limitMin, j.limitMax);
    };
    EXPECT_EQ(call(slot, {}, 1, 4u), std::pair(true, 0u));
    EXPECT_TRUE(call(slot, {num(0), num(1), num(0)}, 1, 75u).first);
    EXPECT_TRUE(w.world.joints().limitsAreOff(1));
    EXPECT_FLOAT_EQ(limits().first, -float(M_PI));
    EXPECT_FLOAT_EQ(limits().second, float(M_PI));
    EXPECT_TRUE(call(slot, {num(0), num(1), num(1)}, 1, 75u).first);
    EXPECT_FALSE(w.world.joints().limitsAreOff(1));
    EXPECT_EQ(limits(), std::pair(0.0f, 1.4162635f)); // no stored limits
    EXPECT_TRUE(call(slot, {num(1), num(1), num(0)}, 1, 75u).first); // not addressed: nothing
    EXPECT_FALSE(w.world.joints().limitsAreOff(1));
    EXPECT_FALSE(call(slot, {num(0), num(1)}, 1, 75u).first);

    EXPECT_TRUE(call(slot, {num(0), num(2), real(-30), real(60)}, 1, 77u).first); // mode 2: lower only
    EXPECT_NEAR(limits().first, -30 * M_PI / 180, 1e-6);
    EXPECT_EQ(limits().second, 1.4162635f);
    EXPECT_TRUE(call(slot, {num(0), num(3), real(-30), real(60)}, 1, 77u).first); // mode 3: upper only
    EXPECT_NEAR(limits().second, 60 * M_PI / 180, 1e-6);
    EXPECT_FALSE(call(slot, {num(0), num(4), real(0), real(0)}, 1, 77u).first);
    EXPECT_TRUE(call(slot, {num(0), num(1), num(1)}, 1, 75u).first); // on again: the stored limits
    EXPECT_NEAR(limits().first, -30 * M_PI / 180, 1e-6);
    EXPECT_NEAR(limits().second, 60 * M_PI / 180, 1e-6);
    w.world.bodies().scene().setJointValue(joint, 0.5f);
    const auto [ok, out] = call(slot, {num(0)}, 1, 78u);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(std::bit_cast<float>(out), 0.5 * 57.29578, 1e-3);
    EXPECT_TRUE(call(slot, {num(0), num(0), num(0), num(0), num(0)}, 1, 79u).first);
    EXPECT_FALSE(call(slot, {num(0)}, 1, 79u).first);
}

TEST(MarkupNatives, SwitchingItemsChangesTheirMergedKind) {
    TickWorld t;
    LoadedUnit a, b;
    a.name = "a";
    a.collision.markups.resize(3);
    a.collision.markups[0] = {.kind = 4, .id = 7};
    a.collision.markups[2] = {.kind = 5, .id = 7};
    b.name = "b";
    b.collision.markups = {{.kind = 6, .id = 7}};
    t.place({a, b});
    const auto& slot = t.world.script().callables().markup;
    const auto kinds = [&] {
        std::vector<int> k;
        for (const formats::MarkupItem& item : t.world.units().collision().markups) k.push_back(item.kind);
        return k;
    };
    EXPECT_EQ(call(slot, {}, std::string("a"), 7u, 1u), std::pair(true, 1u)); // never switched
    EXPECT_EQ(call(slot, {num(0)}, std::string("a"), 7u, 3u).first, true);
    EXPECT_EQ(kinds(), (std::vector<int>{255, 0, 255, 6}));
    EXPECT_EQ(call(slot, {}, std::string("a"), 7u, 1u), std::pair(true, 0u));
    EXPECT_EQ(call(slot, {}, std::string("a"), 7u, 3u).first, false); // no argument: nothing
    EXPECT_EQ(kinds(), (std::vector<int>{255, 0, 255, 6}));
    EXPECT_EQ(call(slot, {num(1)}, std::string("a"), 7u, 3u).first, true);
    EXPECT_EQ(kinds(), (std::vector<int>{4, 0, 5, 6}));
    EXPECT_TRUE(t.world.markup().disabledMarkups().empty());
}

TEST(TerrainNatives, GroupBitsOfTheSingleLoadedUnit) {
    TickWorld t;
    LoadedUnit a;
    a.name = "a";
    a.collision.groupTable = {7, 9};
    a.collision.groupEnabled = {true, false};
    a.collision.markups.resize(4);
    t.place({a});
    t.world.player().current.attachMarkup = 3;
    t.world.player().current.climbMarkup = -1;
    const auto& slot = t.world.script().callables().terrain;
    EXPECT_EQ(call(slot, {}, 0, uint16_t(1), 9u, 3u), std::pair(true, 0u));
    EXPECT_EQ(call(slot, {}, 0, uint16_t(1), 7u, 3u), std::pair(true, 1u));
    EXPECT_EQ(call(slot, {}, 0, uint16_t(1), 8u, 3u), std::pair(false, 0xDEADu)); // out untouched
    EXPECT_FALSE(call(slot, {}, 0, uint16_t(1), 9u, 2u).first);
    const std::size_t generation = t.world.units().generation();
    EXPECT_TRUE(call(slot, {num(1)}, 0, uint16_t(1), 9u, 2u).first);
    EXPECT_TRUE(t.world.units().loaded()[0].collision.groupEnabled[1]);
    EXPECT_EQ(t.world.player().current.attachMarkup, 3); // converted and found again
    EXPECT_EQ(t.world.player().current.climbMarkup, -1);
    EXPECT_EQ(t.world.units().generation(), generation);

    TickWorld two;
    LoadedUnit b = a;
    b.name = "b";
    two.place({a, b});
    EXPECT_FALSE(call(two.world.script().callables().terrain, {}, 0, uint16_t(1), 9u, 3u).first);
}

// With several units loaded the caller's own unit answers: the unit whose
// script its instance runs.
TEST(TerrainNatives, WithSeveralUnitsTheCallersUnitAnswers) {
    ScriptWorld w;
    LoadedUnit other, own;
    other.name = "u0";
    other.collision.groupTable = {9};
    other.collision.groupEnabled = {true};
    own.name = "u1"; // the script unit of objects 1 to 3
    own.collision.groupTable = {9};
    own.collision.groupEnabled = {false};
    w.place({other, own});
    const auto& slot = w.world.script().callables().terrain;
    EXPECT_EQ(call(slot, {}, 1, uint16_t(1), 9u, 3u), std::pair(true, 0u));
    EXPECT_TRUE(call(slot, {num(1)}, 2, uint16_t(1), 9u, 2u).first);
    EXPECT_TRUE(w.world.units().loaded()[1].collision.groupEnabled[0]);
    EXPECT_TRUE(w.world.units().loaded()[0].collision.groupEnabled[0]) << "the other unit's group is left alone";
    EXPECT_EQ(call(slot, {}, 1, uint16_t(1), 9u, 3u), std::pair(true, 1u));
    // An instance of no loaded unit's script, and a uid without one, have no owner.
    EXPECT_EQ(call(slot, {}, 77, uint16_t(1), 9u, 3u), std::pair(false, 0xDEADu));
}

TEST(LightNatives, OverridesCountRevisions) {
    ScriptWorld w;
    const auto& slot = w.world.script().callables().light;
    EXPECT_EQ(call(slot, {}, 1, 4u, 2u), std::pair(true, 1u));
    EXPECT_TRUE(call(slot, {num(0)}, 1, 4u, 1u).first);
    EXPECT_EQ(w.world.lightSwitches().lightRevision(), 1u);
    EXPECT_EQ(call(slot, {}, 1, 4u, 2u), std::pair(true, 0u));
    EXPECT_TRUE(call(slot, {num(0)}, 1, 4u, 1u).first);
    EXPECT_EQ(w.world.lightSwitches().lightRevision(), 1u);
    EXPECT_TRUE(call(slot, {num(1)}, 2, 5u, 1u).first); // a new entry starts on: no change
    EXPECT_EQ(w.world.lightSwitches().lightRevision(), 1u);
    EXPECT_FALSE(call(slot, {}, 1, 4u, 1u).first);
    EXPECT_FALSE(call(slot, {}, 99, 4u, 2u).first);
    EXPECT_EQ(w.world.lightSwitches().lightOverrides().size(), 2u);
}

TEST(EnemyNatives, SettingsGuardSpotsHealthAndGenerators) {
    TickWorld t;
    const auto& slot = t.world.script().callables().enemies;
    ai::Enemies& set = t.world.enemies();
    const auto type = testkit::plainEnemyType();
    ai::Enemy& first = testkit::addEnemy(set, type, 5, {1, 0, 0}, 10.0f, 9);
    ai::Enemy& second = testkit::addEnemy(set, type, 5, {2, 0, 0}, 0.0f, 9);
    ai::Enemy& other = testkit::addEnemy(set, type, 6, {3, 0, 0}, 3.0f, 9);
    first.routes = second.routes = {{ai::RoutePoint{}}, {ai::RoutePoint{}}};
    first.state.path = second.state.path = 1;

    EXPECT_EQ(call(slot, {}, 5, std::string_view("enemybase"), 17u), std::pair(true, 0u)); // before any 16
    EXPECT_TRUE(call(slot, {num(44)}, 5, std::string_view("enemybase"), 16u).first);
    EXPECT_EQ(call(slot, {}, 5, std::string_view("enemybase"), 17u), std::pair(true, 44u));
    EXPECT_TRUE(call(slot, {num(-3)}, 5, std::string_view("enemybase"), 22u).first);
    EXPECT_EQ(first.state.path, 0); // route max(-3, 0) on both enemies of uid 5
    EXPECT_EQ(second.state.path, 0);
    EXPECT_EQ(first.state.patrolIndex, 0);
    EXPECT_FALSE(call(slot, {}, 5, std::string_view("enemybase"), 16u).first);

    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(call(slot, {num(0), num(0x00020003 + k), num(10), num(4)}, 5, std::string_view("enemybase"), 27u).first);
    call(slot, {num(0), num(0x00020003), num(10), num(4)}, 5, std::string_view("enemybase"), 27u);
    EXPECT_FALSE(call(slot, {num(0), num(1), num(2)}, 5, std::string_view("enemybase"), 27u).first);
    const std::vector<ai::GuardSpot>& spots = set.guards[5];
    ASSERT_EQ(spots.size(), 6u); // at most six, a duplicate not added
    EXPECT_EQ(spots[0], (ai::GuardSpot{2, 3, 10.0f, 10.0f})); // outer at least inner

    EXPECT_TRUE(call(slot, {num(25)}, 6, std::string_view("health"), 1u).first);
    EXPECT_TRUE(call(slot, {num(1)}, 77, std::string_view("health"), 2u).first); // no such enemy: still handled
    EXPECT_FALSE(call(slot, {}, 6, std::string_view("health"), 1u).first);
    EXPECT_EQ(other.health(), -22.0f);
    EXPECT_EQ(other.state.mode, ai::kDead);

    EXPECT_FALSE(call(slot, {}, 9, std::string_view("generatorbase"), 6u).first); // no placement
    set.placements.push_back({.uid = 9, .unit = "u", .type = "refused"});
    other.state.health = 3.0f;
    EXPECT_EQ(call(slot, {}, 9, std::string_view("generatorbase"), 6u), std::pair(true, 2u)); // first and other
    EXPECT_TRUE(call(slot, {}, 9, std::string_view("generatorbase"), 4u).first);
    EXPECT_FALSE(set.placements[0].armed);
    EXPECT_TRUE(call(slot, {}, 9, std::string_view("generatorbase"), 3u).first);
    EXPECT_TRUE(set.placements[0].armed);
    EXPECT_TRUE(call(slot, {}, 9, std::string_view("generatorbase"), 1u).first);
    EXPECT_TRUE(set.placements[0].spawned); // spent, though no archive gives its type
    EXPECT_EQ(set.enemies.size(), 3u);
    EXPECT_TRUE(call(slot, {}, 9, std::string_view("generatorbase"), 5u).first);
    EXPECT_EQ(first.health(), -1.0f); // health + 1 on every living enemy of the placement
    EXPECT_EQ(other.health(), -1.0f);
    EXPECT_EQ(second.health(), 0.0f); // already dead: untouched
    EXPECT_FALSE(call(slot, {}, 9, std::string_view("generatorbase"), 7u).first);
}

TEST(UberNatives, NeedTheObjectAndItsUberState) {
    ScriptWorld w;
    const auto& slot = w.world.script().callables().uber;
    EXPECT_FALSE(call(slot, {}, 1, 5u, 0u, 0u).first); // no uber state
    // Object 1's uber block: set 0 needs section 0 in state 1 (it rests in
    // 0), set 1 holds (no section -1); one command of no instructions.
    formats::UberObject uber;
    uber.sections.resize(1);
    uber.conditionSets = {{{0, 1, 1}}, {{-1, 2, 0}}};
    uber.commands.resize(1);
    w.world.uber().blocksForTest()[1] = uber;
    w.world.uber().statesForTest()[1].sections.resize(1);
    w.world.uber().statesForTest()[1].sections[0].state = 0;
    EXPECT_EQ(call(slot, {}, 1, 5u, 0u, 0u), std::pair(true, 0xDEADu));
    EXPECT_EQ(call(slot, {}, 1, 0u, 1u, 0u), std::pair(true, 1u));
    EXPECT_EQ(call(slot, {}, 1, 0u, 0u, 0u), std::pair(true, 0u));
    EXPECT_EQ(call(slot, {}, 1, 0u, 2u, 0u), std::pair(true, 0u)); // past the condition sets
    EXPECT_EQ(call(slot, {}, 1, 1u, 0u, 0u), std::pair(true, 1u));
    EXPECT_FALSE(call(slot, {}, 1, 1u, 1u, 0u).first);
    EXPECT_FALSE(call(slot, {}, 99, 5u, 0u, 0u).first);
    EXPECT_FALSE(call(slot, {}, 1, 2u, 0u, 0u).first);
}

TEST(WaterNatives, ObjectPointsAndForwarding) {
    ScriptWorld w;
    const auto& pointOf = w.world.script().callables().pointOf;
    EXPECT_FALSE(pointOf(99, -1).found);
    const script::ObjectPoint own = pointOf(1, -1);
    EXPECT_TRUE(own.found);
    EXPECT_EQ(own.point, glm::vec3(10, 0, 0));
    // Marker 4 of the lamp's model, at (-9, 2, 3) from the object.
    physics::ObjectPhysics lamp;
    lamp.markers = {{.segment = -1, .id = 4, .position = {-9, 2, 3}}};
    w.world.bodies().models().setObjectPhysics("lamp", std::make_shared<const physics::ObjectPhysics>(lamp));
    EXPECT_EQ(pointOf(1, 4).point, glm::vec3(1, 2, 3));
    EXPECT_EQ(pointOf(1, 5).point, glm::vec3(10, 0, 0)); // no such marker
    EXPECT_EQ(pointOf(2, 4).point, glm::vec3(100, 0, 0)); // the crate has no model

    // The water slot reaches the World's water members: a damage zone set
    // on uid 4, and no volume for the modifier members.
    const int args[2] = {1, 2};
    unsigned out = 0;
    EXPECT_TRUE(w.world.script().callables().water(4, "modifiable", 1, args, out));
    EXPECT_EQ(w.world.water().waterDamage().at(4), (WaterDamageZone{1.0f, 2.0f}));
    EXPECT_FALSE(w.world.script().callables().water(4, "watervolumebase", 1, args, out));

    w.world.enemies().deferredIntros[8] = {"u", {}};
    w.world.script().callables().onBirth(8);
    EXPECT_TRUE(w.world.enemies().deferredIntros.empty());
    EXPECT_TRUE(w.world.enemies().introFilter(2));
    EXPECT_FALSE(w.world.enemies().introFilter(99));
    EXPECT_TRUE(w.world.script().callables().message(1, 2, "x"));
}

} // namespace
} // namespace qz::game
