// The "objects" part of the world snapshot: what the writer emits, the
// reader's two phases, its error texts and a round trip of a World.

#include "game/world/objects/UberFixture.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

using Json = nlohmann::json;
using test::UberWorld;

std::string loadError(World& world, const Json& objects) {
    try {
        world.loadObjects(objects);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(ObjectsSnapshot, AnEmptyWorldWritesTheAlwaysKeysOnly) {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    const Json j = world.saveObjects();
    EXPECT_EQ(j.at("held"), 0);
    for (const char* key : {"inserted", "slides", "insertedSections", "placed", "breakables"})
        EXPECT_EQ(j.at(key), Json::array()) << key;
    EXPECT_EQ(j.at("uber"), Json::object());
    EXPECT_EQ(j.at("physics").at("version"), 1);
    EXPECT_FALSE(j.contains("stowed"));
    EXPECT_FALSE(j.contains("hazards"));
}

TEST(ObjectsSnapshot, ReadsOldFormsAndSkipsWhatItMust) {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    world.loadObjects(Json::parse(R"({
        "held": 4,
        "inserted": [[5, 9, 0, 0, 0.5], [6, 9], [7, 8]],
        "insertedSections": [[6, 2], [77, 1]],
        "stowed": [1, 2, "x", 2, 3, 4, 5, 6, 7, 8, 9],
        "breakables": [[3, 2, 0, -1, 0, 0], [4, true, 1, 0, 12.5, 0]],
        "hazards": [[3, 1, 1, 2, 3]]})"));
    EXPECT_EQ(world.portables().held(), 4);
    EXPECT_EQ(world.portables().slides().at(9), 0.5f);
    EXPECT_EQ(world.portables().insertions().at(6).section, 2);
    EXPECT_EQ(world.portables().insertions().at(5).section, -1);
    EXPECT_FALSE(world.portables().insertions().contains(77));
    EXPECT_EQ(world.portables().everInserted(), (std::set<int32_t>{5, 6, 7})); // no "placed": every inserted uid
    EXPECT_EQ(world.portables().stowed(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8})); // the string and the repeat skipped
    EXPECT_EQ(world.breakables().states().at(3).phase, BreakablePhase::Broken);
    EXPECT_EQ(world.breakables().states().at(4).phase, BreakablePhase::Breaking);
    EXPECT_EQ(world.breakables().states().at(4).timer, 12.5f);
    EXPECT_EQ(world.breakables().refreshedGeneration(), std::size_t(-1));
    EXPECT_EQ(world.hazards().pendingPositions().at({3, 1}), glm::vec3(1, 2, 3));
    EXPECT_EQ(world.bodies().bodyObjectCount(), -1);
    EXPECT_TRUE(world.bodies().objectsRestored());
    // "slides" overrides the inserted record's slide; "placed": [] marks none.
    world.loadObjects(Json::parse(R"({"inserted": [[5, 9, 0, 0, 0.5]], "slides": [[9, 0.25]], "placed": []})"));
    EXPECT_EQ(world.portables().slides().at(9), 0.25f);
    EXPECT_TRUE(world.portables().everInserted().empty());
    EXPECT_TRUE(world.breakables().states().empty());
}

TEST(ObjectsSnapshot, AFailedParseChangesNothing) {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    world.breakables().statesForTest()[3] = BreakableState{BreakablePhase::Broken, 0, -1, 0, 0};
    world.hazards().pendingForTest()[{1, 0}] = glm::vec3(1.0f);
    world.hazards().primitivesForTest().resize(2);
    world.portables().hold(11);
    struct Case {
        std::string json;
        std::string error;
    };
    const std::string section = R"({"sections": [[0, -1, 0]], "fired": 0, "commanded": false})";
    const Case cases[] = {
        {R"({"uber": {"12": )" + std::string(section) + "}, \"breakables\": []}", "objects: bad uber section of 12"},
        {R"({"uber": {"x1": {}}})", "objects: stoi"},
        {R"({"breakables": [[1, 3, 0, 0, 0, 0]], "hazards": []})", "objects: bad breakable phase"},
        {R"({"physics": {"version": 1, "state": "abc"}, "hazards": []})", "objects: odd physics state"},
        {R"({"physics": {"version": 1, "state": "0A"}})", "objects: bad physics state"},
        {R"({"held": "4"})", ""},
    };
    for (const Case& c : cases) {
        const std::string got = loadError(world, Json::parse(c.json));
        if (c.error.empty()) {
            EXPECT_TRUE(got.starts_with("objects: ")) << got;
        } else {
            EXPECT_EQ(got, c.error) << c.json;
        }
        EXPECT_EQ(world.breakables().states().size(), 1u) << c.json;
        EXPECT_EQ(world.hazards().primitives().size(), 2u) << c.json;
        EXPECT_EQ(world.hazards().pendingPositions().size(), 1u) << c.json;
        EXPECT_EQ(world.portables().held(), 11) << c.json;
    }
    // A valid section of four values, a key with letters after its digits,
    // and a physics state of another version are read.
    EXPECT_EQ(loadError(world, Json::parse(R"({"uber": {"12ab": {"sections": [[0, -1, 0, 0]], "fired": 0, "commanded": false}},
                                               "physics": {"version": 2, "state": "Z"}})")),
              "");
    EXPECT_TRUE(world.uber().pendingStates().contains(12));
}

TEST(ObjectsSnapshot, ARoundTripWritesTheSameBytes) {
    UberWorld a({101, 102, 103});
    ASSERT_TRUE(a.make(101));
    a.ticks(3);
    a.world.portables().hold(102);
    a.world.portables().stowedForTest() = {103};
    a.world.portables().insertionsForTest()[5] = Insertion{101, -1, 1};
    a.world.portables().slidesForTest()[101] = 0.75f;
    a.world.portables().everInsertedForTest() = {5};
    a.world.breakables().statesForTest()[9] = BreakableState{BreakablePhase::Breaking, 0, 0, 12.5f, 1.0f};
    a.world.uber().pendingStatesForTest()[77] =
        Json::parse(R"({"sections": [[0, -1, 0, 0]], "fired": 3, "commanded": true})");
    const Json saved = a.world.saveObjects();
    EXPECT_EQ(saved.at("uber").at("77").at("fired"), 3); // never asked for: written back as read

    UberWorld b({101, 102, 103});
    b.world.loadObjects(saved);
    // The settle before time moves: the uber objects made again, the bodies
    // rebuilt and a step of no time applying the recording.
    ASSERT_TRUE(b.make(101));
    b.world.tickObjects(0.0f);
    EXPECT_EQ(b.world.saveObjects().dump(), saved.dump());
}

} // namespace
} // namespace qz::game
