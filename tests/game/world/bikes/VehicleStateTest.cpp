// The "vehicles" object of the world state: documents written by Python's
// json module read back, a save and load that restores every carried
// field, the defaults and clamps of missing or odd values, and errors that
// leave the World exactly as it was.

#include "game/world/bikes/BikeFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz::game {
namespace {

using json = nlohmann::json;
using test::BikeWorld;
using test::kTrackOffset;

TEST(SaveVehicles, AWorldWithoutBikes) {
    BikeWorld w;
    w.world.bikes().setMountsForTest(2);
    // json.dumps({"bikes": [], "mounts": 2, "riding": 0})
    EXPECT_EQ(w.world.bikes().save(w.view()), json::parse(R"({"bikes": [], "mounts": 2, "riding": 0})"));
}

TEST(LoadVehicles, SaveAndLoadRestoreEveryCarriedField) {
    BikeWorld from;
    Bike& b = from.park(5, {10.0f, 20.0f, 30.0f}, 0.75f);
    b.pitch = 0.1f, b.roll = -0.2f, b.speed = -140.5f, b.steer = 0.05f, b.wheelAngle = 1.25f, b.rearWheelAngle = -3.0f;
    b.velocity = {1, 2, 3}, b.airborne = true, b.airStartZ = 345.5f, b.airTime = 0.4f, b.landTime = -1.0f;
    b.brakeTime = 0.3f, b.launchCharge = 0.6f, b.launchTime = 0.2f, b.launchRpm = 7000.0f, b.reverseTime = 0.1f;
    b.stunt = BikeStunt::Donut, b.stuntTime = 1.5f, b.stuntDir = -1, b.kick = {-4, 5, -6};
    b.phase = BikePhase::Ride, b.phaseTime = 0.125;
    b.rpm = 9000.0f, b.physicsActive = true; // not carried
    Bike& away = from.park(6, {1, 2, 3});
    away.unit = "gone";
    away.airStartZ = 77.0f;
    from.world.bikes().setRidingForTest(5);
    from.world.bikes().setMountsForTest(3);
    const json saved = from.world.bikes().save(from.view());
    // The saved text, through the JSON library and back.
    const json reread = json::parse(saved.dump());
    EXPECT_EQ(reread.at("bikes").at(0).at("airStartZ"), 345.5f - kTrackOffset.z);
    EXPECT_EQ(reread.at("bikes").at(1).at("airStartZ"), 77.0f); // its unit is not loaded: offset 0
    EXPECT_EQ(reread.at("bikes").at(0).at("phase"), "ride");

    BikeWorld to;
    to.world.bikes().restore(reread, to.view());
    const Bike& r = to.world.bikes().table().at(5);
    EXPECT_EQ(r.position, b.position);
    EXPECT_EQ(r.unit, "track");
    EXPECT_EQ(r.yaw, b.yaw);
    EXPECT_EQ(r.pitch, b.pitch);
    EXPECT_EQ(r.roll, b.roll);
    EXPECT_EQ(r.speed, b.speed);
    EXPECT_EQ(r.steer, b.steer);
    EXPECT_EQ(r.wheelAngle, b.wheelAngle);
    EXPECT_EQ(r.rearWheelAngle, b.rearWheelAngle);
    EXPECT_EQ(r.velocity, b.velocity);
    EXPECT_EQ(r.airborne, b.airborne);
    EXPECT_EQ(r.airStartZ, b.airStartZ);
    EXPECT_EQ(r.airTime, b.airTime);
    EXPECT_EQ(r.landTime, b.landTime);
    EXPECT_EQ(r.brakeTime, b.brakeTime);
    EXPECT_EQ(r.launchCharge, b.launchCharge);
    EXPECT_EQ(r.launchTime, b.launchTime);
    EXPECT_EQ(r.launchRpm, b.launchRpm);
    EXPECT_EQ(r.reverseTime, b.reverseTime);
    EXPECT_EQ(r.stunt, b.stunt);
    EXPECT_EQ(r.stuntTime, b.stuntTime);
    EXPECT_EQ(r.stuntDir, b.stuntDir);
    EXPECT_EQ(r.kick, b.kick);
    EXPECT_EQ(r.phase, b.phase);
    EXPECT_EQ(r.phaseTime, b.phaseTime);
    // Rebuilt rather than carried: a fresh physics vehicle, no interpolation jump.
    EXPECT_FALSE(r.physicsActive);
    EXPECT_EQ(r.rpm, 0.0f);
    EXPECT_EQ(r.prevPosition, kTrackOffset + b.position);
    EXPECT_EQ(r.prevYaw, b.yaw);
    EXPECT_EQ(r.prevRearWheelAngle, b.rearWheelAngle);
    EXPECT_EQ(to.world.bikes().table().at(6).airStartZ, 77.0f);
    EXPECT_EQ(to.world.bikes().riding(), 5);
    EXPECT_EQ(to.world.bikes().mounts(), 3);
    EXPECT_TRUE(to.world.bikes().interactHeld()); // a held button is no fresh press after a restore
    EXPECT_EQ(to.world.bikes().save(to.view()), saved);
}

TEST(LoadVehicles, DefaultsClampsAndPhases) {
    BikeWorld w;
    Bike& kept = w.park(40, {7, 7, 7});
    kept.speed = 321.0f;
    w.world.bikes().setMountsForTest(9);
    w.world.bikes().setRidingForTest(40);
    // json.dumps of the three bikes below; no "riding" or "mounts".
    w.world.bikes().restore(json::parse(
        R"({"bikes": [{"uid": 1, "unit": "track", "pos": [0, 0, 0], "yaw": 0, "stunt": 7, "phase": "Ride"}, )"
        R"({"uid": 2, "unit": "track", "pos": [0, 0, 0], "yaw": 0, "stunt": -2, "phase": "unknown"}, )"
        R"({"uid": 3, "unit": "", "pos": [0, 0, 0], "yaw": 0, "phase": "dismount", "stuntDir": -1, "air": true}]})"), w.view());
    EXPECT_EQ(w.world.bikes().table().at(1).stunt, BikeStunt::Donut);
    EXPECT_EQ(w.world.bikes().table().at(1).phase, BikePhase::Parked); // compared exactly
    EXPECT_EQ(w.world.bikes().table().at(2).stunt, BikeStunt::None);
    EXPECT_EQ(w.world.bikes().table().at(2).phase, BikePhase::Parked);
    EXPECT_EQ(w.world.bikes().table().at(3).phase, BikePhase::Dismount);
    EXPECT_EQ(w.world.bikes().table().at(3).stuntDir, -1);
    EXPECT_TRUE(w.world.bikes().table().at(3).airborne);
    EXPECT_EQ(w.world.bikes().table().at(40).speed, 321.0f); // not listed: kept
    EXPECT_EQ(w.world.bikes().riding(), 0);
    EXPECT_EQ(w.world.bikes().mounts(), 0);

    // json.dumps({"bikes":[{"uid":9,"unit":"track","pos":[1.5,-2.0,3.0],"yaw":0.5}],"riding":9,"mounts":4})
    w.world.bikes().restore(json::parse(
        R"({"bikes": [{"uid": 9, "unit": "track", "pos": [1.5, -2.0, 3.0], "yaw": 0.5}], "riding": 9, "mounts": 4})"), w.view());
    const Bike& b = w.world.bikes().table().at(9);
    EXPECT_EQ(b.phase, BikePhase::Parked);
    EXPECT_EQ(b.speed, 0.0f);
    EXPECT_EQ(b.airTime, -1.0f);
    EXPECT_EQ(b.landTime, -1.0f);
    EXPECT_EQ(b.launchTime, -1.0f);
    EXPECT_EQ(b.controls.forceWheel, -1);
    EXPECT_EQ(b.controls.torqueScale, 1.0f);
    EXPECT_EQ(b.airStartZ, 3.0f + kTrackOffset.z); // its own z in world coordinates
    EXPECT_EQ(w.world.bikes().riding(), 9);
    EXPECT_EQ(w.world.bikes().mounts(), 4);
}

TEST(LoadVehicles, AnErrorChangesNothing) {
    struct Case {
        const char* what;
        const char* document;
        bool jsonError; ///< the JSON library's own error, else std::runtime_error
    };
    const Case cases[] = {
        {"not an object", R"([1, 2])", false},
        {"no bikes", R"({"riding": 0})", true},
        {"bikes not a list", R"({"bikes": 3})", true},
        {"no yaw", R"({"bikes": [{"uid": 8, "unit": "track", "pos": [0, 0, 0]}]})", true},
        {"unit not a string", R"({"bikes": [{"uid": 8, "unit": 4, "pos": [0, 0, 0], "yaw": 0}]})", true},
        {"short pos", R"({"bikes": [{"uid": 8, "unit": "track", "pos": [0, 0], "yaw": 0}]})", true},
        {"air not a boolean", R"({"bikes": [{"uid": 8, "unit": "track", "pos": [0, 0, 0], "yaw": 0, "air": 1}]})", true},
        {"a float beyond the float range", R"({"bikes": [{"uid": 8, "unit": "track", "pos": [0, 0, 0], "yaw": 1e40}]})", true},
        {"a uid beyond int32", R"({"bikes": [{"uid": 4294967296, "unit": "track", "pos": [0, 0, 0], "yaw": 0}]})", true},
        {"an uid that is a huge float", R"({"bikes": [{"uid": 1e300, "unit": "track", "pos": [0, 0, 0], "yaw": 0}]})", true},
        {"the second bike broken", R"({"bikes": [{"uid": 8, "unit": "track", "pos": [0, 0, 0], "yaw": 0}, {"uid": 9}]})", true},
        {"riding an unknown bike", R"({"bikes": [{"uid": 8, "unit": "track", "pos": [0, 0, 0], "yaw": 0}], "riding": 77, "mounts": 5})", false},
    };
    for (const Case& c : cases) {
        BikeWorld w;
        w.park(2, {1, 2, 3}).speed = 55.0f;
        w.world.bikes().setRidingForTest(2);
        w.world.bikes().setMountsForTest(1);
        const json before = w.world.bikes().save(w.view());
        const json document = json::parse(c.document);
        if (c.jsonError)
            EXPECT_THROW(w.world.bikes().restore(document, w.view()), json::exception) << c.what;
        else
            EXPECT_THROW(w.world.bikes().restore(document, w.view()), std::runtime_error) << c.what;
        EXPECT_EQ(w.world.bikes().save(w.view()), before) << c.what;
        EXPECT_FALSE(w.world.bikes().interactHeld()) << c.what;
    }
    BikeWorld w;
    try {
        w.world.bikes().restore(json::parse(R"({"bikes": [], "riding": 77})"), w.view());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "vehicle state: ridden bike 77 unknown");
    }
    EXPECT_EQ(w.world.bikes().riddenBike(), nullptr);
}

} // namespace
} // namespace qz::game
