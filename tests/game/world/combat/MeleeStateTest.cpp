// The saved melee record: an exact round trip for every kind of move, the
// defaults, the move's range and its error text, and the objects state
// loading it with everything else.

#include "game/world/combat/MeleeJson.h"
#include "CombatFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace qz::game {
namespace {

MeleeState running(MeleeMove move, int phase = 3) {
    MeleeState m;
    m.move = move;
    m.target = move == MeleeMove::kick ? ~3 : 1;
    m.object = 77;
    m.landed = true;
    m.sprint = move == MeleeMove::kick;
    m.phase = phase;
    m.vel = {0.1f, -1200.0f, 900.0f};
    m.timer = 0.35f;
    m.swallow = true;
    m.held = {true, false, true, false};
    m.thrown = {{9, 1.25f}, {4, 0.016666668f}};
    m.launch = {{4, {1611.885f, 0.0f, 1611.885f}}};
    m.lastPos = {{4, {-1483.3f, 1500.0f, 80.0f}}, {9, {1e-7f, 3.0f, -2.5f}}};
    return m;
}

bool same(const MeleeState& a, const MeleeState& b) {
    return a.move == b.move && a.target == b.target && a.object == b.object && a.landed == b.landed &&
           a.sprint == b.sprint && a.phase == b.phase && a.vel == b.vel && a.timer == b.timer && a.swallow == b.swallow &&
           a.held == b.held && a.thrown == b.thrown && a.launch == b.launch && a.lastPos == b.lastPos;
}

TEST(MeleeState, SaveLoadSaveIsExactForEveryKindOfMove) {
    for (const auto& [move, phase] : {std::pair{MeleeMove::kick, 0}, std::pair{MeleeMove::dodge, 2},
                                      std::pair{MeleeMove::knockDown, 0}, std::pair{MeleeMove::knockDown, 1},
                                      std::pair{MeleeMove::knockDown, 2}, std::pair{MeleeMove::throwHeld, 0}}) {
        SCOPED_TRACE(int(move) * 10 + phase);
        testing::CombatWorld a, b;
        a.world.combat().melee() = running(move, phase);
        const nlohmann::json saved = a.world.combat().saveMelee();
        b.world.combat().loadMelee(nlohmann::json::parse(saved.dump()));
        EXPECT_TRUE(same(b.world.combat().melee(), a.world.combat().melee()));
        EXPECT_EQ(b.world.combat().saveMelee().dump(), saved.dump());
    }
    const nlohmann::json saved = meleeStateToJson(running(MeleeMove::kick));
    EXPECT_EQ(saved["thrown"].dump(), "[[4,0.01666666753590107],[9,1.25]]"); // ascending uids
}

TEST(MeleeState, MissingKeysResetAndTheMoveIsChecked) {
    testing::CombatWorld w;
    w.world.combat().melee() = running(MeleeMove::dodge);
    w.world.combat().loadMelee(nullptr);
    EXPECT_TRUE(same(w.world.combat().melee(), MeleeState{}));
    w.world.combat().melee() = running(MeleeMove::dodge);
    w.world.combat().loadMelee({{"move", 9}, {"held", {true, true, true}}});
    EXPECT_EQ(w.world.combat().melee().move, MeleeMove::knockDown);
    EXPECT_EQ(w.world.combat().melee().held, (std::array<bool, 4>{})); // three entries: ignored
    EXPECT_TRUE(w.world.combat().melee().lastPos.empty());
    for (const int bad : {10, -1}) {
        w.world.combat().melee() = running(MeleeMove::dodge);
        try {
            w.world.combat().loadMelee({{"move", bad}, {"target", 5}});
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "melee move " + std::to_string(bad));
        }
        EXPECT_TRUE(same(w.world.combat().melee(), MeleeState{})); // reset before the check
    }
    EXPECT_THROW(w.world.combat().loadMelee({{"landed", "yes"}}), nlohmann::json::type_error);
    // Numbers beyond an int's range: the move is refused, the others saturate.
    for (const double bad : {1e105, 2.5}) EXPECT_THROW(w.world.combat().loadMelee({{"move", bad}}), std::runtime_error) << bad;
    w.world.combat().loadMelee(nlohmann::json::parse(R"({"move": 3.0, "target": 1e105, "lastPos": [[-1e300, [1, 2, 3]]]})"));
    EXPECT_EQ(w.world.combat().melee().move, MeleeMove::hostedStrike);
    EXPECT_EQ(w.world.combat().melee().target, std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(w.world.combat().melee().lastPos.contains(std::numeric_limits<int32_t>::min()));
}

TEST(MeleeState, TheObjectsStateCarriesItAndABadValueChangesNothing) {
    testing::CombatWorld a;
    a.world.combat().melee() = running(MeleeMove::throwHeld);
    a.world.portables().hold(12);
    nlohmann::json objects = a.world.saveObjects();
    testing::CombatWorld b;
    b.world.loadObjects(objects);
    EXPECT_TRUE(same(b.world.combat().melee(), a.world.combat().melee()));
    EXPECT_EQ(b.world.portables().held(), 12);

    objects.erase("melee"); // a save without melee data
    b.world.loadObjects(objects);
    EXPECT_TRUE(same(b.world.combat().melee(), MeleeState{}));

    // A malformed melee value fails the load before anything is replaced.
    objects["melee"] = {{"move", 12}};
    objects["held"] = 99;
    b.world.combat().melee() = running(MeleeMove::kick);
    EXPECT_THROW(b.world.loadObjects(objects), std::runtime_error);
    EXPECT_EQ(b.world.portables().held(), 12);
    EXPECT_TRUE(same(b.world.combat().melee(), running(MeleeMove::kick)));
}

TEST(MeleeState, ReleasedObjectsLastPlacesKeepTheFrameOfTheObjectsState) {
    testing::CombatWorld a;
    a.world.combat().melee() = running(MeleeMove::throwHeld);
    a.world.combat().melee().thrown[5] = 0.5f; // a throw no longer tracked by place
    const glm::vec3 unit(13000.0f, -750.0f, 0.0f);
    const nlohmann::json objects = nlohmann::json::parse(a.world.saveObjects(unit).dump());
    EXPECT_EQ(objects["melee"]["lastPos"].dump(), "[[4,[-14483.2998046875,2250.0,80.0]],[9,[-13000.0,753.0,-2.5]]]");

    const glm::vec3 there(500.0f, 250.0f, -100.0f);
    struct Case {
        std::optional<glm::vec3> frame;
        std::map<int, glm::vec3> lastPos;
        std::map<int, float> thrown;
    };
    const Case cases[] = {
        {glm::vec3(0.0f), {{4, glm::vec3(-1483.3f, 1500.0f, 80.0f) - unit}, {9, glm::vec3(1e-7f, 3.0f, -2.5f) - unit}},
         a.world.combat().melee().thrown},
        {there,
         {{4, glm::vec3(-1483.3f, 1500.0f, 80.0f) - unit + there}, {9, glm::vec3(1e-7f, 3.0f, -2.5f) - unit + there}},
         a.world.combat().melee().thrown},
        {std::nullopt, {}, {{5, 0.5f}}}, // the saved unit is not in: no place to track from
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame ? c.frame->x : -1.0f);
        testing::CombatWorld b;
        b.world.loadObjects(objects, c.frame);
        EXPECT_EQ(b.world.combat().melee().lastPos, c.lastPos);
        EXPECT_EQ(b.world.combat().melee().thrown, c.thrown);
    }
    // Written in the origin's frame, the places are what the world holds.
    EXPECT_EQ(a.world.saveObjects(glm::vec3(0.0f))["melee"].dump(), a.world.combat().saveMelee().dump());
}

} // namespace
} // namespace qz::game
