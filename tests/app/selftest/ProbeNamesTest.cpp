#include "app/selftest/ProbeNames.h"
#include "app/selftest/StepMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qz;
using Names = std::vector<std::string>;

// The fixed names, group by group, as the game's probe list gives them.
const std::vector<std::pair<const char*, Names>> kGroups = {
    {"player",
     {"player.state", "player.clip", "player.clip_time", "player.pos.x", "player.pos.y", "player.pos.z",
      "player.unit_pos.x", "player.unit_pos.y", "player.unit_pos.z", "player.yaw", "player.pitch", "player.vel.x",
      "player.vel.y", "player.vel.z", "player.speed", "player.vspeed", "player.grounded", "player.airborne",
      "player.swimming", "player.hanging", "player.dead", "player.health", "player.health_max", "player.air",
      "player.adrenaline", "player.sprint_used", "player.sprint_left", "player.saving_grab", "player.ledge",
      "player.fall_height"}},
    {"weapon",
     {"weapon.current", "weapon.secondary", "weapon.drawn", "weapon.clip", "weapon.reserve", "weapon.grenades",
      "weapon.shots_fired", "weapon.health_packs_used"}},
    {"ik",
     {"ik.feet", "ik.hands", "ik.look", "ik.pelvis", "ik.foot_planted.l", "ik.foot_planted.r", "ik.foot_error.l",
      "ik.foot_error.r", "ik.hand_before.l", "ik.hand_before.r", "ik.hand_error.l", "ik.hand_error.r",
      "ik.look_yaw", "ik.look_pitch", "ik.second_arm"}},
    {"combat",
     {"combat.has_target", "combat.locked", "combat.target", "combat.target_health", "combat.adrenaline_mode",
      "combat.headshot_window", "combat.time_scale", "combat.world_scale", "combat.manual_aim", "combat.headshot",
      "combat.headshot_ready", "combat.second_target"}},
    {"grapple",
     {"grapple.attached", "grapple.state", "grapple.target", "grapple.offered", "grapple.rope", "grapple.rope_max",
      "grapple.kind", "grapple.bends", "grapple.on_wall", "grapple.rappel", "grapple.wall_run", "grapple.swinging",
      "grapple.pulling"}},
    {"water", {"water.in", "water.under", "water.air", "water.wetness"}},
    {"bike",
     {"bike.count", "bike.mounted", "bike.uid", "bike.phase", "bike.speed", "bike.airborne", "bike.wheels",
      "bike.steer", "bike.stunt", "bike.throttle", "bike.rpm", "bike.yaw", "bike.pitch", "bike.roll",
      "bike.brake_time", "bike.mounts", "bike.pos.x", "bike.pos.y", "bike.pos.z"}},
    {"camera",
     {"camera.yaw", "camera.pitch", "camera.distance", "camera.mode", "camera.spline", "camera.field",
      "camera.pos.x", "camera.pos.y", "camera.pos.z"}},
    {"world",
     {"world.unit", "world.units", "world.chapter", "world.checkpoint", "world.checkpoint_unit", "world.ticks",
      "world.treasures", "world.relics", "world.health_packs", "world.streaming", "world.autosaves",
      "world.flashlight", "world.screen_fade"}},
    {"portable", {"portable.held", "portable.stowed"}},
    {"enemies", {"enemies.count", "enemies.alive", "enemies.nearest", "enemies.nearest_uid"}},
};

const Names kMeasurements = {
    "start.x", "start.y", "start.z", "end.x", "end.y", "end.z", "moved", "distance", "horizontal", "height_gain",
    "peak_height", "drop", "peak_speed", "peak_rise_speed", "peak_fall_speed", "air_time", "air_ticks", "ticks",
    "seconds", "teleports", "health_start", "health_end", "health_min", "health_lost", "states", "clips", "calls",
    "events", "pickups", "hazards"};

TEST(ProbeNames, TheFixedNamesAreExactlyTheElevenGroups) {
    const size_t counts[] = {30, 8, 15, 12, 13, 4, 19, 9, 13, 2, 4};
    std::set<std::string, std::less<>> all;
    for (size_t g = 0; g < kGroups.size(); ++g) {
        EXPECT_EQ(kGroups[g].second.size(), counts[g]) << kGroups[g].first;
        for (const std::string& name : kGroups[g].second) {
            EXPECT_TRUE(app::isProbeName(name)) << name;
            all.insert(name);
        }
    }
    EXPECT_EQ(all.size(), 129u);
    EXPECT_EQ(app::fixedProbeNames(), all);
}

TEST(ProbeNames, TheThirtyMeasurementsInReportOrder) {
    const auto& names = app::measurementNames();
    ASSERT_EQ(names.size(), 30u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], kMeasurements[i]);
        EXPECT_TRUE(app::isProbeName("step." + kMeasurements[i])) << kMeasurements[i];
        EXPECT_FALSE(app::measure(app::StepMeasures{}, kMeasurements[i]).isNone()) << kMeasurements[i];
    }
}

TEST(ProbeNames, FormsWithArguments) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"player.pos.z", true}, {"ik.foot_planted.l", true}, {"player.pos.w", false}, {"player.0.pos.x", false},
        {"object.12.pos.x", true}, {"object.-3.hidden", true}, {"object.007.exists", true},
        {"object.12.pos.w", false}, {"object.x.hidden", false}, {"object.12", false}, {"object.12.hidden.x", false},
        {"object.1.body.z", true}, {"object.1.uber.0", true}, {"object.1.uberjoint.-2", true},
        {"object.1.uber.x", false}, {"object.1.uberslide.3.y", true}, {"object.1.uberslide.y.3", false},
        {"object.1.uberslide.3", false}, {"object.1.name.x.y", false}, {"object.1.graph", true},
        {"object.1.joint", true}, {"object.1.in", true}, {"object.1.dead", true}, {"object.1.unit", true},
        {"object.1.stowed", true}, {"object.1.health", false},
        {"enemy.5.pos.z", true}, {"enemy.5.distance", true}, {"enemy.5.type", true}, {"enemy.5.pos", false},
        {"enemy.5.hidden", false}, {"enemy.5.pos.z.x", false}, {"enemy..health", false},
        {"target.0.pos.x", false}, {"target.0.hits", true}, {"target.0.alive", true}, {"target.0.exists", false},
        {"portable.3.in", true}, {"portable.3.held", false}, {"portable.held", true},
        {"weapon.shotgun.clip", true}, {"weapon.tranquilizer.reserve", true}, {"weapon.laser.clip", false},
        {"weapon.uzi.drawn", false}, {"weapon.clip", true}, {"weapon.Uzi.clip", false}, {"weapon.1.clip", false},
        {"pose.bone.17.y", true}, {"pose.bone.y.17", false}, {"pose.bone.17", false}, {"pose.bones.1.x", false},
        {"pose.bone.-1.x", true},
        {"step.drop", true}, {"step.end.z", true}, {"step.end", false}, {"step.foo", false}, {"step", false},
        {"step.", false}, {"step..drop", false}, {"stepx.drop", false},
        {"object.2147483648.exists", false}, {"object.2147483647.exists", true},
        {"object.-2147483648.exists", true}, {"object.-2147483649.exists", false},
        {"", false}, {".", false}, {"player.state.", false}, {"thing.1.in", false},
    };
    for (const auto& c : cases) EXPECT_EQ(app::isProbeName(c.name), c.valid) << c.name;
}

TEST(ProbeNames, ParseIndexTakesWholeSigned32BitNumbers) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0}, {"007", 7}, {"-0", 0}, {"-12", -12}, {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()}, {"00000000002147483647", 2147483647},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {"+1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
        {"1x", std::nullopt}, {"--1", std::nullopt}, {"1-", std::nullopt}, {"0x1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(app::parseIndex(c.text), c.value) << '"' << c.text << '"';
    for (const char* axis : {"x", "y", "z"}) EXPECT_TRUE(app::isAxis(axis));
    for (const char* other : {"", "X", "w", "xy", " x"}) EXPECT_FALSE(app::isAxis(other)) << other;
}

TEST(StepMeasures, MeasuresOfARecordedStep) {
    app::StepMeasures m;
    m.start = {1.0f, 2.0f, 100.0f};
    m.end = {4.0f, 6.0f, 112.0f};
    m.moved = 20.25;
    m.peakZ = 160.0f;
    m.lowZ = 40.0f;
    m.peakSpeed = 300.0f;
    m.peakRiseSpeed = 50.0f;
    m.peakFallSpeed = 70.0f;
    m.ticks = 90;
    m.airTicks = 30;
    m.teleports = 1;
    m.healthStart = 700.0f;
    m.healthEnd = 650.0f;
    m.healthMin = 600.0f;
    m.states = {"idle", "run"};
    m.clips = {"ng_idle"};
    m.calls = {"12:3"};
    m.events = {"hit:1>2"};
    m.pickups = {"ammo:7"};
    m.hazards = {"fire:10", "fire:10"};
    const double sixtieth = 1.0 / 60.0;
    const struct {
        const char* name;
        app::ProbeValue value;
    } cases[] = {
        {"start.x", 1.0}, {"start.y", 2.0}, {"start.z", 100.0}, {"end.x", 4.0}, {"end.y", 6.0}, {"end.z", 112.0},
        {"moved", 20.25}, {"distance", 13.0}, {"horizontal", 5.0}, {"height_gain", 12.0}, {"peak_height", 60.0},
        {"drop", 60.0}, {"peak_speed", 300.0}, {"peak_rise_speed", 50.0}, {"peak_fall_speed", 70.0},
        {"air_time", 30 * sixtieth}, {"air_ticks", 30.0}, {"ticks", 90.0}, {"seconds", 90 * sixtieth},
        {"teleports", 1.0}, {"health_start", 700.0}, {"health_end", 650.0}, {"health_min", 600.0},
        {"health_lost", 100.0}, {"states", Names{"idle", "run"}}, {"clips", Names{"ng_idle"}},
        {"calls", Names{"12:3"}}, {"events", Names{"hit:1>2"}}, {"pickups", Names{"ammo:7"}},
        {"hazards", Names{"fire:10", "fire:10"}},
        {"start.w", {}}, {"end.xy", {}}, {"start.", {}}, {"end", {}}, {"speed", {}}, {"step.ticks", {}}, {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(app::measure(m, c.name), c.value) << c.name;
}

TEST(StepMeasures, DifferencesAreTakenInSinglePrecision) {
    app::StepMeasures m;
    m.start = {0.0f, 0.0f, 16777216.0f};
    m.end = {0.0f, 0.0f, 16777217.5f}; // stored as 16777218
    m.lowZ = 0.1f;
    EXPECT_EQ(app::measure(m, "height_gain"), app::ProbeValue(2.0));
    EXPECT_EQ(app::measure(m, "drop"), app::ProbeValue(double(16777216.0f - 0.1f)));
}

TEST(ProbeValue, ReportValuesRoundToThousandthsHalfAwayFromZero) {
    using nlohmann::json;
    const struct {
        app::ProbeValue value;
        json report;
    } cases[] = {
        {0.0004, 0.0}, {0.0005, 0.001}, {-0.0005, -0.001}, {2.34567, 2.346}, {-2.34567, -2.346}, {1234.0, 1234.0},
        {true, true}, {"idle", "idle"}, {Names{"a", "b"}, json::array({"a", "b"})}, {Names{}, json::array()},
        {{}, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(app::reportValue(c.value), c.report) << c.report.dump();
    EXPECT_TRUE(app::reportValue(2.0).is_number_float());
    EXPECT_TRUE(std::isnan(app::reportValue(std::numeric_limits<double>::quiet_NaN()).get<double>()));
}

TEST(ProbeValue, EqualsAtTheToleranceBounds) {
    using nlohmann::json;
    const struct {
        app::ProbeValue value;
        json other;
        bool equal;
    } cases[] = {
        {0.0, 0.000001, true}, {0.0, -0.000001, true}, {0.0, 0.0000011, false}, {10.0, 10.000009, true},
        {10.0, 10.0000101, false}, {-1e6, -1000000.9, true}, {-1e6, -1000001.1, false},
        {1.0, json(1), true}, {1.0, json(uint64_t(1)), true}, {1.0, json(1.0), true},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, false},
        {true, true, true}, {false, false, true}, {true, 1, false}, {"a", "a", true}, {"a", "A", false},
        {"1", 1, false}, {Names{"a"}, json::array({"a"}), false}, {{}, nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.equals(c.other), c.equal) << c.other.dump() << " kind " << c.value.kind();
}

} // namespace
