// The World as the script runtime sees it: the slots the constructor binds,
// the camera-command and time-scale hooks, and the accessors.

#include "game/world/World.h"

#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace qz::game {
namespace {

/// A World with no unit loaded (the constructor's steps only).
struct Bare {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    script::Callables& slots() { return world.script().callables(); }
};

TEST(WorldBindings, EveryWorldSlotIsBoundAndGameSoundsAreLeftEmpty) {
    Bare b;
    const script::Callables& s = b.slots();
    EXPECT_TRUE(s.multibody && s.message && s.uber && s.terrain && s.light && s.health && s.markup && s.feedback &&
                s.weapons && s.enemies && s.onBirth && s.water && s.pointOf && s.camera && s.timeScale);
    EXPECT_TRUE(b.world.enemies().introFilter);
    EXPECT_EQ(b.world.enemies().targetList, &b.world.combat().damageables());
    // Game sound's slots.
    EXPECT_FALSE(s.sound || s.soundPlaying || s.reverb);
}

TEST(WorldBindings, WithoutObjectsOrUnitsOrFilledSeamsNothingIsHandledAndMessagesAreNeverRefused) {
    Bare b;
    script::Callables& s = b.slots();
    unsigned out = 123;
    const std::vector<script::vm::Value> args{script::vm::Value::makeNumber(1)};
    const std::vector<int> ints{1};
    const script::Member field{};
    // The World's own natives: no object, no joint, no unit.
    EXPECT_FALSE(s.multibody(1, 4, args, out)); // member 4 takes no argument
    EXPECT_FALSE(s.uber(1, 0, 0, 0, args, out));
    EXPECT_FALSE(s.terrain(1, 2, 3, 3, args, out));
    EXPECT_FALSE(s.light(1, 0, 2, args, out));
    EXPECT_FALSE(b.world.enemies().introFilter(1));
    s.onBirth(1);
    const script::ObjectPoint none = s.pointOf(1, -1);
    EXPECT_FALSE(none.found);
    // The slots handed on to parts not built yet.
    EXPECT_FALSE(s.feedback(true, 0, field, 0, 2, args, out)); // no such camerashake member
    EXPECT_FALSE(s.weapons(1, 0));
    EXPECT_FALSE(s.water(1, "watervolumebase", 0, ints, out));
    EXPECT_EQ(out, 123u);
    EXPECT_TRUE(s.message(5, 6, "text"));
}

TEST(WorldBindings, ForwardedSlotsReachTheirParts) {
    Bare b;
    World& w = b.world;
    script::Callables& s = b.slots();
    const std::vector<int> ints{8, 9};
    unsigned out = 0;
    EXPECT_FALSE(s.water(3, "watervolumebase", 1, ints, out)); // no volume 3 loaded
    // The weapons slot is the scripted weapon fire: no object 3, no shot.
    EXPECT_FALSE(s.weapons(3, 0));
    EXPECT_TRUE(w.combat().hostile().empty());
}

TEST(WorldHooks, CameraCommandsThroughTheRuntimesCameraSlot) {
    Bare b;
    World& w = b.world;
    const auto camera = b.slots().camera;
    // Unit l2_a has two camera records; only record 1's path has a key.
    LoadedUnit unit;
    unit.name = "l2_a";
    unit.cameraRecords.resize(2);
    unit.cameraRecords[1].mainSegments.segments.resize(1);
    w.units().loadedForTest() = {unit};
    // op 0 starts a spline camera and answers whether it started.
    EXPECT_FALSE(camera(0, "l2_a", 2, 5));
    EXPECT_FALSE(camera(0, "l2_a", 0, 5));
    EXPECT_FALSE(w.cameras().splineCamera());
    EXPECT_TRUE(camera(0, "l2_a", 1, 0x10001));
    ASSERT_TRUE(w.cameras().splineCamera());
    EXPECT_EQ(w.cameras().splineCamera()->unit, "l2_a");
    EXPECT_EQ(w.cameras().splineCamera()->mode, 0x10001);
    // op 3 stores its value.
    EXPECT_TRUE(camera(3, "", 42, 0));
    EXPECT_EQ(w.cameras().cameraCommandValue(), 42);

    // op 2 asks: 8 while a spline camera runs, 1 while none does.
    const struct {
        bool active;
        unsigned a;
        bool answer;
    } asks[] = {{true, 8, true}, {true, 1, false}, {false, 1, true}, {false, 8, false}, {true, 5, false}};
    for (const auto& c : asks) {
        w.cameras().setSplineCameraForTest(c.active ? std::make_shared<SplineCamera>() : nullptr);
        EXPECT_EQ(camera(2, "", c.a, 0), c.answer) << c.active << " " << c.a;
    }

    // Any other op ends the running camera unless its value is 8.
    w.cameras().setSplineCameraForTest(std::make_shared<SplineCamera>());
    EXPECT_TRUE(camera(1, "", 8, 0));
    EXPECT_FALSE(w.cameras().splineCamera()->ended);
    EXPECT_TRUE(camera(7, "", 0, 0));
    EXPECT_TRUE(w.cameras().splineCamera()->ended);
    w.cameras().setSplineCameraForTest(nullptr);
    EXPECT_TRUE(camera(1, "", 0, 0)); // nothing to end: still true
}

/// Calls `gamebase` native `method` with float arguments through the
/// runtime, as a script does; true when the native completed.
bool gamebase(World& w, unsigned method, std::vector<float> args) {
    std::vector<script::vm::Value> values;
    for (const float a : args) values.push_back(script::vm::Value::makeNumber(std::bit_cast<int32_t>(a)));
    script::vm::NativeContext c;
    c.className = "gamebase";
    c.method = method;
    c.self = script::vm::Value::makeNumber(0);
    c.args = values.data();
    c.argCount = uint32_t(values.size());
    return w.script().callNative(0, c);
}

TEST(WorldHooks, TimeScaleNativesClampAndSetAtOnceOrRamp) {
    Bare b;
    World& w = b.world;
    ASSERT_TRUE(b.slots().timeScale);
    // Method 2 sets the game's factor at once: scale 0 goes to the limit
    // 0.01 and the idle ramp stays idle.
    ASSERT_TRUE(gamebase(w, 2, {0.0f}));
    EXPECT_FLOAT_EQ(w.combat().state().timeScale, 0.01f);
    EXPECT_LT(w.combat().state().ramps[0].duration, 0.0f);
    EXPECT_FLOAT_EQ(w.combat().state().worldScale, 1.0f);

    // Method 23 ramps the world factor: scale 9 goes to the limit 4; the
    // value moves only with the tick.
    ASSERT_TRUE(gamebase(w, 23, {9.0f, 0.5f}));
    EXPECT_FLOAT_EQ(w.combat().state().worldScale, 1.0f);
    const TimeRamp& world = w.combat().state().ramps[1];
    EXPECT_EQ(std::tie(world.to, world.duration, world.from, world.elapsed),
              std::make_tuple(4.0f, 0.5f, 1.0f, 0.0f));

    // Method 1 sets the world factor at once (seconds -1) and leaves the
    // running ramp as it was.
    w.combat().state().ramps[1].elapsed = 0.25f;
    ASSERT_TRUE(gamebase(w, 1, {2.0f}));
    EXPECT_FLOAT_EQ(w.combat().state().worldScale, 2.0f);
    EXPECT_EQ(std::tie(world.to, world.duration, world.elapsed), std::make_tuple(4.0f, 0.5f, 0.25f));

    // Method 24 starts a ramp of the game's factor from its value now.
    ASSERT_TRUE(gamebase(w, 24, {0.5f, 2.0f}));
    const TimeRamp& game = w.combat().state().ramps[0];
    EXPECT_EQ(std::tie(game.to, game.duration, game.from, game.elapsed), std::make_tuple(0.5f, 2.0f, 0.01f, 0.0f));
    EXPECT_FLOAT_EQ(w.combat().state().worldScale, 2.0f); // the other factor is untouched

    // A wrong argument count is no time-scale call.
    const TimeRamp before = game;
    EXPECT_FALSE(gamebase(w, 24, {0.7f}));
    EXPECT_EQ(std::tie(game.to, game.duration), std::tie(before.to, before.duration));
}

TEST(WorldAccessors, CurrentUnitUberJointsAndTheRevealTrail) {
    Bare b;
    World& w = b.world;
    EXPECT_THROW(w.units().currentUnit(), std::out_of_range);

    w.uber().statesForTest()[5].joints[2] = UberJointState{};
    EXPECT_NE(w.uber().findUberJoint(5, 2), nullptr);
    EXPECT_EQ(w.uber().findUberJoint(5, 3), nullptr);
    EXPECT_EQ(w.uber().findUberJoint(6, 2), nullptr);
    EXPECT_EQ(w.uber().states().size(), 1u); // nothing inserted
    EXPECT_EQ(w.uber().statesForTest()[5].joints.size(), 1u);

    LoadedUnit unit;
    unit.name = "l2_a";
    unit.offset = {1000, 0, 0};
    w.units().loadedForTest() = {unit};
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
        w.player().current.position = s.at;
        w.progress().recordReveal(w.units().loaded(), w.units().current(), w.player().current.position);
        EXPECT_EQ(w.progress().reveal().at("l2_a").size(), s.points) << s.at.x << " " << s.at.y << " " << s.at.z;
    }
    EXPECT_EQ(w.progress().reveal().at("l2_a")[1], glm::vec3(1000, 0, 0));
}

} // namespace
} // namespace qz::game
