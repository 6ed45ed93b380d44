// A script object's saved state: null at rest, each member written under its
// condition, read back over a reset; a malformed state changes nothing.
#include "SaveFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>

namespace qz::script {
namespace {

using nlohmann::json;

Object placed() {
    Object o;
    o.uid = 5;
    o.position = glm::vec3(1.0f, 2.0f, 3.0f);
    return o;
}

TEST(ObjectState, AtRestIsNullAndEachChangeIsSaved) {
    struct Case {
        const char* what;
        std::function<void(Object&)> change;
        bool atRest;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"nothing", [](Object&) {}, true},
        {"only the clip time", [](Object& o) { o.t = 2.5; }, true},
        {"an offset of -0", [](Object& o) { o.offset.z = -0.0f; }, true},
        {"engagement -5", [](Object& o) { o.engagement = -5; }, true},
        {"a last position at the placement", [](Object& o) { o.hasLastAt = true, o.lastAt = o.position; }, true},
        {"a joint watch at 0", [](Object& o) { o.joint.emplace(); }, true},
        {"a NaN offset", [nan](Object& o) { o.offset.x = nan; }, false},
        {"mode 2", [](Object& o) { o.state = 2; }, false},
        {"inside", [](Object& o) { o.inside = true; }, false},
        {"engagement 0", [](Object& o) { o.engagement = 0; }, false},
        {"a last position elsewhere", [](Object& o) { o.hasLastAt = true, o.lastAt = glm::vec3(0.0f); }, false},
        {"a held uid", [](Object& o) { o.holds.insert(9); }, false},
        {"a track", [](Object& o) { o.path.emplace(); }, false},
        {"a watched joint value", [](Object& o) { o.joint.emplace().value = 0.5f; }, false},
        {"loose", [](Object& o) { o.loose = true; }, false},
    };
    for (const Case& c : cases) {
        Object o = placed();
        c.change(o);
        const json s = o.saveState();
        EXPECT_EQ(s.is_null(), c.atRest) << c.what << ": " << s.dump();
        if (c.atRest) continue;
        EXPECT_EQ(s.size() >= 11u, true) << c.what;
        Object back = placed();
        if (o.path) back.path.emplace();
        back.restoreState(&s);
        EXPECT_EQ(back.saveState().dump(), s.dump()) << c.what << " reads back";
    }
}

TEST(ObjectState, ConditionalMembersAndTheirReadings) {
    Object loose = placed();
    loose.loose = true;
    loose.motion[3] = glm::vec4(4.0f, 5.0f, 6.0f, 1.0f);
    const json body = loose.saveState();
    EXPECT_EQ(body.at("body").size(), 16u);
    EXPECT_EQ(body.at("body").at(12), 4.0) << "column after column";
    Object back = placed();
    back.restoreState(&body);
    EXPECT_EQ(back.motion[3], glm::vec4(4.0f, 5.0f, 6.0f, 1.0f));

    Object o = placed();
    o.joint.emplace();
    o.joint->value = 0.25f;
    o.joint->limits = {{0.0f, 0.5f, 1, false}, {0.6f, 1.0f, 2, true}};
    o.path.emplace();
    o.path->time = 12.5f;
    o.path->direction = -1;
    o.path->mode = 3;
    o.path->repeats = -2;
    const json s = o.saveState();
    EXPECT_EQ(s.at("joint"), 0.25);
    EXPECT_EQ(s.at("spline"), json::parse("[12.5, -1, 3, false, false, false, 0, 0, 0, -2]"));

    back = placed();
    back.joint.emplace();
    back.joint->limits = o.joint->limits;
    back.path.emplace();
    back.restoreState(&s);
    EXPECT_EQ(back.joint->value, 0.25f);
    EXPECT_TRUE(back.joint->limits[0].inside) << "ranges marked as holding the value";
    EXPECT_FALSE(back.joint->limits[1].inside);
    EXPECT_EQ(back.path->repeats, -2);

    // Readings the saved form allows.
    json edited = s;
    edited["spline"][1] = 0;
    edited["spline"][2] = 9;
    edited["state"] = 7;
    edited["loose"] = false;
    edited["body"] = body.at("body");
    Object other = placed();
    other.restoreState(&edited);
    EXPECT_EQ(other.motion, glm::mat4(1.0f)) << "a body is read only for a loose object";
    other.path.emplace();
    other.restoreState(&edited);
    EXPECT_EQ(other.path->direction, 1);
    EXPECT_EQ(other.path->mode, 4);
    EXPECT_EQ(other.state, 2) << "a mode above 2 becomes 2";
    edited["state"] = 1;
    other.restoreState(&edited);
    EXPECT_EQ(other.state, 2) << "mode 1 without own clips";

    // No state resets, including an existing joint watch.
    other.joint.emplace().value = 3.0f;
    other.restoreState(nullptr);
    EXPECT_EQ(other.joint->value, 0.0f);
    EXPECT_EQ(other.state, 0);
}

TEST(ObjectState, ALooseObjectOnATrackKeepsItsBody) {
    // The track's transform is applied first; the loose body, where the
    // physics left the object, wins (found by fuzzing: the body was lost
    // when a saved spline came with it).
    Object o = placed();
    o.path.emplace();
    const json state = {{"loose", true},
                        {"body", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}},
                        {"spline", {0.0, 1, 0, false, false, false, 0, 0, 0, 0}}};
    o.restoreState(&state);
    EXPECT_TRUE(o.loose);
    EXPECT_EQ(o.motion[3][0], 4.0f);
    EXPECT_EQ(o.motion[3][1], 5.0f);
    EXPECT_EQ(o.motion[3][2], 6.0f);
    const json saved = o.saveState();
    Object again = placed();
    again.path.emplace();
    again.restoreState(&saved);
    EXPECT_EQ(again.saveState(), saved);
}

TEST(ObjectState, ScriptFieldsAndAMalformedStateThatChangesNothing) {
    test::SaveGame s;
    Object& o = s.game.object(1);
    const json before = o.saveState();
    json state = {{"scriptFields", {{"8", 5}, {"12", "text"}, {"13", 2.5}}},
                  {"scriptProperties", {{"18446744073709551615", 4}}},
                  {"inside", true}};
    o.restoreState(&state);
    EXPECT_EQ(o.instance->fields.at(test::kCounter), 5u) << "an integer member is set";
    EXPECT_EQ(o.instance->fields.count(12), 0u) << "others are skipped";
    EXPECT_EQ(o.instance->properties.at(-1), 4);
    EXPECT_EQ(o.saveState().at("scriptProperties"), json({{"18446744073709551615", 4}}));
    const json good = o.saveState();

    for (const json& bad : {json{{"scriptFields", {{"abc", 1}}}, {"inside", false}}, json{{"state", "x"}},
                            json{{"holds", {1, "two"}}}, json{{"graph", {0, 0, 0, 0, 0, 3}}},
                            json{{"spline", {0, 0, 0, 1, false, false, 0, 0, 0, 0}}}}) {
        EXPECT_ANY_THROW(o.restoreState(&bad)) << bad.dump();
        EXPECT_EQ(o.saveState().dump(), good.dump()) << bad.dump() << " changed the object";
    }
    EXPECT_FALSE(before.is_null()) << "the class body had set field 8";
}

} // namespace
} // namespace qz::script
