// The save body: its keys, the round trip of a record, the defaults of a
// minimal body and every check of the parser with its message.
#include "save/SaveBody.h"

#include "save/SaveError.h"

#include "SaveFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qz::save {
namespace {

using nlohmann::json;

json minimalBody() { return json::parse(test::kMinimalBody); }

json withKey(const std::string& key, json value) {
    json body = minimalBody();
    body[key] = std::move(value);
    return body;
}

json withPlayerKey(const std::string& key, json value) {
    json body = minimalBody();
    body["player"][key] = std::move(value);
    return body;
}

/// "no error", or the message of any standard exception parsing throws.
std::string parseError(const json& body) {
    try {
        (void)parseSaveBody(body);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(SaveBody, WritesEveryKeyInByteOrder) {
    SaveRecord record;
    record.unit = "l1_seatop";
    const json body = bodyJson(record);
    EXPECT_EQ(keysOf(body),
              (std::vector<std::string>{"born", "camera", "chapter", "checkpoint", "checkpointSave", "collected",
                                        "combat", "enemies", "flashlight", "found", "grenades", "health", "objects",
                                        "outfit", "player", "reveal", "runtime", "script", "tailoring", "ticks",
                                        "treasureHunt", "unit", "vehicles"}));
    EXPECT_EQ(keysOf(body["player"]),
              (std::vector<std::string>{"clip", "clipRate", "clipTime", "controller", "fallStartZ", "ledge", "loop",
                                        "pitch", "pos", "regrabCooldown", "runJump", "state", "vel", "water", "yaw"}));
    // An empty record writes nulls and empty containers where it holds nothing.
    for (const char* key : {"checkpoint", "grenades", "health", "tailoring", "checkpointSave", "runtime"})
        EXPECT_TRUE(body[key].is_null()) << key;
    EXPECT_TRUE(body["player"]["ledge"].is_null());
    EXPECT_TRUE(body["player"]["water"].is_null());
    EXPECT_EQ(body["reveal"], json::object());
    EXPECT_EQ(body["script"], json::object());
}

TEST(SaveBody, RecordsRoundTrip) {
    EXPECT_EQ(parseSaveBody(bodyJson(test::fullRecord())), test::fullRecord());
    EXPECT_EQ(parseSaveBody(json::parse(bodyText(bodyJson(test::fullRecord())))), test::fullRecord());

    // Members carried only by the controller record keep their defaults.
    SaveRecord record = test::fullRecord();
    record.player.grappleTarget = 12;
    record.player.climbMarkup = 4;
    EXPECT_EQ(parseSaveBody(bodyJson(record)), test::fullRecord());

    // A state number outside 0..44 is written as "unknown", which no reader takes.
    record.player.state = 45;
    EXPECT_EQ(bodyJson(record)["player"]["state"], "unknown");
    EXPECT_EQ(parseError(bodyJson(record)), "unknown player state 'unknown'");
}

TEST(SaveBody, MinimalBodyTakesTheDefaults) {
    const SaveRecord r = parseSaveBody(minimalBody());
    SaveRecord expected;
    expected.unit = "l2_a";
    expected.player.position = {1, 2, 3};
    expected.player.yaw = 0.5f;
    expected.player.clip = "ng_idle";
    expected.player.fallStartZ = 3.0f;
    for (game::ButtonState* b : {&expected.player.jumpButton, &expected.player.interactButton,
                                 &expected.player.dropButton, &expected.player.grappleButton})
        b->down = true;
    expected.cameraYaw = 0.5f;
    expected.chapter = 2; // from the unit's level number
    EXPECT_EQ(r, expected);
    EXPECT_EQ(r.cameraPitch, -0.25f);
    EXPECT_EQ(r.player.clipSpeed, 1.0f);
    EXPECT_TRUE(r.player.clipLoop);

    json noLevel = minimalBody();
    noLevel["unit"] = "pool";
    EXPECT_EQ(parseSaveBody(noLevel).chapter, 0);
}

TEST(SaveBody, OptionalMembers) {
    // "runtime" is read only beside "camera".
    EXPECT_TRUE(parseSaveBody(withKey("runtime", {{"a", 1}})).runtime.is_null());
    json withCamera = withKey("runtime", {{"a", 1}});
    withCamera["camera"] = {{"yaw", 2}, {"pitch", true}};
    const SaveRecord camera = parseSaveBody(withCamera);
    EXPECT_EQ(camera.runtime, (json{{"a", 1}}));
    EXPECT_EQ(camera.cameraYaw, 2.0f);
    EXPECT_EQ(camera.cameraPitch, 1.0f); // a boolean is a number for a float field

    json nulls = minimalBody();
    for (const char* key : {"checkpoint", "grenades", "health", "tailoring"}) nulls[key] = nullptr;
    nulls["player"]["ledge"] = nullptr;
    nulls["player"]["water"] = nullptr;
    const SaveRecord empty = parseSaveBody(nulls);
    EXPECT_FALSE(empty.checkpoint || empty.grenades || empty.health || empty.tailoring);
    EXPECT_EQ(empty.ledge, MarkupRef{});
    EXPECT_EQ(empty.water, MarkupRef{});

    EXPECT_EQ(parseSaveBody(withKey("grenades", -4)).grenades, 0);
    EXPECT_EQ(parseSaveBody(withKey("grenades", 3.9)).grenades, 3);
    EXPECT_EQ(parseSaveBody(withKey("collected", {3, 1, 3})).collected, (std::set<std::int32_t>{1, 3}));
    EXPECT_EQ(parseSaveBody(withKey("ticks", 2.7)).ticks, 2u);
    EXPECT_EQ(parseSaveBody(withPlayerKey("vel", {1, 2, 3})).player.velocity, glm::vec3(1, 2, 3));
    EXPECT_EQ(parseSaveBody(withPlayerKey("state", "dead")).player.state, 19);
}

TEST(SaveBody, FloatingValuesBeyondTheFieldsRangeSaturate) {
    // Converting such a value would be undefined; it saturates instead.
    EXPECT_EQ(parseSaveBody(withKey("grenades", 1e300)).grenades, 2147483647);
    EXPECT_EQ(parseSaveBody(withKey("collected", {-1e12, 2.5})).collected, (std::set<std::int32_t>{std::numeric_limits<std::int32_t>::min(), 2}));
    EXPECT_EQ(parseSaveBody(withKey("ticks", -5.5)).ticks, 0u);
    EXPECT_EQ(parseSaveBody(withKey("ticks", 1e30)).ticks, 18446744073709551615u);
    EXPECT_EQ(parseError(withKey("chapter", 1e10)), "bad chapter 2147483647");
    EXPECT_EQ(parseSaveBody(withPlayerKey("pos", {1e300, 0, 0})).player.position.x,
              std::numeric_limits<float>::infinity());
    // Integers keep the library's conversion (the low 32 bits).
    EXPECT_EQ(parseSaveBody(withKey("grenades", 4294967298u)).grenades, 2);
}

TEST(SaveBody, ChecksAndTheirMessages) {
    const auto snapshotWith = [](const char* key, json value) {
        json s = test::validSnapshot();
        s[key] = std::move(value);
        return s;
    };
    json noHinge = test::validSnapshot();
    noHinge["runtime"].erase("hingeLimits");
    const std::string long64(64, 'a');
    const struct {
        const char* what;
        json body;
        std::string message; // "no error", the exact text, or (library errors) a part of it
        bool exact = true;
    } cases[] = {
        {"empty unit", withKey("unit", ""), "empty unit"},
        {"capital state", withPlayerKey("state", "Idle"), "unknown player state 'Idle'"},
        {"empty state", withPlayerKey("state", ""), "unknown player state ''"},
        {"short pos", withPlayerKey("pos", {1, 2}), "expected [x, y, z]"},
        {"controller", withPlayerKey("controller", 3), "player controller is not an object"},
        {"empty outfit", withKey("outfit", ""), "no error"},
        {"64-byte outfit", withKey("outfit", long64 + ""), "no error"},
        {"65-byte outfit", withKey("outfit", long64 + "b"), "bad outfit " + long64 + "b"},
        {"upper case", withKey("outfit", "Vessra"), "bad outfit Vessra"},
        {"space", withKey("outfit", "a b"), "bad outfit a b"},
        {"dot", withKey("outfit", "a.b"), "bad outfit a.b"},
        {"separator", withKey("outfit", "../x"), "bad outfit ../x"},
        {"health 0", withKey("health", 0), "bad health 0"},
        {"health -1", withKey("health", -1), "bad health -1"},
        {"health 1e6", withKey("health", 1000000), "bad health 1000000"},
        {"health 0.001", withKey("health", 0.001), "no error"},
        {"health 999999", withKey("health", 999999), "no error"},
        {"tailoring", withKey("tailoring", {0, 1, 2, 2, 0}), "no error"},
        {"tailoring 3", withKey("tailoring", {0, 1, 2, 3, 0}), "bad tailoring [0,1,2,3,0]"},
        {"tailoring short", withKey("tailoring", {0, 1, 2, 2}), "bad tailoring [0,1,2,2]"},
        {"tailoring -1", withKey("tailoring", {-1, 0, 0, 0, 0}), "bad tailoring [-1,0,0,0,0]"},
        {"chapter 9", withKey("chapter", 9), "bad chapter 9"},
        {"chapter -1", withKey("chapter", -1), "bad chapter -1"},
        {"chapter 8", withKey("chapter", 8), "no error"},
        {"script", withKey("script", 5), "script state is not an object"},
        {"enemies", withKey("enemies", json::array()), "enemy state is not an object"},
        {"vehicles", withKey("vehicles", "x"), "vehicle state is not an object"},
        {"combat", withKey("combat", 1), "combat state is not an object"},
        {"objects", withKey("objects", true), "object state is not an object"},
        {"snapshot null", withKey("checkpointSave", nullptr), "no error"},
        {"snapshot", withKey("checkpointSave", test::validSnapshot()), "no error"},
        {"snapshot {}", withKey("checkpointSave", json::object()), "bad checkpoint save"},
        {"found of 4", withKey("checkpointSave", snapshotWith("found", {0, 0, 0, 0})), "bad checkpoint save"},
        {"ticks -1", withKey("checkpointSave", snapshotWith("ticks", -1)), "bad checkpoint save"},
        {"ticks 1.5", withKey("checkpointSave", snapshotWith("ticks", 1.5)), "bad checkpoint save"},
        {"no hingeLimits", withKey("checkpointSave", noHinge), "bad checkpoint save"},
        // The JSON library's own errors, which the container prefixes.
        {"unit number", withKey("unit", 5), "type must be string, but is number", false},
        {"found short", withKey("found", {1, 2}), "array index 2 is out of range", false},
        {"ticks boolean", withKey("ticks", true), "type must be number, but is boolean", false},
        {"flag number", withKey("flashlight", 1), "type must be boolean, but is number", false},
        {"clip null", withPlayerKey("clip", nullptr), "type must be string, but is null", false},
        {"ledge without t", withPlayerKey("ledge", {{"unit", "a"}, {"index", 1}, {"seg", 0}, {"side", 1}}),
         "key 't' not found", false},
        {"pos element", withPlayerKey("pos", {1, "2", 3}), "type must be number, but is string", false},
    };
    for (const auto& c : cases) {
        const std::string error = parseError(c.body);
        if (c.exact) EXPECT_EQ(error, c.message) << c.what;
        else EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SaveBody, RevealPoints) {
    json body = withKey("reveal", {{"l2_a", {{1, 2, 3}, {4, 5, 6}}},
                                   {"l2_b", json::array()},
                                   {"l2_c", {{"p", {7, 8, 9}}}},
                                   {"l2_d", nullptr}});
    const SaveRecord r = parseSaveBody(body);
    const std::map<std::string, std::vector<glm::vec3>> expected{
        {"l2_a", {{1, 2, 3}, {4, 5, 6}}}, {"l2_b", {}}, {"l2_c", {{7, 8, 9}}}, {"l2_d", {}}};
    EXPECT_EQ(r.reveal, expected);
    EXPECT_TRUE(parseSaveBody(withKey("reveal", 5)).reveal.empty());
    EXPECT_EQ(parseError(withKey("reveal", {{"l2_a", {{1, 2}}}})), "expected [x, y, z]");
    EXPECT_EQ(parseError(withKey("reveal", {{"l2_a", 4}})), "expected [x, y, z]");
}

} // namespace
} // namespace qz::save
