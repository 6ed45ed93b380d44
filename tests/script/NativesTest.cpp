// Natives the runtime answers from its own state: field values and
// references, clocks, sensors, objects, splines and the game-wide values.
#include "NativeRig.h"

#include <gtest/gtest.h>

namespace qz::script {
namespace {

using test::kFive;
using test::kMusic;
using test::kNamed;
using test::kPlain;
using test::NativeRig;
using test::num;
using test::obj;
using test::real;
using test::ref;
using test::Reply;

struct Case {
    const char* cls;
    unsigned method;
    vm::Value self;
    std::vector<vm::Value> args;
    bool ok;
    int32_t result = 0;
    vm::ValueKind kind = vm::ValueKind::Number;
};

void expectCases(NativeRig& rig, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Reply r = rig.call(c.cls, c.method, c.self, c.args);
        const std::string where = std::string(c.cls) + " " + std::to_string(c.method);
        EXPECT_EQ(r.ok, c.ok) << where;
        if (!r.ok || !c.ok) continue;
        EXPECT_EQ(r.result.kind, c.kind) << where;
        EXPECT_EQ(c.kind == vm::ValueKind::Object ? r.result.object : r.result.number, c.result) << where;
    }
}

TEST(Natives, ValueConventions) {
    NativeRig rig;
    const Runtime& rt = rig.rt();
    struct Row {
        vm::Value v;
        unsigned k;
        int32_t value;
        bool found;
    };
    const std::vector<Row> rows = {
        {ref(1, kFive), 0, 5, true},    // the instance's field
        {ref(1, kNamed), 0, 7, true},   // no field: the definition's value
        {ref(1, kNamed), 1, 9, true},   // sub-element 1: the definition's extra
        {ref(1, kPlain), 0, 0, true},   // an in-place 0
        {ref(1, 100), 0, 0, false},     // no field, no definition
        {ref(1, kPlain), 1, 5, true},   // slot 8 + 4 is the field at 12
        {ref(99, kFive), 0, 0, false},  // no instance
        {obj(3), 0, 3, true},
        {num(-4), 0, -4, true},
        {num(-4), 1, 0, false},
    };
    for (const Row& row : rows) {
        bool found = true;
        EXPECT_EQ(rt.memberValue(row.v, row.k, found), row.value) << row.v.object << "." << row.v.slot << " k " << row.k;
        EXPECT_EQ(found, row.found) << row.v.object << "." << row.v.slot << " k " << row.k;
    }
    Runtime& rw = rig.rt();
    EXPECT_EQ(rw.unitQualifiedId(ref(1, kFive)), 5u) << "unit u1 is entry 0";
    EXPECT_EQ(rw.unitQualifiedId(ref(1, kNamed)), 7u);
    EXPECT_EQ(rw.unitQualifiedId(ref(1, 100)), 0xFFFFFFFFu) << "no value";
    EXPECT_EQ(rw.unitQualifiedId(ref(99, kFive)), 0xFFFFFFFFu) << "no instance";
    EXPECT_EQ(rw.unitQualifiedId(num(0x30004)), 0x30004u);
    rig.object(3).unit = "u2";
    EXPECT_EQ(rw.unitQualifiedId(ref(3, kFive)), 1u << 16 | 5u) << "a new unit name is appended";
    EXPECT_EQ(rw.unitNames(), (std::vector<std::string>{"u1", "u2"}));
}

TEST(Natives, DispatchOrderAndArgumentCounts) {
    NativeRig rig;
    const vm::Value plain = ref(1, kPlain);
    expectCases(rig, {
        {"nosuchclass", 0, plain, {}, false},
        // Object-bound classes need the self's instance ...
        {"clock", 4, num(0), {}, false},
        {"clock", 4, ref(99, kPlain), {}, false},
        {"modifiable", 8, obj(99), {}, false},
        // ... except animated, which answers 0 without one.
        {"animated", 1, num(0), {num(1)}, true, 0},
        {"animated", 1, plain, {num(1)}, true, 0},
        // Class-level natives answer whatever the self.
        {"corebase", 99, num(0), {}, true, 0},
        {"soundgroup", 3, num(0), {num(1), num(2)}, true, 0},
        {"reverb", 9, num(0), {}, true, 0},
        {"microphone", 4, num(0), {}, true, 0},
        {"microphone", 8, num(0), {}, false},
        // The other methods of sound and music need an instance.
        {"sound", 7, plain, {}, true, 0},
        {"sound", 7, num(0), {}, false},
        {"music", 4, plain, {}, true, 0},
        {"music", 4, num(0), {}, false},
        // Counts are checked before any argument is read.
        {"stickybool", 0, plain, {}, false},
        {"stickybool", 0, plain, {num(1), num(1)}, false},
        {"gamebase", 4, num(0), {}, false},
        {"gamebase", 5, num(0), {num(1)}, false},
        {"clock", 9, plain, {}, false},
        {"clock", 11, plain, {}, false},
        {"playersensor", 2, plain, {}, true, 0},
        {"playersensor", 4, plain, {}, false},
        {"instance", 59, plain, {}, false},
        {"uipopupmgr", 0, num(0), {num(1), num(2)}, true, 0},
        {"vessrabase", 56, num(0), {}, false},
        {"spline", 2, plain, {}, true, 0}, // no path: 0
        {"spline", 3, plain, {}, true, -1},
    });
    EXPECT_TRUE(rig.rt().gameState().popups.empty()) << "uipopupmgr 0 with two arguments appends nothing";
}

TEST(Natives, FieldsAndReferences) {
    NativeRig rig;
    const int player = rig.playerUid();
    using K = vm::ValueKind;
    expectCases(rig, {
        {"uberobjectevent", 0, num(5), {num(5)}, true, 1},
        {"uberobjectevent", 0, num(5), {ref(1, kPlain)}, true, 1}, // sub-element 1 of slot 8: the field at 12
        {"uberobjectevent", 0, num(-1), {ref(1, kFive)}, true, 1}, // nothing at 16 in the instance or its default
        {"instanceref", 7, obj(3), {}, true, 3, K::Object},
        {"instanceref", 7, num(99), {}, true, 0},
        {"instanceref", 4, num(3), {}, true, 1},
        {"instanceref", 4, ref(1, kFive), {}, true, 1}, // the field holds uid 5
        {"instanceref", 0, num(3), {obj(3)}, true, 1},
        {"instanceref", 0, num(0), {num(0)}, true, 0},
        {"unitref", 0, num(0x10005), {num(5)}, true, 1},
        {"unitref", 0, num(0), {num(0)}, true, 0},
        {"unitref", 2, num(0), {}, true, 0},
        {"damagetype", 0, ref(1, kFive), {num(5)}, true, 1},
        {"messagechannel", 3, num(5), {ref(1, kFive)}, true, 1},
        {"messagechannel", 3, ref(1, kFive), {ref(3, kFive)}, true, 1},
        {"messagechannel", 3, ref(1, kFive), {ref(99, kFive)}, false},
        {"cinematicevent", 0, ref(1, kNamed), {num(7)}, true, 1},
        {"cameraspline", 0, ref(1, kFive), {ref(3, kFive)}, true, 1},
        {"cameraspline", 0, ref(1, kFive), {ref(1, kNamed)}, true, 0},
        {"playerref", 0, ref(1, kPlain), {}, true, player, K::Object},
        {"padshock", 0, ref(1, kPlain), {ref(1, kFive)}, true, 0},
        {"globalsref", 0, ref(1, kPlain), {}, false}, // no element type
        {"instance", 8, ref(1, kPlain), {num(0x12345)}, true, 1, K::Object},
        {"uberobjectbase", 2, ref(1, kPlain), {num(0), num(7)}, true, 1, K::Object},
        {"instance", 14, ref(1, kPlain), {}, true, 1, K::Object},
    });
    EXPECT_EQ(rig.call("instance", 8, ref(1, kPlain), {num(0x12345)}).result.number, int32_t(0xFFFF2345u))
        << "the marker handle travels as a negative number";

    // Sticky values: only the low byte of a bool counts.
    for (const auto& [set, stored] : std::vector<std::pair<int32_t, int32_t>>{{256, 0}, {257, 1}, {2, 1}, {0, 0}}) {
        ASSERT_TRUE(rig.call("stickybool", 0, ref(1, kPlain), {num(set)}).ok);
        EXPECT_EQ(rig.call("stickybool", 1, ref(1, kPlain)).result.number, stored) << set;
    }
    ASSERT_TRUE(rig.call("stickyint", 0, ref(1, kPlain), {num(-300)}).ok);
    EXPECT_EQ(rig.call("stickyint", 2, ref(1, kPlain)).result.number, -300);
    EXPECT_EQ(rig.call("stickyfloat", 3, ref(1, kPlain), {ref(1, kPlain)}).result.number, 1);

    // Properties of instanceref fields keep the low byte.
    ASSERT_TRUE(rig.call("instanceref", 9, ref(1, kPlain), {num(3), num(0x1FF)}).ok);
    EXPECT_EQ(rig.call("instanceref", 12, ref(1, kPlain), {num(3)}).result.number, 0xFF);
    EXPECT_EQ(rig.call("instanceref", 15, ref(1, kFive), {num(3)}).result.number, 0) << "another slot";

    // Deferred creation requests and waiting for an instance.
    const Reply wait = rig.call("instanceref", 6, num(99), {});
    EXPECT_TRUE(wait.ok && wait.block);
    EXPECT_FALSE(rig.call("instanceref", 6, num(3), {}).block);
    ASSERT_TRUE(rig.call("instanceref", 3, num(99), {}).ok);
    EXPECT_TRUE(rig.rt().birthRequests().empty()) << "99 is not deferred";
}

TEST(Natives, MessageChannelsPostThroughTheHook) {
    NativeRig rig;
    const std::string hello = "hello";
    std::vector<std::string> seen;
    bool accept = false;
    rig.rt().callables().message = [&](unsigned ch, unsigned v, std::string_view t) {
        seen.push_back(std::to_string(ch) + " " + std::to_string(v) + " " + std::string(t));
        return accept;
    };
    EXPECT_FALSE(rig.call("messagechannel", 2, ref(1, kFive), {num(4), test::text(hello)}).ok);
    EXPECT_TRUE(rig.rt().messages().empty()) << "a refused message is not posted";
    accept = true;
    EXPECT_TRUE(rig.call("messagechannel", 2, ref(1, kFive), {num(4), test::text(hello)}).ok);
    EXPECT_TRUE(rig.call("messagechannel", 2, ref(3, kFive), {num(6), num(0)}).ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"5 4 hello", "5 4 hello", "5 6 "}));
    ASSERT_EQ(rig.rt().messages().size(), 2u);
    const Message& m = rig.rt().messages()[0];
    EXPECT_EQ(std::tie(m.channel, m.value, m.text, m.sender), std::make_tuple(5, 4, hello, 1));
    EXPECT_EQ(rig.rt().messages()[1].text, "");
}

TEST(Natives, ClocksStartPauseAndStop) {
    NativeRig rig;
    rig.rt().setTickLength(0.25);
    const vm::Value clock = ref(1, kPlain);
    const auto elapsed = [&] { return std::bit_cast<float>(rig.call("clock", 5, clock).result.number); };
    ASSERT_TRUE(rig.call("clock", 9, clock, {real(10.0f)}).ok);
    EXPECT_EQ(std::bit_cast<float>(rig.call("clock", 6, clock).result.number), 10.0f);
    EXPECT_EQ(rig.call("clock", 4, clock).result.number, 0);
    rig.call("clock", 0, clock);
    rig.rt().tick({});
    EXPECT_EQ(elapsed(), 0.25f);
    rig.call("clock", 0, clock);
    EXPECT_EQ(elapsed(), 0.25f) << "starting a running clock keeps its time";
    rig.call("clock", 2, clock);
    rig.rt().tick({});
    EXPECT_EQ(elapsed(), 0.25f) << "paused";
    rig.call("clock", 3, clock);
    rig.rt().tick({});
    EXPECT_EQ(elapsed(), 0.5f);
    rig.call("clock", 1, clock);
    rig.call("clock", 2, clock);
    EXPECT_EQ(rig.rt().timers().at(fieldKey(1, kPlain)).kind, Timer::Stopped) << "pausing a stopped clock does nothing";
    rig.call("clock", 3, clock);
    EXPECT_EQ(rig.rt().timers().at(fieldKey(1, kPlain)).kind, Timer::Stopped);
    EXPECT_EQ(rig.call("clock", 10, clock, {ref(1, kPlain)}).result.number, 1);
    EXPECT_EQ(rig.call("clock", 10, clock, {ref(3, kPlain)}).result.number, 0);
    // A clock made on a named field takes its extra as the duration (as float bits).
    EXPECT_EQ(rig.call("clock", 6, ref(1, kNamed)).result.number, 9);
}

TEST(Natives, TimersFireOnceWhenTheirTimeIsReached) {
    NativeRig rig;
    rig.rt().setTickLength(1.0 / 60.0);
    rig.call("clock", 9, ref(1, kPlain), {real(1.0f)});
    rig.call("clock", 0, ref(1, kPlain));
    // The tick at which float accumulation of 1/60 first reaches 1.0.
    float acc = 0.0f;
    int expected = 0;
    while (acc < 1.0f) {
        acc += float(1.0 / 60.0);
        ++expected;
    }
    int firedAt = 0;
    for (int t = 1; t <= 70; ++t) {
        rig.rt().tick({});
        if (rig.rt().timers().at(fieldKey(1, kPlain)).fired && firedAt == 0) firedAt = t;
    }
    EXPECT_EQ(firedAt, expected);
    EXPECT_TRUE(expected == 60 || expected == 61);
}

TEST(Natives, PlayerSensorsKeepStateAndTarget) {
    NativeRig rig;
    const vm::Value sensor = ref(1, test::kSensor), plain = ref(1, kPlain);
    EXPECT_EQ(rig.call("playersensor", 1, sensor).result.number, 0) << "extra not above 0xffffff: default 0";
    EXPECT_EQ(rig.call("playersensor", 1, plain).result.number, 1) << "no extra: default 1";
    EXPECT_TRUE(rig.rt().sensors().empty());
    rig.call("playersensor", 0, plain, {num(0x101)});
    EXPECT_TRUE(rig.rt().sensors().empty()) << "the default state needs no sensor";
    rig.call("playersensor", 0, plain, {num(0x100)});
    EXPECT_EQ(rig.rt().sensors().at(fieldKey(1, kPlain)).state, 0);
    EXPECT_EQ(rig.instance(1).fields.at(kPlain), 0u);
    vm::Value target = obj(3);
    target.number = int32_t(0xFFFF0004u);
    rig.call("playersensor", 2, sensor, {target});
    const Sensor& s = rig.rt().sensors().at(fieldKey(1, test::kSensor));
    EXPECT_EQ(std::tie(s.target, s.marker, s.state), std::make_tuple(3, 4, uint8_t(0)));
    rig.call("playersensor", 2, sensor, {ref(1, kFive)});
    EXPECT_EQ(std::tie(s.target, s.marker), std::make_tuple(5, -1));
}

TEST(Natives, ObjectsHideResetAndPlace) {
    NativeRig rig;
    Runtime& rt = rig.rt();
    const vm::Value self = ref(1, kPlain);
    uint64_t changes = rt.changeCount();
    rig.call("instance", 12, self, {num(1)});
    rig.call("instance", 60, self, {num(1)});
    EXPECT_TRUE(rig.object(1).hidden);
    EXPECT_EQ(rt.changeCount(), changes + 1) << "raised only when it changes";

    rig.instance(1).fields[kFive] = 77;
    rig.object(1).state = 2;
    rig.object(1).engagement = 4;
    rig.object(1).motion[3] = glm::vec4(1, 2, 3, 1);
    ASSERT_TRUE(rig.call("instance", 25, self).ok);
    const Object& o = rig.object(1);
    EXPECT_EQ(rig.instance(1).fields.at(kFive), 5u);
    EXPECT_EQ(std::tie(o.state, o.engagement, o.hidden, o.startPending), std::make_tuple(0, -1, false, true));
    EXPECT_EQ(o.motion, glm::mat4(1.0f));

    ASSERT_TRUE(rig.call("instance", 10, ref(3, kPlain)).ok);
    EXPECT_TRUE(rig.object(3).hidden && rig.object(3).dead);

    EXPECT_EQ(rig.call("instance", 27, self).result.number, 1);
    EXPECT_TRUE(rig.call("instance", 59, self, {num(9)}).ok);
    EXPECT_EQ(rig.object(1).engagement, 9);

    vm::Value target = obj(3);
    target.number = int32_t(0xFFFF0002u);
    rig.call("instance", 26, self, {target});
    rig.call("instance", 26, ref(rig.playerUid(), 8), {obj(4)});
    ASSERT_EQ(rt.gameState().bikePlacements.size(), 1u);
    EXPECT_EQ(rt.gameState().bikePlacements[0].marker, 2u);
    EXPECT_EQ(rt.gameState().playerPlacement.target, 4u);
    EXPECT_EQ(rt.gameState().playerPlacement.marker, 0xFFFFFFFFu);

    rig.call("instance", 23, self, {target});
    EXPECT_EQ(rt.markers().at(1).uid, 3u);
    EXPECT_EQ(rt.markers().at(1).handle, 2u);

    // Hidden groups: only the player's instance changes them.
    const uint32_t groups = rt.hiddenGroups();
    rig.call("instance", 61, self, {num(3), num(0)});
    EXPECT_EQ(rt.hiddenGroups(), groups);
    rig.call("instance", 61, ref(rig.playerUid(), 8), {num(35), num(0)});
    EXPECT_EQ(rt.hiddenGroups(), groups | 8u) << "bit 35 & 31";
    rig.call("instance", 61, ref(rig.playerUid(), 8), {num(3), num(0x100)});
    EXPECT_EQ(rt.hiddenGroups(), groups | 8u) << "only the low byte clears";
    rig.call("instance", 61, ref(rig.playerUid(), 8), {num(3), num(1)});
    EXPECT_EQ(rt.hiddenGroups(), groups & ~8u);
}

TEST(Natives, DoorsWithoutIdleOpenOpenOnZero) {
    NativeRig rig;
    const vm::Value door = ref(2, kPlain);
    ASSERT_TRUE(rig.call("modifiable", 4, door, {num(1)}, 7).ok);
    EXPECT_EQ(rig.object(2).state, 0) << "1 means closed without idle_open";
    ASSERT_TRUE(rig.call("modifiable", 4, door, {num(0)}, 7).ok);
    EXPECT_EQ(rig.object(2).state, 2) << "opens at once without clips";
    EXPECT_EQ(rig.call("modifiable", 8, door).result.number, 0);
    rig.call("modifiable", 4, door, {num(5)}, 7);
    EXPECT_EQ(rig.object(2).state, 0);
    EXPECT_EQ(rig.rt().eventLog(), (std::vector<Runtime::EventRecord>{{6, 7, 2, 0}, {6, 7, 2, 0}}));
    // modifiable 3 copies a field through.
    ASSERT_TRUE(rig.call("modifiable", 3, door, {ref(1, kFive), num(0)}).ok);
    EXPECT_EQ(rig.instance(2).fields.at(kPlain), 5u);
    EXPECT_FALSE(rig.call("modifiable", 3, door, {ref(99, kFive), num(0)}).ok);
}

TEST(Natives, JointLimits) {
    NativeRig rig;
    const vm::Value self = ref(1, kPlain);
    rig.call("joint", 17, self);
    rig.call("limit", 3, self, {num(0), real(0.0f), real(1.0f), num(4)});
    rig.call("limit", 3, self, {num(0), real(2.0f), real(3.0f), num(5)});
    rig.call("limit", 3, self, {num(0), real(2.0f), real(3.0f), num(4)});
    const JointState& j = *rig.object(1).joint;
    EXPECT_EQ(j.active, 1);
    ASSERT_EQ(j.limits.size(), 3u);
    EXPECT_EQ(std::tie(j.limits[1].min, j.limits[1].max, j.limits[1].id), std::make_tuple(2.0f, 3.0f, 5));
    rig.call("multibody", 80, self, {num(0), num(1), num(4)});
    ASSERT_EQ(j.limits.size(), 1u);
    rig.call("multibody", 80, self, {num(1), num(1), num(-1)});
    EXPECT_EQ(j.limits.size(), 1u) << "argument 0 must be 0";
    rig.call("multibody", 80, self, {num(0), num(1), num(-1)});
    EXPECT_TRUE(j.limits.empty());
}

TEST(Natives, SplineFollowers) {
    NativeRig rig;
    Object& o = rig.object(1);
    auto data = std::make_shared<formats::MultiSpline>();
    data->mainTrack = formats::SplineTrack{0, 100.4f, {}};
    o.path.emplace();
    o.path->data = data;
    o.path->time = 10.6f;
    const vm::Value self = ref(1, kPlain);
    const auto get = [&](unsigned m) { return rig.call("spline", m, self).result.number; };
    EXPECT_EQ(get(0), 100) << "L rounded";
    EXPECT_EQ(get(1), 11) << "P rounded";
    EXPECT_FALSE(rig.call("spline", 0, self, {num(1)}).ok) << "getters take no arguments";
    rig.call("spline", 2, self, {num(-5)});
    EXPECT_EQ(o.path->time, 100.0f) << "a negative time goes to L";
    rig.call("spline", 4, self, {num(9), num(10), num(-1)});
    EXPECT_EQ(std::tie(o.path->mode, o.path->ranged, o.path->rangeStart, o.path->rangeEnd),
              std::make_tuple(uint8_t(4), true, int16_t(10), int16_t(100)));
    EXPECT_FALSE(rig.call("spline", 5, self, {num(1)}).ok);
    EXPECT_TRUE(o.path->playing) << "5 with arguments changes and then fails";
    rig.call("spline", 13, self, {num(0), num(-1)});
    EXPECT_EQ(std::tie(o.path->mode, o.path->rangeStart, o.path->rangeEnd), std::make_tuple(uint8_t(2), int16_t(10), int16_t(100)))
        << "start 0, end -1 leaves the range";
    rig.call("spline", 16, self, {num(0), num(50)});
    EXPECT_EQ(std::tie(o.path->mode, o.path->rangeStart, o.path->rangeEnd), std::make_tuple(uint8_t(4), int16_t(0), int16_t(50)));
    rig.call("spline", 14, self, {num(3), num(5), num(6)});
    EXPECT_EQ(std::tie(o.path->mode, o.path->repeats), std::make_tuple(uint8_t(3), int16_t(3)));
    EXPECT_FALSE(rig.call("spline", 14, self, {num(3), num(5)}).ok);
    EXPECT_EQ(get(11), 3);

    // Going to the frame the follower is on stops it there.
    rig.call("spline", 2, self, {num(40)});
    rig.call("spline", 5, self);
    rig.call("spline", 8, self, {num(40), num(1)});
    EXPECT_FALSE(o.path->playing);
    EXPECT_EQ(o.path->time, 40.0f);
    rig.call("spline", 8, self, {num(20), num(1)});
    EXPECT_EQ(std::tie(o.path->playing, o.path->stopAt, o.path->stopFrame, o.path->direction, o.path->mode),
              std::make_tuple(true, true, int16_t(20), 1, uint8_t(2)))
        << "moving away from the frame loops round to it";
    rig.call("spline", 8, self, {num(60), num(0)});
    EXPECT_EQ(o.path->direction, 1);

    rig.call("spline", 19, self, {num(1), num(5), num(7)});
    rig.call("spline", 19, self, {num(2), num(6), num(7)});
    rig.call("spline", 19, self, {num(3), num(4), num(8)});
    ASSERT_EQ(o.path->ranges.size(), 2u);
    EXPECT_EQ(o.path->ranges[0].start, 2);
    EXPECT_EQ(rig.call("spline", 20, self, {num(8)}).result.number, 1);
    rig.call("spline", 21, self, {num(8)});
    EXPECT_EQ(rig.call("spline", 20, self, {num(8)}).result.number, 0);
}

TEST(Natives, GameValuesAndFlags) {
    NativeRig rig;
    const GameState& g = rig.rt().gameState();
    struct Row {
        unsigned method;
        int32_t index;
        int32_t operand;
        bool ok;
        uint8_t stored;
    };
    // set, add, subtract with 8-bit wrap; indices 0 to 255 only.
    for (const Row& row : std::vector<Row>{{5, 0, 7, true, 7},
                                           {5, 255, 255, true, 255},
                                           {6, 255, 1, true, 0},
                                           {7, 0, 8, true, 255},
                                           {5, 10, 0x1FF, true, 0xFF},
                                           {5, 256, 1, false, 0},
                                           {6, -1, 1, false, 0}}) {
        const Reply r = rig.call("gamebase", row.method, num(0), {num(row.index), num(row.operand)});
        EXPECT_EQ(r.ok, row.ok) << row.method << " " << row.index;
        if (!row.ok) continue;
        EXPECT_EQ(g.gameValues[size_t(row.index)], row.stored) << row.method << " " << row.index;
        EXPECT_EQ(rig.call("gamebase", 4, num(0), {num(row.index)}).result.number, row.stored);
    }
    EXPECT_FALSE(rig.call("gamebase", 4, num(0), {num(256)}).ok);
    EXPECT_FALSE(rig.call("gamebase", 4, num(0), {num(-1)}).ok);

    const std::vector<std::string> names = {"g_", "g_door", "gx", "a_g_", "G_up"};
    for (const std::string& name : names) rig.call("vessrabase", 37, num(0), {num(0), test::text(name)});
    EXPECT_EQ(rig.call("vessrabase", 38, num(0), {test::text(names[1])}).result.number, 1);
    rig.call("vessrabase", 42, num(0), {});
    EXPECT_EQ(g.playerFlags, (std::set<std::string>{"G_up", "a_g_", "gx"}));

    EXPECT_TRUE(g.control) << "the player may move until a script says otherwise";
    rig.call("vessrabase", 56, num(0), {num(0x100)});
    EXPECT_FALSE(g.control);
    rig.call("vessrabase", 56, num(0), {num(1)});
    EXPECT_TRUE(g.control);

    rig.call("vessrabase", 52, num(0), {obj(3)});
    rig.call("vessrabase", 53, num(0), {});
    EXPECT_EQ(g.bikeRequests, (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(rig.call("vessrabase", 54, num(0), {num(3)}).result.number, 1);
    rig.call("vessrabase", 35, num(0), {real(0.5f)});
    EXPECT_EQ(g.playerFloat, 0.5f);
    rig.call("vessrabase", 19, num(0), {num(2)});
    EXPECT_EQ(rig.call("vessrabase", 20, num(0), {}).result.number, 1);
    rig.call("vessrabase", 59, num(0), {}, 4);
    rig.call("vessrabase", 27, num(0), {}, 4);
    rig.call("vessrabase", 67, num(0), {}, 4);
    rig.call("uisavemenu", 5, num(0), {num(0)}, 4);
    rig.call("checkpointbase", 2, ref(1, kPlain), {}, 4);
    EXPECT_EQ(rig.rt().eventLog(),
              (std::vector<Runtime::EventRecord>{{11, 4, 469, 0}, {11, 4, 269, 0}, {13, 4, 1, 0}, {12, 4, 4, 0}, {9, 1, 1, 0}}));

    rig.call("globaleffect", 6, num(0), {num(0)});
    EXPECT_EQ(std::tie(g.fade.target, g.fade.step), std::make_tuple(0.0f, 1.0f));
    rig.call("globaleffect", 8, num(0), {real(2.0f)});
    rig.call("globaleffect", 11, num(0), {real(3.0f)});
    EXPECT_EQ(std::tie(g.weather.first, g.weather.second), std::make_tuple(0.0f, 3.0f));
    // "unit" 13 switches an object's grapple point off, 12 on again; the
    // world's grapple choice reads the set.
    rig.call("unit", 13, num(0), {obj(3)});
    rig.call("unit", 13, num(0), {num(5)});
    rig.call("unit", 12, num(0), {obj(3)});
    EXPECT_EQ(rig.rt().grappleOff(), (std::set<int32_t>{5}));
    rig.call("uipopupmgr", 0, num(0), {real(1.5f), num(0), num(6)});
    ASSERT_EQ(g.popups.size(), 1u);
    EXPECT_EQ(std::tie(g.popups[0].value, g.popups[0].kind), std::make_tuple(1.5f, 6));
    rig.call("uiexperienceadjustmentmenu", 8, num(0), {num(2)});
    rig.call("uiexperienceadjustmentmenu", 8, num(0), {num(3)});
    EXPECT_EQ(rig.call("uiexperienceadjustmentmenu", 15, num(0), {}).result.number, 2);
    EXPECT_TRUE(g.experience.dirty);
    const std::string movie = "intro";
    rig.call("unlockablemovie", 3, num(0), {test::text(movie)});
    EXPECT_EQ(g.unlockedMovies, std::vector<std::string>{"intro"});
}

TEST(Natives, MusicSlotsIgnoreAsciiCase) {
    NativeRig rig;
    const GameState& g = rig.rt().gameState();
    const vm::Value theme = ref(1, kMusic); // named "Theme", slot 3
    rig.call("music", 2, theme, {num(1), num(2)});
    EXPECT_EQ(g.musicSlots[3].track, "Theme");
    EXPECT_TRUE(g.musicSlots[3].playing);
    const std::string lower = "theme";
    vm::Value local = test::text(lower, vm::ValueKind::Number);
    local.number = 3;
    rig.call("music", 1, local, {});
    EXPECT_EQ(g.musicSlots[3].track, "Theme") << "same name ignoring case: unchanged";
    EXPECT_TRUE(g.musicSlots[3].playing);
    const std::string other = "Other";
    vm::Value next = test::text(other, vm::ValueKind::Number);
    next.number = 3;
    rig.call("music", 1, next, {});
    EXPECT_EQ(g.musicSlots[3].track, "Other");
    EXPECT_FALSE(g.musicSlots[3].playing);
    rig.call("music", 2, num(0), {});
    EXPECT_EQ(g.musicRequests.size(), 3u) << "an empty name asks for nothing";
    rig.call("music", 3, num(0), {});
    EXPECT_EQ(g.musicRequests.size(), 4u) << "stopping needs no name";
    EXPECT_EQ(g.musicSlots[3].track, "") << "without a slot all 8 are stopped";
    EXPECT_EQ(g.musicRequests[0], (MusicRequest{1ull | 2ull << 32, "Theme", 3, 1, 2}));
    EXPECT_EQ(g.musicRequests[1], (MusicRequest{1ull << 32, "theme", 3, 0, 0})) << "a local has no instance";
    EXPECT_EQ(g.musicRequests[3], (MusicRequest{3ull << 32, "", -1, 0, 0}));
}

} // namespace
} // namespace qz::script
