// The runtime tick: its steps in order, message delivery, the use pass and
// the key-frame path follower.
#include "NativeRig.h"

#include <gtest/gtest.h>

namespace qz::script {
namespace {

using test::Game;
using test::intro;
using test::num;
using test::obj;
using test::ref;
using test::scriptClass;
using test::unitRef;
namespace sa = testkit::script;

constexpr int kLight = 0, kChannel = 1; ///< class indices of the native classes below
constexpr uint16_t kNamedSlot = 16, kChannelSlot = 40;

/// Calls `light` 2 on the named field (0x69: the target is popped): the light fake records the uid.
std::vector<sa::Word> traceLight() {
    return {sa::op(0x0F, kNamedSlot), sa::op(0x69), sa::pointer(sa::function(2, kLight))};
}

/// Posts value `v` on the instance's channel field.
std::vector<sa::Word> post(int32_t v) {
    return {sa::op(3, v), sa::op(3, 0), sa::op(0x0F, kChannelSlot), sa::op(0x69), sa::pointer(sa::function(2, kChannel))};
}

std::vector<sa::Word> then(std::vector<sa::Word> a, const std::vector<sa::Word>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// lamps 1 and 3 (or `uids`) listen on a channel field (no default: others'
/// messages); handler 0 (a message) traces and posts, handler 40 (a path
/// range entered) traces.
struct TickScene {
    explicit TickScene(const std::vector<int32_t>& uids = {1, 3}) : game({{1, "lamp"}, {2, "lamp"}}) {
        sa::ClassDef light = scriptClass(200, "light", {sa::nativeFunction(0), sa::nativeFunction(1), sa::nativeFunction(2)});
        sa::ClassDef channel = scriptClass(
            201, "messagechannel", {sa::nativeFunction(0), sa::nativeFunction(1), sa::nativeFunction(2, {1, 1})});
        sa::ClassDef lamp = scriptClass(
            101, "lamp",
            {sa::handler(0, then(then(traceLight(), post(1)), {sa::op(0x7B)})),
             sa::handler(40, then(traceLight(), {sa::op(0x7B)}))},
            {sa::member(10, kNamedSlot, sa::named(7, std::nullopt, {9})), sa::member(10, kChannelSlot, {}, 201)});
        sa::ScriptUnit unit;
        unit.classes = {light, channel, lamp};
        for (const int32_t uid : uids) unit.intros.push_back(intro(uid, uint16_t(1 + unit.intros.size() % 2), 101));
        game.sync({unitRef("u1", unit)});
        for (const int32_t uid : uids) game.object(uid).instance->fields[kChannelSlot] = 3;
        Callables& cb = game.rt.callables();
        cb.light = [this](int uid, unsigned, unsigned, Callables::Values, unsigned&) {
            trace.push_back("light " + std::to_string(uid));
            return true;
        };
        cb.pointOf = [this](int uid, int) {
            trace.push_back("point " + std::to_string(uid));
            return ObjectPoint{glm::vec3(0.0f), true};
        };
    }
    Game game;
    std::vector<std::string> trace;
};

TEST(Tick, StepsRunInOrderAndMessagesPostedWhileDeliveringWait) {
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        TickScene s;
        Runtime& rt = s.game.rt;
        rt.setTickLength(1.0 / 30.0); // one frame a tick
        // A sensor of lamp 1 watching lamp 3 (step 5).
        vm::NativeContext c;
        const vm::Value target = obj(3);
        c.className = "playersensor";
        c.method = 2;
        c.self = ref(1, kNamedSlot);
        c.args = &target;
        c.argCount = 1;
        ASSERT_TRUE(rt.callNative(1, c));
        // Lamp 3 follows a path whose range [1, 5] it enters on the first tick (step 8).
        Object& o = s.game.object(3);
        o.path.emplace();
        auto data = std::make_shared<formats::MultiSpline>();
        data->mainTrack = formats::SplineTrack{0, 50.0f, {}};
        o.path->data = data;
        o.path->playing = true;
        o.path->ranges.push_back({1, 5, 9});
        // Lamp 3 posts to lamp 1 before the tick (step 3).
        const vm::Value args[2] = {num(1), num(0)};
        c.className = "messagechannel";
        c.self = ref(3, kChannelSlot);
        c.args = args;
        c.argCount = 2;
        ASSERT_TRUE(rt.callNative(3, c));

        rt.tick({});
        s.trace.push_back("|");
        EXPECT_EQ(rt.messages().size(), 1u) << "lamp 1's reply waits for the next tick";
        rt.tick({});
        s.trace.push_back("|");
        rt.tick({});
        runs.push_back(s.trace);
    }
    // The sensor is inactive (its field's extra is not above 0xffffff), so
    // no point is asked for; the sensor tests are below.
    EXPECT_EQ(runs[0], (std::vector<std::string>{"light 1", "light 3", "|", "light 3", "|", "light 1"}));
    EXPECT_EQ(runs[0], runs[1]) << "two runs trace alike";
}

/// Gives lamp `uid` of a TickScene a path `frames` long (mode 1: once) at
/// frame 0, with a range [from, 5] whose entry runs handler 40; not playing.
void givePath(TickScene& s, int uid, float frames, int32_t from) {
    Object& o = s.game.object(uid);
    o.path.emplace();
    auto data = std::make_shared<formats::MultiSpline>();
    data->mainTrack = formats::SplineTrack{0, frames, {}};
    o.path->data = data;
    o.path->mode = 1;
    o.path->ranges.push_back({from, 5, 9});
}

/// Calls `spline` `method` on lamp `uid`'s path, as a script of lamp `uid` would.
void spline(Runtime& rt, int uid, unsigned method, std::vector<vm::Value> args = {}) {
    vm::NativeContext c;
    c.className = "spline";
    c.method = method;
    c.self = obj(uid);
    c.args = args.data();
    c.argCount = args.size();
    ASSERT_TRUE(rt.callNative(uid, c));
}

TEST(Tick, WorkGivenDuringTheObjectStepsIsDoneInTheSameTickAheadOfTheWalkAndInTheNextBehindIt) {
    TickScene s;
    Runtime& rt = s.game.rt;
    rt.setTickLength(1.0 / 30.0); // one frame a tick
    givePath(s, 1, 1.0f, 1);
    givePath(s, 3, 10.0f, 3);
    rt.tick({}); // nothing to do for either lamp any more
    // Lamp 1 entering its range sets lamp 3 (after it) playing; lamp 3
    // entering its own sets lamp 1 (before it) back to frame 0 and playing.
    rt.callables().light = [&](int uid, unsigned, unsigned, Callables::Values, unsigned&) {
        if (uid == 1) {
            spline(rt, 3, 5);
        } else {
            spline(rt, 1, 2, {num(0)});
            spline(rt, 1, 5);
        }
        return true;
    };
    spline(rt, 1, 5);
    std::vector<std::pair<float, float>> times;
    for (int t = 0; t < 4; ++t) {
        rt.tick({});
        times.emplace_back(s.game.object(1).path->time, s.game.object(3).path->time);
    }
    EXPECT_EQ(times, (std::vector<std::pair<float, float>>{{1, 1}, {1, 2}, {0, 3}, {1, 4}}));
    EXPECT_TRUE(s.game.object(1).path->playing);
}

TEST(Tick, ObjectsReorderedDuringTheObjectStepsAreSteppedByUid) {
    TickScene s({1, 3, 5, 7});
    Runtime& rt = s.game.rt;
    rt.setTickLength(1.0 / 30.0);
    givePath(s, 1, 10.0f, 1);
    for (const int uid : {3, 5, 7}) givePath(s, uid, 10.0f, 7); // never entered
    rt.tick({});
    // Lamp 1's range handler swaps the neighbours (lamp 5 moves one place
    // on) and sets lamp 5 playing.
    rt.callables().light = [&](int, unsigned, unsigned, Callables::Values, unsigned&) {
        rt.savedState().restoreOrder = {3, 1, 7, 5};
        rt.sortObjects();
        spline(rt, 5, 5);
        return true;
    };
    spline(rt, 1, 5);
    const auto times = [&] {
        std::vector<float> t;
        for (const int uid : {1, 3, 5, 7}) t.push_back(s.game.object(uid).path->time);
        return t;
    };
    rt.tick({});
    ASSERT_EQ(rt.objects()[3].uid, 5);
    EXPECT_EQ(times(), (std::vector<float>{1, 0, 1, 0})) << "lamp 5 is stepped in the tick it was given its work";
    rt.tick({});
    EXPECT_EQ(times(), (std::vector<float>{2, 0, 2, 0}));
}

TEST(Tick, SensorsAreAskedForTheirPointAfterMessagesAndBeforeObjects) {
    test::NativeRig rig;
    Runtime& rt = rig.rt();
    std::vector<std::string> trace;
    rt.callables().pointOf = [&](int uid, int marker) {
        trace.push_back("point " + std::to_string(uid) + " " + std::to_string(marker));
        return ObjectPoint{glm::vec3(10.0f, 0.0f, 0.0f), true};
    };
    vm::Value target = obj(3);
    target.number = int32_t(0xFFFF0002u);
    ASSERT_TRUE(rig.call("playersensor", 2, ref(1, test::kSensor), {target}).ok);
    rt.tick({});
    EXPECT_TRUE(trace.empty()) << "a sensor in state 0 is not evaluated";
    ASSERT_TRUE(rig.call("playersensor", 0, ref(1, test::kSensor), {num(1)}).ok);
    rt.tick({});
    EXPECT_EQ(trace, std::vector<std::string>{"point 3 2"});
    EXPECT_TRUE(rt.sensors().at(fieldKey(1, test::kSensor)).inside) << "exactly at the radius counts as inside";
    rt.callables().pointOf = {};
    rt.tick({});
    EXPECT_EQ(trace.size(), 1u) << "no sensors without the point callable";
}

TEST(Tick, ASensorMadeByHostCodeDuringTheWalkWaitsAndLeavesTheOthersTheirOwnResults) {
    // Sensors of lamps 1 and 5 (targets 2 and 4); asked for target 4's
    // point, the host arms a sensor of object 3, whose key lies between the
    // two: it is not walked this tick, and lamp 5's result stays lamp 5's.
    test::NativeRig rig;
    Runtime& rt = rig.rt();
    std::vector<int> asked;
    rt.callables().pointOf = [&](int uid, int) {
        asked.push_back(uid);
        if (uid == 4 && !rt.sensors().contains(fieldKey(3, test::kSensor))) {
            EXPECT_TRUE(rig.call("playersensor", 2, ref(3, test::kSensor), {obj(2)}).ok);
            EXPECT_TRUE(rig.call("playersensor", 0, ref(3, test::kSensor), {num(1)}).ok);
        }
        return ObjectPoint{uid == 4 ? glm::vec3(0.0f) : glm::vec3(100.0f, 0.0f, 0.0f), true};
    };
    for (const int uid : {1, 5}) {
        ASSERT_TRUE(rig.call("playersensor", 2, ref(uid, test::kSensor), {obj(uid == 1 ? 2 : 4)}).ok);
        ASSERT_TRUE(rig.call("playersensor", 0, ref(uid, test::kSensor), {num(1)}).ok);
    }
    rt.tick({});
    EXPECT_EQ(asked, (std::vector<int>{2, 4}));
    EXPECT_FALSE(rt.sensors().at(fieldKey(1, test::kSensor)).inside);
    EXPECT_TRUE(rt.sensors().at(fieldKey(5, test::kSensor)).inside);
    EXPECT_FALSE(rt.sensors().at(fieldKey(3, test::kSensor)).inside) << "made during the walk: not yet evaluated";
    asked.clear();
    rt.tick({});
    EXPECT_EQ(asked, (std::vector<int>{2, 2, 4})) << "walked in key order from the next tick on";
}

TEST(Tick, SensorRadiusAgainstSquaredDistanceInDouble) {
    for (const float d : {9.999f, 10.0f, 10.001f, 7.0710678f, 0.0f}) {
        test::NativeRig rig;
        Runtime& rt = rig.rt();
        const glm::vec3 point(d * 0.6f, d * 0.8f, 0.0f);
        const glm::vec3 player(0.0f);
        rt.callables().pointOf = [&](int, int) { return ObjectPoint{point + glm::vec3(1.0f, 2.0f, 3.0f), true}; };
        rig.call("playersensor", 2, ref(1, test::kSensor), {obj(3)});
        rig.call("playersensor", 0, ref(1, test::kSensor), {num(1)});
        rt.tick({player + glm::vec3(1.0f, 2.0f, 3.0f), false, 0});
        const double dx = double(point.x), dy = double(point.y);
        const bool reference = dx * dx + dy * dy <= 100.0;
        EXPECT_EQ(rt.sensors().at(fieldKey(1, test::kSensor)).inside, reference) << d;
    }
}

TEST(Tick, UseActionChoosesTheNearestSwitchOnce) {
    struct Row {
        const char* what;
        glm::vec3 a, b; ///< positions of switches 1 and 2
        int32_t used;
    };
    const float r = 135.0f; // the default reach of a switch's use points
    const std::vector<Row> rows = {
        {"equal distance: the earlier one", {r + 50, 0, 0}, {-(r + 50), 0, 0}, 1},
        {"the nearer one", {r + 60, 0, 0}, {0, r + 50, 0}, 2},
        {"199 away", {r + 199, 0, 0}, {5000, 0, 0}, 1},
        {"200 away", {r + 200, 0, 0}, {5000, 0, 0}, 0},
        {"249 above", {0, 0, 249}, {5000, 0, 0}, 1},
        {"250 above", {0, 0, 250}, {5000, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        Game game({{1, "switch_a"}, {2, "switch_b"}});
        sa::ScriptUnit unit;
        unit.intros = {intro(1, 1, 0, row.a), intro(2, 2, 0, row.b)};
        game.sync({unitRef("u1", unit)});
        ASSERT_EQ(game.object(1).kind, ObjectKind::Switch);
        game.rt.tick({glm::vec3(0.0f), true, 0});
        EXPECT_EQ(game.rt.usedUid(), row.used) << row.what;
    }
    // Holding the action uses once; a switch without a use clip is done at once.
    Game game({{1, "switch_a"}});
    sa::ScriptUnit unit;
    unit.intros = {intro(1, 1, 0, glm::vec3(10, 0, 0))};
    game.sync({unitRef("u1", unit)});
    game.object(1).resetDelay = 0.0f;
    std::vector<int32_t> used;
    for (const bool held : {true, true, true, false, true}) {
        game.rt.tick({glm::vec3(0.0f), held, 0});
        used.push_back(game.rt.usedUid());
    }
    EXPECT_EQ(used, (std::vector<int32_t>{1, 0, 0, 0, 1}));
    // A targetable switch is used only when it is the target.
    game.object(1).targetable = true;
    game.rt.tick({glm::vec3(0.0f), false, 0});
    game.rt.tick({glm::vec3(0.0f), true, 7});
    EXPECT_EQ(game.rt.usedUid(), 0);
    game.rt.tick({glm::vec3(0.0f), false, 0});
    game.rt.tick({glm::vec3(5000.0f), true, 1});
    EXPECT_EQ(game.rt.usedUid(), 1) << "chosen by target whatever the distance";
}

TEST(Tick, PathFollowerEnds) {
    struct Row {
        const char* what;
        uint8_t mode;
        float time;
        int direction;
        bool ranged;
        int16_t lo, hi;
        float time1;
        int direction1;
        bool playing1;
    };
    const std::vector<Row> rows = {
        {"loop wraps", 2, 99, 1, false, 0, 0, 1, 1, true},
        {"loop wraps backwards", 2, 1, -1, false, 0, 0, 99, -1, true},
        {"ping-pong turns", 4, 99, 1, false, 0, 0, 100, -1, true},
        {"once stops", 1, 99, 1, false, 0, 0, 100, 1, false},
        {"once stops at the start", 0, 1, -1, false, 0, 0, 0, -1, false},
        {"range start past its end holds at the start", 2, 50, 1, true, 30, 20, 30, 1, false},
        {"ranged loop", 2, 29, 1, true, 10, 30, 11, 1, true},
        {"range end past the length", 1, 99, 1, true, 0, 500, 100, 1, false},
        {"repeat without repeats stops", 3, 99, 1, false, 0, 0, 100, 1, false},
    };
    for (const Row& row : rows) {
        test::NativeRig rig;
        rig.rt().setTickLength(1.0 / 15.0); // 2 frames a tick
        Object& o = rig.object(1);
        o.path.emplace();
        auto data = std::make_shared<formats::MultiSpline>();
        data->mainTrack = formats::SplineTrack{0, 100.0f, {}};
        o.path->data = data;
        o.path->mode = row.mode;
        o.path->time = row.time;
        o.path->direction = row.direction;
        o.path->ranged = row.ranged;
        o.path->rangeStart = row.lo;
        o.path->rangeEnd = row.hi;
        o.path->playing = true;
        rig.rt().tick({});
        const PathState& p = *rig.object(1).path;
        EXPECT_FLOAT_EQ(p.time, row.time1) << row.what;
        EXPECT_EQ(p.direction, row.direction1) << row.what;
        EXPECT_EQ(p.playing, row.playing1) << row.what;
    }
}

TEST(Tick, RepeatsCountDownAndStopFramesStop) {
    test::NativeRig rig;
    rig.rt().setTickLength(1.0 / 15.0);
    Object& o = rig.object(1);
    o.path.emplace();
    auto data = std::make_shared<formats::MultiSpline>();
    data->mainTrack = formats::SplineTrack{0, 10.0f, {}};
    o.path->data = data;
    o.path->mode = 3;
    o.path->repeats = 1;
    o.path->playing = true;
    std::vector<float> times;
    for (int i = 0; i < 12; ++i) {
        rig.rt().tick({});
        times.push_back(rig.object(1).path->time);
    }
    EXPECT_EQ(times, (std::vector<float>{2, 4, 6, 8, 10, 2, 4, 6, 8, 10, 10, 10}));
    EXPECT_FALSE(rig.object(1).path->playing);
    EXPECT_EQ(rig.object(1).path->repeats, 0);

    PathState& p = *rig.object(1).path;
    p.time = 1;
    p.mode = 2;
    p.playing = p.stopAt = true;
    p.stopFrame = 4;
    rig.rt().tick({});
    rig.rt().tick({});
    EXPECT_EQ(rig.object(1).path->time, 4.0f);
    EXPECT_FALSE(rig.object(1).path->playing);
}

} // namespace
} // namespace qz::script

namespace qz::script {
namespace {

/// Everything a tick leaves behind that scripts or the World can see.
std::string digest(const Runtime& rt) {
    std::string d;
    for (const Runtime::EventRecord& e : rt.eventLog())
        d += "e" + std::to_string(e.kind) + "," + std::to_string(e.a) + "," + std::to_string(e.b) + ";";
    for (const Message& m : rt.messages()) d += "m" + std::to_string(m.channel) + "," + std::to_string(m.sender) + ";";
    for (const Object& o : rt.objects()) {
        d += "o" + std::to_string(o.uid) + "," + std::to_string(o.state) + "," + std::to_string(o.hidden);
        if (o.path) d += "," + std::to_string(o.path->time);
        if (o.instance)
            for (const auto& [slot, v] : o.instance->fields) d += "," + std::to_string(slot) + "=" + std::to_string(v);
        d += ";";
    }
    for (const auto& [key, t] : rt.timers()) d += "t" + std::to_string(key) + "," + std::to_string(t.elapsed) + ";";
    return d;
}

TEST(Tick, TwoRunsGiveTheSameStateTickForTick) {
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        TickScene s;
        Runtime& rt = s.game.rt;
        rt.setTickLength(1.0 / 60.0);
        Object& o = s.game.object(3);
        o.path.emplace();
        auto data = std::make_shared<formats::MultiSpline>();
        data->mainTrack = formats::SplineTrack{0, 20.0f, {}};
        o.path->data = data;
        o.path->mode = 4;
        o.path->playing = true;
        o.path->ranges.push_back({3, 6, 1});
        vm::NativeContext c;
        const vm::Value args[2] = {num(1), num(0)};
        c.className = "messagechannel";
        c.method = 2;
        c.self = ref(3, kChannelSlot);
        c.args = args;
        c.argCount = 2;
        ASSERT_TRUE(rt.callNative(3, c));
        const vm::Value duration = test::real(0.1f);
        c = {};
        c.className = "clock";
        c.method = 9;
        c.self = ref(1, kNamedSlot);
        c.args = &duration;
        c.argCount = 1;
        ASSERT_TRUE(rt.callNative(1, c));
        c.method = 0;
        c.argCount = 0;
        ASSERT_TRUE(rt.callNative(1, c));
        std::vector<std::string> ticks;
        for (int t = 0; t < 40; ++t) {
            rt.tick({glm::vec3(float(t), 0.0f, 0.0f), t % 3 == 0, 0});
            ticks.push_back(digest(rt));
        }
        runs.push_back(ticks);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0].front(), runs[0].back());
}

} // namespace
} // namespace qz::script

namespace qz::script {
namespace {

TEST(Tick, AStickyIntSetInItsOwnChangeHandlerIsNotNotifiedAgain) {
    // Handler 72 sets the lamp's stickyint field at 8; its change handler 7
    // traces and sets the same field again.
    test::Game game({{1, "lamp"}});
    sa::ClassDef light = scriptClass(200, "light", {sa::nativeFunction(0), sa::nativeFunction(1), sa::nativeFunction(2)});
    sa::ClassDef sticky = scriptClass(201, "stickyint", {sa::nativeFunction(0, {1})});
    const auto set = [](int32_t v) {
        return std::vector<sa::Word>{sa::op(3, v), sa::op(0x0F, 8), sa::op(0x69), sa::pointer(sa::function(0, 1))};
    };
    sa::ClassDef lamp = scriptClass(
        101, "lamp",
        {sa::handler(72, then(set(4), {sa::op(0x7B)})),
         sa::handler(7, then(then(traceLight(), set(5)), {sa::op(0x7B)}), {1, 1})},
        {sa::member(1, 8), sa::member(10, kNamedSlot, sa::named(7, std::nullopt, {9}))});
    sa::ScriptUnit unit;
    unit.classes = {light, sticky, lamp};
    unit.intros = {intro(1, 1, 101)};
    game.sync({unitRef("u1", unit)});
    int traced = 0;
    game.rt.callables().light = [&](int, unsigned, unsigned, Callables::Values, unsigned&) {
        ++traced;
        return true;
    };
    game.rt.startHandler(1, 72, {});
    EXPECT_EQ(traced, 1) << "one notification for the outer set, none for the set inside the handler";
    EXPECT_EQ(game.object(1).instance->fields.at(8), 5u);
    game.rt.startHandler(1, 72, {});
    EXPECT_EQ(traced, 2) << "every set from outside notifies, also with the same value";
}

} // namespace
} // namespace qz::script
