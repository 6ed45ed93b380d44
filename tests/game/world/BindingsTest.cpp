// The World as the script runtime sees it: the slots the constructor binds,
// the camera-command and time-scale hooks, and the accessors.

#include "game/world/World.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz::game {
namespace {

using Values = script::Callables::Values;

/// A World with no unit loaded (the constructor's steps only).
struct Bare {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, Tuning{}};
    script::Callables& slots() { return world.script.callables(); }
};

std::string numbers(Values args) {
    std::string s;
    for (const script::vm::Value& v : args) s += " " + std::to_string(v.number);
    return s;
}

TEST(WorldBindings, EveryWorldSlotIsBoundAndGameSoundsAreLeftEmpty) {
    Bare b;
    const script::Callables& s = b.slots();
    EXPECT_TRUE(s.multibody && s.message && s.uber && s.terrain && s.light && s.health && s.markup && s.feedback &&
                s.weapons && s.enemies && s.onBirth && s.water && s.pointOf && s.camera);
    EXPECT_TRUE(b.world.enemies.isScriptUid);
    // Game sound's slots; the fades and the enemy-list query are no World
    // native's.
    EXPECT_FALSE(s.sound || s.soundPlaying || s.reverb || s.fade || s.enemyListed);
}

TEST(WorldBindings, UnfilledAnswersAreNotHandledAndMessagesAreNeverRefused) {
    Bare b;
    script::Callables& s = b.slots();
    unsigned out = 123;
    const std::vector<script::vm::Value> args{script::vm::Value::makeNumber(1)};
    const std::vector<int> ints{1};
    const script::Member field{};
    EXPECT_FALSE(s.multibody(1, 4, args, out));
    EXPECT_FALSE(s.uber(1, 0, 0, 0, args, out));
    EXPECT_FALSE(s.terrain(1, 2, 3, 3, args, out));
    EXPECT_FALSE(s.light(1, 0, 2, args, out));
    EXPECT_FALSE(s.health(9, {}, out));
    EXPECT_FALSE(s.feedback(true, 0, field, 0, 0, args, out));
    EXPECT_FALSE(s.weapons(1, 0));
    EXPECT_FALSE(s.markup("u", 7, 1, args, out));
    EXPECT_FALSE(s.enemies(1, "health", 1, args, out));
    EXPECT_FALSE(s.water(1, "watervolumebase", 0, ints, out));
    EXPECT_FALSE(b.world.enemies.isScriptUid(1));
    s.onBirth(1);
    const script::ObjectPoint none = s.pointOf(1, -1);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(out, 123u);
    EXPECT_TRUE(s.message(5, 6, "text"));
}

TEST(WorldBindings, EachSlotHandsItsArgumentsToTheWorldsAnswerAndReturnsIt) {
    Bare b;
    World& w = b.world;
    std::vector<std::string> calls;
    const auto note = [&](std::string call, unsigned& out) {
        calls.push_back(std::move(call));
        out = 77;
        return true;
    };
    using S = std::string;
    using std::to_string;
    w.multibodyMember = [&](int uid, unsigned m, Values a, unsigned& out) {
        return note("multibody " + to_string(uid) + " " + to_string(m) + numbers(a), out);
    };
    w.uberMember = [&](int uid, unsigned m, unsigned index, unsigned x, Values a, unsigned& out) {
        return note("uber " + to_string(uid) + " " + to_string(m) + " " + to_string(index) + " " + to_string(x) +
                        numbers(a),
                    out);
    };
    w.terrainMember = [&](int uid, unsigned short t, unsigned g, unsigned m, Values a, unsigned& out) {
        return note("terrain " + to_string(uid) + " " + to_string(t) + " " + to_string(g) + " " + to_string(m) +
                        numbers(a),
                    out);
    };
    w.lightMember = [&](int uid, unsigned index, unsigned m, Values a, unsigned& out) {
        return note("light " + to_string(uid) + " " + to_string(index) + " " + to_string(m) + numbers(a), out);
    };
    w.healthMember = [&](unsigned m, Values a, unsigned& out) { return note("health " + to_string(m) + numbers(a), out); };
    w.feedbackMember = [&](bool shake, uint64_t uidSlot, const script::Member& field, unsigned value, unsigned m,
                           Values a, unsigned& out) {
        return note("feedback " + to_string(shake) + " " + to_string(uidSlot) + " " + to_string(field.slot) + " " +
                        to_string(value) + " " + to_string(m) + numbers(a),
                    out);
    };
    w.fireWeapon = [&](int shooter, int target) {
        calls.push_back("weapon " + to_string(shooter) + " " + to_string(target));
        return true;
    };
    w.markupMember = [&](const S& unit, unsigned id, unsigned m, Values a, unsigned& out) {
        return note("markup " + unit + " " + to_string(id) + " " + to_string(m) + numbers(a), out);
    };
    w.scriptUidListed = [&](int uid) {
        calls.push_back("listed " + to_string(uid));
        return true;
    };
    w.loadDeferredEnemies = [&](int uid) { calls.push_back("deferred " + to_string(uid)); };
    w.enemyMember = [&](int uid, std::string_view cls, unsigned m, Values a, unsigned& out) {
        return note("enemy " + to_string(uid) + " " + S(cls) + " " + to_string(m) + numbers(a), out);
    };
    w.waterMember = [&](int uid, std::string_view cls, unsigned m, std::span<const int> a, unsigned& out) {
        S list;
        for (int v : a) list += " " + to_string(v);
        return note("water " + to_string(uid) + " " + S(cls) + " " + to_string(m) + list, out);
    };
    w.objectPoint = [&](int uid, int marker) -> std::optional<glm::vec3> {
        calls.push_back("point " + to_string(uid) + " " + to_string(marker));
        return glm::vec3(1, 2, 3);
    };

    script::Callables& s = b.slots();
    const std::vector<script::vm::Value> args{script::vm::Value::makeNumber(4), script::vm::Value::makeNumber(-5)};
    const std::vector<int> ints{8, 9};
    script::Member field;
    field.slot = 12;
    std::vector<unsigned> outs;
    const auto answered = [&](bool handled, unsigned out) {
        EXPECT_TRUE(handled) << calls.back();
        outs.push_back(out);
    };
    unsigned out = 0;
    { const bool handled = s.multibody(3, 78, args, out); answered(handled, out); } // the call first, then its out-value
    { const bool handled = s.uber(3, 1, 2, 6, args, out); answered(handled, out); } // the call first, then its out-value
    { const bool handled = s.terrain(3, 0xBEEF, 21, 2, args, out); answered(handled, out); } // the call first, then its out-value
    { const bool handled = s.light(3, 4, 1, args, out); answered(handled, out); } // the call first, then its out-value
    { const bool handled = s.health(2, args, out); answered(handled, out); } // the call first, then its out-value
    { const bool handled = s.feedback(true, uint64_t(3) << 32 | 12, field, 99, 7, args, out); answered(handled, out); } // the call first, then its out-value
    { const bool handled = s.markup("l2_a", 700, 0, args, out); answered(handled, out); } // the call first, then its out-value
    { const bool handled = s.enemies(3, "generatorbase", 6, args, out); answered(handled, out); } // the call first, then its out-value
    { const bool handled = s.water(3, "watervolumebase", 1, ints, out); answered(handled, out); } // the call first, then its out-value
    EXPECT_TRUE(s.weapons(3, 0));
    EXPECT_TRUE(w.enemies.isScriptUid(3));
    s.onBirth(3);
    const script::ObjectPoint point = s.pointOf(3, 2);
    EXPECT_TRUE(point.found);
    EXPECT_EQ(point.point, glm::vec3(1, 2, 3));

    EXPECT_EQ(calls, (std::vector<std::string>{
                         "multibody 3 78 4 -5",
                         "uber 3 1 2 6 4 -5",
                         "terrain 3 48879 21 2 4 -5",
                         "light 3 4 1 4 -5",
                         "health 2 4 -5",
                         "feedback 1 " + std::to_string(uint64_t(3) << 32 | 12) + " 12 99 7 4 -5",
                         "markup l2_a 700 0 4 -5",
                         "enemy 3 generatorbase 6 4 -5",
                         "water 3 watervolumebase 1 8 9",
                         "weapon 3 0",
                         "listed 3",
                         "deferred 3",
                         "point 3 2",
                     }));
    EXPECT_EQ(outs, std::vector<unsigned>(9, 77u));
}

TEST(WorldHooks, CameraCommandsThroughTheRuntimesCameraSlot) {
    Bare b;
    World& w = b.world;
    const auto camera = b.slots().camera;
    std::vector<std::string> started;
    w.startSplineCamera = [&](const std::string& unit, unsigned index, int mode) {
        started.push_back(unit + " " + std::to_string(index) + " " + std::to_string(mode));
        return index == 1;
    };
    // op 0 starts a spline camera and answers whether it started.
    EXPECT_TRUE(camera(0, "l2_a", 1, 0x10001));
    EXPECT_FALSE(camera(0, "l2_a", 2, 5));
    EXPECT_EQ(started, (std::vector<std::string>{"l2_a 1 65537", "l2_a 2 5"}));
    // op 3 stores its value.
    EXPECT_TRUE(camera(3, "", 42, 0));
    EXPECT_EQ(w.cameraCommandValue, 42);

    // op 2 asks: 8 while a spline camera runs, 1 while none does.
    const struct {
        bool active;
        unsigned a;
        bool answer;
    } asks[] = {{true, 8, true}, {true, 1, false}, {false, 1, true}, {false, 8, false}, {true, 5, false}};
    for (const auto& c : asks) {
        w.splineCamera = c.active ? std::make_shared<SplineCamera>() : nullptr;
        EXPECT_EQ(camera(2, "", c.a, 0), c.answer) << c.active << " " << c.a;
    }

    // Any other op ends the running camera unless its value is 8.
    w.splineCamera = std::make_shared<SplineCamera>();
    EXPECT_TRUE(camera(1, "", 8, 0));
    EXPECT_FALSE(w.splineCamera->endRequest);
    EXPECT_TRUE(camera(7, "", 0, 0));
    EXPECT_TRUE(w.splineCamera->endRequest);
    w.splineCamera.reset();
    EXPECT_TRUE(camera(1, "", 0, 0)); // nothing to end: still true
}

TEST(WorldHooks, TimeScaleIsClampedAndSetAtOnceOrRamped) {
    Bare b;
    World& w = b.world;
    // Scale 0 and 9 go to the limits 0.01 and 4; a negative time sets the
    // value and leaves the ramp as it was.
    w.rampTimeScale(false, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ(w.combat.timeScale, 0.01f);
    EXPECT_LT(w.combat.ramps[0].duration, 0.0f);
    w.rampTimeScale(true, 9.0f, 0.5f);
    EXPECT_FLOAT_EQ(w.combat.worldScale, 1.0f); // not yet: the tick moves it
    EXPECT_EQ(w.combat.ramps[1].target, 4.0f);
    EXPECT_EQ(w.combat.ramps[1].duration, 0.5f);
    EXPECT_EQ(w.combat.ramps[1].from, 1.0f);
    EXPECT_EQ(w.combat.ramps[1].elapsed, 0.0f);
    w.combat.ramps[1].elapsed = 0.25f;
    w.rampTimeScale(true, 2.0f, -1.0f); // the running ramp goes on
    EXPECT_FLOAT_EQ(w.combat.worldScale, 2.0f);
    EXPECT_EQ(w.combat.ramps[1].target, 4.0f);
    EXPECT_EQ(w.combat.ramps[1].elapsed, 0.25f);
    w.rampTimeScale(false, 0.5f, 2.0f); // a ramp from the value now
    EXPECT_FLOAT_EQ(w.combat.ramps[0].from, 0.01f);
    EXPECT_EQ(w.combat.ramps[0].target, 0.5f);
    EXPECT_FLOAT_EQ(w.combat.worldScale, 2.0f); // the other factor is untouched
}

TEST(WorldAccessors, CurrentUnitUberJointsAndTheRevealTrail) {
    Bare b;
    World& w = b.world;
    EXPECT_THROW(w.currentUnit(), std::out_of_range);

    w.ubers[5].joints[2] = UberJointState{};
    EXPECT_NE(w.findUberJoint(5, 2), nullptr);
    EXPECT_EQ(w.findUberJoint(5, 3), nullptr);
    EXPECT_EQ(w.findUberJoint(6, 2), nullptr);
    EXPECT_EQ(w.ubers.size(), 1u); // nothing inserted
    EXPECT_EQ(w.ubers[5].joints.size(), 1u);

    LoadedUnit unit;
    unit.name = "l2_a";
    unit.offset = {1000, 0, 0};
    w.units = {unit};
    const struct {
        glm::vec3 at;
        size_t points;
    } steps[] = {
        {{1000, 0, 0}, 1},    // the first point, in unit space (0, 0, 0)
        {{1999, 0, 0}, 1},    // 999 away
        {{2000, 0, 0}, 2},    // exactly 1000 away: recorded
        {{1000, 1000, 0}, 3}, // 1000 from the first, 1414 from the second
        {{1500, 800, 0}, 3},  // 943 from the first
        {{1000, 1000, 999}, 3}, // 999 above the third
    };
    for (const auto& s : steps) {
        w.player.state.position = s.at;
        w.recordReveal();
        EXPECT_EQ(w.reveal["l2_a"].size(), s.points) << s.at.x << " " << s.at.y << " " << s.at.z;
    }
    EXPECT_EQ(w.reveal["l2_a"][1], glm::vec3(1000, 0, 0));
}

} // namespace
} // namespace qz::game
