// The player controller record: its 22 keys, the round trip of every member
// it carries, the defaults of its optional keys and the reader's errors.

#include "save/PlayerController.h"

#include "game/world/World.h"
#include "save/SaveError.h"
#include "save/SaveJson.h"
#include "support/game/RuntimeWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qz::save {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::StartsWith;

/// A state whose every carried member differs from its default; markup in
/// the fixture's units ("room" item 1, "hall" item 0, the object 77's item 1).
game::PlayerState busyState(const testkit::RuntimeWorld& rw) {
    game::PlayerState s;
    s.position = {100.0f, 200.0f, 300.0f};
    s.velocity = {7.0f, -8.0f, 9.0f};
    s.blendClip = "ng_vault_b";
    s.blendWeight = 0.375f;
    s.clipMirror = true;
    s.hurdleKind = 3;
    s.hurdleWeight = 0.5f;
    s.hurdleAlt = true;
    s.hurdleDrift = true;
    s.hurdleDriftXY = {1.5f, -2.5f};
    s.hurdleContact = {11.0f, 12.0f};
    s.hurdleTopZ = 13.0f;
    s.hurdleNormal = {0.0f, -1.0f};
    s.hurdleTargetZ = 14.0f;
    s.hurdleLedge = {rw.markup(1, 0), 2, 33.0f, -1.0f};
    s.badAttachTime = 0.25f;
    s.flightTime = 0.125f;
    s.fallDrop = 640.0f;
    s.jumpButton = {true, true, 0.5f, 0.0625f};
    s.interactButton = {false, true, 1.5f, 0.0f};
    s.dropButton = {true, false, 2.5f, 0.25f};
    s.grappleButton = {false, false, 3.5f, 0.125f};
    s.releasedPoleMarkup = int(rw.world->markup().objectMarkup().at({testkit::RuntimeWorld::kObjectUid, 1}));
    s.stuckTime = 0.75f;
    s.landTime = 0.0625f;
    s.jumpPrepTime = 0.1875f;
    s.jumpFromBeam = true;
    s.hangTime = 0.3125f;
    s.runTime = 4.5f;
    s.launchVelocity = {120.0f, -60.0f};
    s.launchInput = 0.875f;
    s.climbMarkup = rw.markup(0, 1);
    s.climbPose = 255;
    s.moveSteered = true;
    s.attachNormal = {0.0f, 1.0f, 0.0f};
    s.moveFrom = {1.0f, 2.0f, 3.0f};
    s.moveTo = {4.0f, 5.0f, 6.0f};
    s.moveFromYaw = 0.5f;
    s.moveToYaw = -0.5f;
    s.grappleTarget = 501;
    s.grappleAnchor = {10.0f, 20.0f, 1800.0f};
    s.ropeLength = 900.0f;
    s.grappleKind = 2;
    s.ropeLimit = 1200.0f;
    s.ropeBendCount = 2;
    s.ropeBends[0] = {50.0f, 60.0f, 70.0f};
    s.ropeBends[1] = {80.0f, 90.0f, 100.0f};
    s.ropeBendClearTicks = {200, 7};
    s.sprintTime = 2.25f;
    s.attachFlag = true;
    s.takeoffPosition = {-1.0f, -2.0f, -3.0f};
    s.airTime = 0.4375f;
    s.launchAimed = true;
    s.wallJumpCount = 129;
    s.ropeTurnTime = 0.6875f;
    s.lastHangPoint = {21.0f, 22.0f, 23.0f};
    s.lastHangPointValid = true;
    game::BeamBalance& b = s.beamBalance;
    b = {1, true, 2, 3, 4, 5, 6, 7, 8, 9, 0.25f, -0.5f, 0.75f, -1.0f, 1, 2, true};
    return s;
}

/// The members the record carries, as text, for comparing two states.
std::string carried(const game::PlayerState& s) {
    game::PlayerState c = s;
    // Members outside the record take the same value in both.
    c.state = 0;
    c.position = c.velocity = glm::vec3(0.0f);
    c.yaw = 0.0f;
    c.clip.clear();
    c.clipTime = 0.0;
    c.runningJump = false;
    c.grabCooldown = 0.0f;
    c.attachMarkup = -1;
    c.attachSegment = 0;
    c.attachParam = 0.0f;
    c.attachDir = 1.0f;
    c.waterIndex = -1;
    c.bodyPitch = 0.0f;
    c.fallStartZ = 0.0f;
    c.encumbered = false;
    json j = json::array();
    const auto v3 = [](glm::vec3 v) { return json::array({v.x, v.y, v.z}); };
    j.push_back({c.blendClip, c.blendWeight, c.clipMirror, c.hurdleKind, c.hurdleWeight, c.hurdleAlt, c.hurdleDrift,
                 c.hurdleDriftXY.x, c.hurdleDriftXY.y, c.hurdleContact.x, c.hurdleContact.y, c.hurdleTopZ,
                 c.hurdleNormal.x, c.hurdleNormal.y, c.hurdleTargetZ, c.hurdleLedge.markup, c.hurdleLedge.segment,
                 c.hurdleLedge.param, c.hurdleLedge.side});
    j.push_back({c.badAttachTime, c.flightTime, c.fallDrop, c.releasedPoleMarkup, c.stuckTime, c.landTime,
                 c.jumpPrepTime, c.jumpFromBeam, c.hangTime, c.runTime, c.launchVelocity.x, c.launchVelocity.y,
                 c.launchInput, c.sprintTime, c.attachFlag});
    for (const game::ButtonState& b : {c.jumpButton, c.interactButton, c.dropButton, c.grappleButton})
        j.push_back({b.down, b.changed, b.heldTime, b.buffer});
    j.push_back({c.climbMarkup, c.climbPose, c.moveSteered, v3(c.attachNormal), v3(c.moveFrom), v3(c.moveTo),
                 c.moveFromYaw, c.moveToYaw});
    j.push_back({c.grappleTarget, v3(c.grappleAnchor), c.ropeLength, c.grappleKind, c.ropeLimit, c.ropeBendCount});
    for (std::size_t i = 0; i < c.ropeBendCount; ++i) j.push_back({v3(c.ropeBends[i]), c.ropeBendClearTicks[i]});
    j.push_back({v3(c.takeoffPosition), c.airTime, c.launchAimed, c.wallJumpCount, c.ropeTurnTime,
                 v3(c.lastHangPoint), c.lastHangPointValid});
    const game::BeamBalance& b = c.beamBalance;
    j.push_back({b.unbalanceFrames, b.balancing, b.graceFrames, b.leanFrames, b.centredFrames, b.driftFrames,
                 b.fullLeanFrames, b.totalFrames, b.lastReversal, b.reversalPeriod, b.lastStickAngle, b.stickAngle,
                 b.lean, b.leanDrive, b.leanSide, b.rotationSide, b.willFall});
    return j.dump();
}

TEST(PlayerController, WritesTheTwentyTwoKeys) {
    testkit::RuntimeWorld rw;
    const json record = controllerToJson(*rw.world, busyState(rw), {0.0f, 0.0f}, 0.0f);
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"airBrake", "balance", "buttons", "climb", "clipMix", "droppedPole",
                                              "fallHeight", "fallStall", "flight", "grapple", "hurdle", "landTime",
                                              "mirror", "mix", "polePara", "prepInPlace", "prepTime", "pullWait",
                                              "runTime", "savingGrab", "sprintUsed", "wallJump"}));
    EXPECT_EQ(record["hurdle"].size(), 13u);
    EXPECT_EQ(record["climb"].size(), 8u);
    EXPECT_EQ(record["grapple"].size(), 6u);
    EXPECT_EQ(record["wallJump"].size(), 7u);
    EXPECT_EQ(record["balance"].size(), 17u);
    EXPECT_EQ(record["climb"][0], json::array({"room", 1}));
    EXPECT_EQ(record["droppedPole"], json::array({"@77", 1}));
    // Bytes are unsigned integers and come back whole.
    EXPECT_TRUE(record["climb"][1].is_number_unsigned());
    EXPECT_TRUE(record["wallJump"][3].is_number_unsigned());
    EXPECT_TRUE(record["grapple"][4][0][1].is_number_unsigned());
}

TEST(PlayerController, EveryCarriedMemberComesBack) {
    testkit::RuntimeWorld rw;
    const game::PlayerState s = busyState(rw);
    game::PlayerState read;
    read.position = s.position;
    controllerFromJson(*rw.world, controllerToJson(*rw.world, s, {0.0f, 0.0f}, 0.0f), read);
    EXPECT_EQ(carried(read), carried(s));

    // Positions are written relative to the unit; the reader takes them as they are.
    const glm::vec3 offset{1024.0f, -512.0f, 256.0f};
    const json relative = controllerToJson(*rw.world, s, glm::vec2(offset), offset.z);
    EXPECT_EQ(readVec3(relative["climb"][4]), s.moveFrom - offset);
    EXPECT_EQ(readVec3(relative["grapple"][4][1][0]), s.ropeBends[1] - offset);
    EXPECT_EQ(relative["hurdle"][8].get<float>(), s.hurdleTargetZ - offset.z);
    EXPECT_EQ(readVec3(relative["climb"][3]), s.attachNormal); // a direction stays
    EXPECT_EQ(relative["airBrake"][0], vec2Json(s.launchVelocity));
}

TEST(PlayerController, OptionalKeysTakeTheirDefaults) {
    testkit::RuntimeWorld rw;
    json record = controllerToJson(*rw.world, busyState(rw), {0.0f, 0.0f}, 0.0f);
    for (const char* key : {"mirror", "buttons", "droppedPole", "fallStall", "landTime", "prepTime", "prepInPlace",
                            "pullWait", "runTime", "airBrake", "polePara", "wallJump", "balance"})
        record.erase(key);
    record["grapple"] = json::array({0, json::array({0, 0, 0}), 10.0, 1}); // four elements: no bends
    game::PlayerState s = busyState(rw);
    controllerFromJson(*rw.world, record, s);
    for (const game::ButtonState& b : {s.jumpButton, s.interactButton, s.dropButton, s.grappleButton})
        EXPECT_EQ(b, (game::ButtonState{true, false, 0.0f, 0.0f}));
    EXPECT_FALSE(s.clipMirror);
    EXPECT_EQ(s.releasedPoleMarkup, -1);
    EXPECT_EQ(s.stuckTime, 0.0f);
    EXPECT_EQ(s.landTime, 0.0f);
    EXPECT_EQ(s.jumpPrepTime, 0.0f);
    EXPECT_FALSE(s.jumpFromBeam);
    EXPECT_EQ(s.hangTime, -1.0f);
    EXPECT_EQ(s.runTime, 1.0f);
    EXPECT_EQ(s.launchVelocity, glm::vec2(s.velocity));
    EXPECT_EQ(s.launchInput, 0.0f);
    EXPECT_FALSE(s.attachFlag);
    EXPECT_EQ(s.takeoffPosition, s.position);
    EXPECT_EQ(s.wallJumpCount, 0);
    EXPECT_FALSE(s.lastHangPointValid);
    EXPECT_EQ(s.beamBalance, game::BeamBalance{});
    EXPECT_EQ(s.ropeBendCount, 0);
    EXPECT_EQ(s.ropeLimit, 0.0f);
    EXPECT_EQ(s.grappleKind, 1);
}

TEST(PlayerController, ReadingFailsWithTheRecordsOwnTexts) {
    testkit::RuntimeWorld rw;
    const json good = controllerToJson(*rw.world, busyState(rw), {0.0f, 0.0f}, 0.0f);
    const json bend = json::array({json::array({1, 2, 3}), 0});
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::string error; ///< after "player controller: "; empty: it loads
    };
    const std::vector<Case> cases{
        {"no clipMix", [](json& r) { r.erase("clipMix"); }, "key 'clipMix' not found"},
        {"hurdle kind 4", [](json& r) { r["hurdle"][0] = 4; }, "bad hurdle [4,"},
        {"hurdle kind 3", [](json& r) { r["hurdle"][0] = 3; }, ""},
        {"hurdle of 12", [](json& r) { r["hurdle"].erase(12); }, "out_of_range"},
        {"eight bends", [&](json& r) { r["grapple"][4] = json::array({bend, bend, bend, bend, bend, bend, bend, bend}); }, ""},
        {"nine bends", [&](json& r) { r["grapple"][4] = json::array({bend, bend, bend, bend, bend, bend, bend, bend, bend}); },
         "too many rope bends ["},
        {"grapple kind 4", [](json& r) { r["grapple"][3] = 4; }, "bad grapple kind ["},
        {"balance of 16", [](json& r) { r["balance"].erase(16); }, "bad balance ["},
        {"balance of 18", [](json& r) { r["balance"].push_back(0); }, "bad balance ["},
        {"wallJump of 6", [](json& r) { r["wallJump"].erase(6); }, "bad wallJump ["},
        {"buttons of 3", [](json& r) { r["buttons"].erase(3); }, "bad buttons ["},
        {"a button flag as a number", [](json& r) { r["buttons"][0][0] = 1; }, "bad buttons ["},
        {"mirror as a number", [](json& r) { r["mirror"] = 1; }, "type must be boolean, but is number"},
        {"clipMix as a number", [](json& r) { r["clipMix"] = 1; }, "type must be string"},
        {"a ref to a unit not loaded", [](json& r) { r["climb"][0] = json::array({"nowhere", 2}); },
         "markup [\"nowhere\",2] is not loaded"},
        {"a ref to an object not made yet", [](json& r) { r["climb"][0] = json::array({"@999", 2}); }, ""},
        {"a ref index as a string", [](json& r) { r["droppedPole"] = json::array({"room", "1"}); },
         "type must be number, but is string"},
        {"numbers as booleans", [](json& r) { r["mix"] = true; }, ""},
    };
    for (const Case& c : cases) {
        json record = good;
        c.change(record);
        game::PlayerState s;
        if (c.error.empty()) {
            EXPECT_NO_THROW(controllerFromJson(*rw.world, record, s)) << c.name;
            continue;
        }
        const game::PlayerState before = s;
        try {
            controllerFromJson(*rw.world, record, s);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const SaveError& e) {
            EXPECT_THAT(e.what(), StartsWith("player controller: ")) << c.name;
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.name;
            EXPECT_EQ(s, before) << c.name; // a failed read leaves the state alone
        }
    }
    game::PlayerState s;
    json later = good;
    later["climb"][0] = json::array({"@999", 2});
    controllerFromJson(*rw.world, later, s);
    EXPECT_EQ(s.climbMarkup, -1);
}

} // namespace
} // namespace qz::save
