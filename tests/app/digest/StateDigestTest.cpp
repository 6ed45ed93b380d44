#include "app/digest/StateDigest.h"

#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"
#include "script/RuntimeFixture.h"
#include "support/ai/EnemyRoster.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz::app {
namespace {

constexpr uint64_t S = 0x14650FB0739D0383ull;
constexpr uint64_t P = 0x100000001B3ull;

// The reference mixes the Part's encodings step by step from raw bytes.
uint64_t mixByte(uint64_t h, uint8_t b) { return (h ^ b) * P; }
uint64_t mixWord(uint64_t h, const uint8_t* bytes) {
    uint64_t w = 0;
    for (int i = 7; i >= 0; --i) w = (w << 8) | bytes[i];
    return (h ^ w) * P;
}

TEST(StateHasher, EncodesValuesByTheirBytes) {
    {
        uint64_t h = S;
        StateHasher(h).f32(1.0f); // 0x3f800000: bytes 00 00 80 3f
        uint64_t r = S;
        for (uint8_t b : {0x00, 0x00, 0x80, 0x3f}) r = mixByte(r, b);
        EXPECT_EQ(h, r);
    }
    {
        uint64_t h = S;
        StateHasher(h).vec3({1.0f, 2.0f, -0.0f});
        const uint8_t xy[8] = {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40};
        uint64_t r = mixWord(S, xy);
        for (uint8_t b : {0x00, 0x00, 0x00, 0x80}) r = mixByte(r, b);
        EXPECT_EQ(h, r);
    }
    {
        uint64_t h = S;
        StateHasher(h).string("abcdefghij");
        uint64_t r = mixWord(S, reinterpret_cast<const uint8_t*>("abcdefgh"));
        r = mixByte(mixByte(r, 'i'), 'j');
        const uint8_t length[8] = {10, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(h, mixWord(r, length));
    }
    {
        // Two strings whose bytes run together the same way differ by their lengths.
        uint64_t a = S, b = S;
        StateHasher ha(a), hb(b);
        ha.string("ab");
        ha.string("c");
        hb.string("a");
        hb.string("bc");
        EXPECT_NE(a, b);
    }
}

TEST(StateHasher, NegativeZeroAndNaNPayloadsCount) {
    auto of = [](float v) {
        uint64_t h = S;
        StateHasher(h).f32(v);
        return h;
    };
    EXPECT_NE(of(0.0f), of(-0.0f));
    uint32_t bits = 0x7fc00001u;
    float nan1;
    std::memcpy(&nan1, &bits, 4);
    EXPECT_NE(of(nan1), of(std::nanf("")));
}

TEST(StateDigest, FoldsPartHashesFromTheSeed) {
    EXPECT_EQ(foldStateParts({}), S);
    const StatePart parts[] = {{"a", 5}, {"b", 7}};
    EXPECT_EQ(foldStateParts(parts), (((S ^ 5) * P) ^ 7) * P);
    const StatePart renamed[] = {{"x", 5}, {"y", 7}};
    EXPECT_EQ(foldStateParts(renamed), foldStateParts(parts));
    EXPECT_EQ(digestText(1), "0000000000000001");
    EXPECT_EQ(digestText(0xABCDEF0123456789ull), "abcdef0123456789");
}

const StatePart* find(const std::vector<StatePart>& parts, const std::string& name) {
    auto it = std::find_if(parts.begin(), parts.end(), [&](const StatePart& p) { return p.name == name; });
    return it == parts.end() ? nullptr : &*it;
}

TEST(StateDigest, FixedPartsComeFirstAndEachCounts) {
    auto world = fixtures::emptyWorld();
    const std::vector<StatePart> parts = stateParts(*world);
    ASSERT_GE(parts.size(), 4u);
    EXPECT_EQ(parts[0].name, "player");
    EXPECT_EQ(parts[1].name, "camera");
    EXPECT_EQ(parts[2].name, "bones");
    EXPECT_NE(find(parts, "held"), nullptr);
    const uint64_t base = stateDigest(*world);
    EXPECT_EQ(stateDigest(*world), base);

    world->setTicks(world->ticks() + 1);
    EXPECT_NE(stateDigest(*world), base);
    world->setTicks(world->ticks() - 1);
    world->cameras().cameraForTest().fov = -0.0f; // from 0.0
    EXPECT_NE(stateDigest(*world), base);
    world->cameras().cameraForTest().fov = 0.0f;
    world->pose().playerBonesForTest().push_back(glm::mat4(1.0f));
    EXPECT_NE(stateDigest(*world), base);
    world->pose().playerBonesForTest().clear();
    world->portables().hold(12);
    EXPECT_NE(stateDigest(*world), base);
    world->portables().letGo();
    EXPECT_EQ(stateDigest(*world), base);
}

TEST(StateDigest, AnEnemysHealthChangesOnlyItsOwnPart) {
    auto a = fixtures::emptyWorld();
    auto b = fixtures::emptyWorld();
    const auto type = testkit::plainEnemyType();
    testkit::addEnemy(a->enemies(), type, 41, {0, 0, 0}, 100.0f);
    testkit::addEnemy(b->enemies(), type, 41, {0, 0, 0}, 99.0f);
    testkit::addEnemy(a->enemies(), type, 42, {5, 0, 0}, 10.0f);
    testkit::addEnemy(b->enemies(), type, 42, {5, 0, 0}, 10.0f);
    const std::vector<StatePart> pa = stateParts(*a);
    const std::vector<StatePart> pb = stateParts(*b);
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
        EXPECT_EQ(pa[i].name, pb[i].name);
        if (pa[i].name == "enemy 41")
            EXPECT_NE(pa[i].hash, pb[i].hash);
        else
            EXPECT_EQ(pa[i].hash, pb[i].hash) << pa[i].name;
    }
    ASSERT_NE(find(pa, "enemy 42"), nullptr);
    EXPECT_NE(stateDigest(*a), stateDigest(*b));
}

TEST(StateDigest, PartNamesCarryIdsInAscendingMapOrder) {
    auto world = fixtures::emptyWorld();
    world->uber().statesForTest()[7];
    world->uber().statesForTest()[-3];
    world->portables().stowedForTest() = {5, 2};
    const std::vector<StatePart> parts = stateParts(*world);
    std::vector<std::string> names;
    for (const StatePart& p : parts)
        if (p.name.starts_with("uber ") || p.name.starts_with("stowed ")) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"uber -3", "uber 7", "stowed 5", "stowed 2"}));
}

// The water parts from raw bytes: each value written out by hand as the
// little-endian bytes of its bit pattern, then mixed by the Part's widths.
struct ByteStream {
    uint64_t h = S;
    void bytes4(uint32_t bits) {
        for (int i = 0; i < 4; ++i) h = mixByte(h, uint8_t(bits >> (8 * i)));
    }
    void vec3(uint32_t x, uint32_t y, uint32_t z) {
        uint8_t xy[8];
        for (int i = 0; i < 4; ++i) {
            xy[i] = uint8_t(x >> (8 * i));
            xy[4 + i] = uint8_t(y >> (8 * i));
        }
        h = mixWord(h, xy);
        bytes4(z);
    }
};

TEST(StateDigest, WaterPartsHashModifiersThenDamageZonesByTheirBytes) {
    auto world = fixtures::emptyWorld();
    game::WaterModifier m;
    m.level = 1.0f;                  // 0x3f800000
    m.targetLevel = 2.0f;            // 0x40000000
    m.rate = -0.0f;                  // 0x80000000
    m.fromGroup = 0x0102;            // bytes 02 01
    m.toGroup = -2;                  // bytes fe ff
    m.speed = 0.5f;                  // 0x3f000000
    m.from = {1.0f, 2.0f, 3.0f};     // 0x40400000
    m.to = {4.0f, 0.5f, -1.0f};      // 0x40800000, 0xbf800000
    world->water().levelsForTest().modifiers[12] = m;
    world->water().levelsForTest().modifiers[3] = game::WaterModifier{};
    world->water().levelsForTest().damage[5] = {3.0f, 0.5f};
    world->water().levelsForTest().damage[-4] = {0.0f, -0.0f};
    world->portables().stowedForTest() = {9};

    const std::vector<StatePart> parts = stateParts(*world);
    std::vector<std::string> tail;
    for (size_t i = parts.size() - 4; i < parts.size(); ++i) tail.push_back(parts[i].name);
    EXPECT_EQ(tail, (std::vector<std::string>{"water 3", "water 12", "water damage -4", "water damage 5"}))
        << "water after the bookkeeping parts, each map ascending";
    ASSERT_EQ(parts[parts.size() - 5].name, "stowed 9");

    ByteStream water;
    water.bytes4(12);
    for (uint32_t bits : {0x3f800000u, 0x40000000u, 0x80000000u}) water.bytes4(bits);
    for (uint8_t b : {0x02, 0x01, 0xfe, 0xff}) water.h = mixByte(water.h, b);
    water.bytes4(0x3f000000u);
    water.vec3(0x3f800000u, 0x40000000u, 0x40400000u);
    water.vec3(0x40800000u, 0x3f000000u, 0xbf800000u);
    EXPECT_EQ(find(parts, "water 12")->hash, water.h);

    ByteStream empty;
    empty.bytes4(3);
    for (int i = 0; i < 3; ++i) empty.bytes4(0);
    for (int i = 0; i < 4; ++i) empty.h = mixByte(empty.h, 0);
    empty.bytes4(0);
    empty.vec3(0, 0, 0);
    empty.vec3(0, 0, 0);
    EXPECT_EQ(find(parts, "water 3")->hash, empty.h);

    ByteStream damage;
    damage.bytes4(5);
    damage.bytes4(0x40400000u);
    damage.bytes4(0x3f000000u);
    EXPECT_EQ(find(parts, "water damage 5")->hash, damage.h);

    ByteStream negative;
    negative.bytes4(0xfffffffcu);
    negative.bytes4(0);
    negative.bytes4(0x80000000u);
    EXPECT_EQ(find(parts, "water damage -4")->hash, negative.h);
}

TEST(StateDigest, InsertionPartsFollowTheStowedOnesInKeyOrder) {
    auto world = fixtures::emptyWorld();
    world->portables().stowedForTest() = {9};
    world->portables().insertionsForTest()[20] = {7, 3, 1}; // only the receiver is hashed
    world->portables().insertionsForTest()[-2] = {5, -1, -1};
    world->portables().slidesForTest()[7] = 0.25f;    // 0x3e800000
    world->portables().everInsertedForTest() = {20, -2, 4};
    world->water().levelsForTest().damage[1] = {};

    const std::vector<StatePart> parts = stateParts(*world);
    std::vector<std::string> names;
    for (const StatePart& p : parts)
        if (p.name.starts_with("stowed ") || p.name.starts_with("inserted ") || p.name.starts_with("slide ") ||
            p.name.starts_with("placed ") || p.name.starts_with("water "))
            names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"stowed 9", "inserted -2", "inserted 20", "slide 7", "placed -2",
                                               "placed 4", "placed 20", "water damage 1"}));

    ByteStream inserted;
    inserted.bytes4(20);
    inserted.bytes4(7);
    EXPECT_EQ(find(parts, "inserted 20")->hash, inserted.h);
    ByteStream slide;
    slide.bytes4(7);
    slide.bytes4(0x3e800000u);
    EXPECT_EQ(find(parts, "slide 7")->hash, slide.h);
    ByteStream placed;
    placed.bytes4(0xfffffffeu);
    EXPECT_EQ(find(parts, "placed -2")->hash, placed.h);
}

TEST(StateDigest, BodyPartsFollowTheBonesInTheSceneListOrder) {
    auto world = fixtures::emptyWorld();
    physics::MassProperties mass;
    mass.mass = 2.0f;
    world->bodies().scene().addHingeBody(mass, glm::mat4(1.0f));
    mass.centreOfMass = {0.0f, 0.0f, 1.0f};
    world->bodies().scene().addHingeBody(mass, glm::mat4(1.0f));

    const std::vector<StatePart> parts = stateParts(*world);
    ASSERT_GE(parts.size(), 5u);
    EXPECT_EQ(parts[2].name, "bones");
    EXPECT_EQ(parts[3].name, "body 0");
    EXPECT_EQ(parts[4].name, "body 1");

    // Position, the rotation's 16 bytes as two words, the two velocities.
    const physics::HingeBodyState& b = world->bodies().scene().hingeBodies()[1];
    auto vec3 = [](uint64_t h, glm::vec3 v) {
        uint8_t bytes[12];
        std::memcpy(bytes, &v, 12);
        h = mixWord(h, bytes);
        for (int i = 8; i < 12; ++i) h = mixByte(h, bytes[i]);
        return h;
    };
    uint8_t rotation[16];
    std::memcpy(rotation, &b.rotation, 16);
    uint64_t r = vec3(S, b.position);
    r = mixWord(mixWord(r, rotation), rotation + 8);
    r = vec3(vec3(r, b.linearVelocity), b.angularVelocity);
    EXPECT_EQ(parts[4].hash, r);
    EXPECT_NE(parts[3].hash, parts[4].hash); // the second body's centre of mass sits higher
}

/// A scripted object the script runtime makes in unit "u1" from an install
/// whose object list names it.
struct ScriptedObject {
    ScriptedObject(game::World& w, int32_t uid, const std::string& name) {
        const std::string list = testkit::writeObjectList({{1u, name}});
        testkit::writeArchive(dir / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        w.script().loadPlayerScript(archive.get());
        testkit::script::ScriptUnit unit;
        unit.classes = {script::test::scriptClass(101, name)};
        unit.intros = {script::test::intro(uid, 1, 101)};
        w.script().syncUnits({script::test::unitRef("u1", unit, *archive)});
        object = w.script().findObject(uid);
    }
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    script::Object* object = nullptr;
};

void mixMat4(ByteStream& s, const glm::mat4& m) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&m[0][0]);
    for (int i = 0; i < 8; ++i) s.h = mixWord(s.h, bytes + 8 * i);
}

void mixWord64(ByteStream& s, uint64_t v) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(v >> (8 * i));
    s.h = mixWord(s.h, bytes);
}

std::vector<std::string> partNames(const game::World& world) {
    std::vector<std::string> names;
    for (const StatePart& p : stateParts(world)) names.push_back(p.name);
    return names;
}

TEST(StateDigest, PartsComeInTheOrderOfTheirKinds) {
    auto world = fixtures::emptyWorld();
    ScriptedObject door(*world, 5, "door");
    ASSERT_NE(door.object, nullptr);
    door.object->loose = true; // the physics step moves it: a dynamic object
    world->bodies().scene().addHingeBody(physics::MassProperties{.mass = 2.0f}, glm::mat4(1.0f));
    testkit::addEnemy(world->enemies(), testkit::plainEnemyType(), 41, {0, 0, 0}, 100.0f);
    world->uber().statesForTest()[5];
    world->portables().stowedForTest() = {9};
    world->water().levelsForTest().damage[1] = {};
    EXPECT_EQ(partNames(*world),
              (std::vector<std::string>{"player", "camera", "bones", "body 0", "dynamic 5", "object 5 door", "enemy 41",
                                        "uber 5", "held", "stowed 9", "water damage 1"}));
}

// A moving object's part is its world transform alone; an object's part
// ends with its script's word fields by slot (key and word as 8 single
// bytes) and the natives' properties by key (the key as one word, the value
// as 4 bytes); its graph record gives the state, the transition, the state's
// frames, the clip and the clip time, and nothing else of the graph counts.
TEST(StateDigest, ObjectPartsHoldTheirTransformsFieldsAndGraph) {
    auto world = fixtures::emptyWorld();
    ScriptedObject door(*world, 5, "door");
    ASSERT_NE(door.object, nullptr);
    script::Object& o = *door.object;
    ASSERT_NE(o.instance, nullptr);
    o.loose = true;
    o.motion = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    o.instance->fields = script::vm::FieldMap{{8u, 5u}, {4u, 0xfffffff9u}};
    o.instance->properties = {{-3, 9}, {10, -1}};

    std::vector<StatePart> parts = stateParts(*world);
    ByteStream dynamic;
    mixMat4(dynamic, o.placementMatrix() * o.motion); // no offset
    EXPECT_EQ(find(parts, "dynamic 5")->hash, dynamic.h);

    ByteStream object;
    object.bytes4(5);
    object.bytes4(uint32_t(o.state));
    mixWord64(object, std::bit_cast<uint64_t>(o.t));
    object.vec3(std::bit_cast<uint32_t>(o.position.x), std::bit_cast<uint32_t>(o.position.y),
                std::bit_cast<uint32_t>(o.position.z));
    object.vec3(0, 0, 0); // offset
    mixMat4(object, o.motion);
    for (uint8_t flag : {o.inside, o.hidden, o.dead}) object.h = mixByte(object.h, flag);
    ASSERT_FALSE(o.path || o.joint || o.graph);
    object.h = mixByte(object.h, 1); // loose
    for (uint32_t v : {4u, 0xfffffff9u, 8u, 5u}) object.bytes4(v);
    mixWord64(object, uint64_t(int64_t(-3)));
    object.bytes4(9);
    mixWord64(object, 10);
    object.bytes4(0xffffffffu);
    EXPECT_EQ(find(parts, "object 5 door")->hash, object.h);

    o.graph.emplace();
    const auto graphPart = [&] { return find(stateParts(*world), "object 5 door")->hash; };
    const uint64_t base = graphPart();
    const struct {
        const char* what;
        std::function<void(script::GraphState&)> change;
        bool counts;
    } changes[] = {
        {"state", [](script::GraphState& g) { g.state = 2; }, true},
        {"transition", [](script::GraphState& g) { g.transition = 1; }, true},
        {"state frames", [](script::GraphState& g) { g.stateFrames = 3.0f; }, true},
        {"clip", [](script::GraphState& g) { g.clip = 0; }, true},
        {"clip time", [](script::GraphState& g) { g.clipTime = 0.5; }, true},
        {"start state", [](script::GraphState& g) { g.startState = 1; }, false},
        {"loop", [](script::GraphState& g) { g.loop = true; }, false},
        {"amounts", [](script::GraphState& g) { g.amounts[3] = 1.0f; }, false},
        {"choice amount", [](script::GraphState& g) { g.choiceAmount = 1.0f; }, false},
        {"pending amount", [](script::GraphState& g) { g.pendingAmount = 1.0f; }, false},
    };
    for (const auto& c : changes) {
        const script::GraphState kept = *o.graph;
        c.change(*o.graph);
        EXPECT_EQ(graphPart() != base, c.counts) << c.what;
        *o.graph = kept;
    }
    EXPECT_EQ(graphPart(), base);
}

TEST(StateDigest, AnEnemysPartEndsWithItsPiecesAndRagdollMatrices) {
    auto world = fixtures::emptyWorld();
    game::ai::Enemy& e = testkit::addEnemy(world->enemies(), testkit::plainEnemyType(), 41, {1, 2, 3}, 50.0f);
    game::ai::EnemyState& s = e.state;
    s.mode = 7;
    s.yaw = 0.5f;
    s.clipTime = 1.25;
    s.clip = "walk";
    s.ragdollPhase = 4;
    s.pieces = {glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, 0.0f, 0.0f))};
    s.ragdoll = {glm::mat4(2.0f), glm::mat4(1.0f)};

    ByteStream r;
    r.bytes4(41);
    r.bytes4(7);
    r.vec3(0x3f800000u, 0x40000000u, 0x40400000u);
    r.bytes4(0x3f000000u);
    mixWord64(r, std::bit_cast<uint64_t>(1.25));
    r.bytes4(0x42480000u);
    const uint8_t walk[4] = {'w', 'a', 'l', 'k'};
    for (uint8_t b : walk) r.h = mixByte(r.h, b);
    mixWord64(r, 4);
    r.bytes4(4);
    for (const glm::mat4& m : {s.pieces[0], s.ragdoll[0], s.ragdoll[1]}) mixMat4(r, m);
    EXPECT_EQ(find(stateParts(*world), "enemy 41")->hash, r.h);
}

// The pose's bone matrices close the player part and make the bones part.
TEST(StateDigest, ThePlayerPartEndsWithThePoseThatTheBonesPartHolds) {
    auto world = fixtures::emptyWorld();
    const uint64_t bare = find(stateParts(*world), "player")->hash;
    const glm::mat4 a = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)), b(0.5f);
    world->pose().playerBonesForTest() = {a, b};
    ByteStream player{bare}, bones;
    for (const glm::mat4& m : {a, b}) {
        mixMat4(player, m);
        mixMat4(bones, m);
    }
    const std::vector<StatePart> parts = stateParts(*world);
    EXPECT_EQ(find(parts, "player")->hash, player.h);
    EXPECT_EQ(find(parts, "bones")->hash, bones.h);
}

// The item the player holds is named by its place in the merged markup
// list, but an item an object carries by that object and its index there:
// its place in the list depends on when the object's items joined it.
TEST(StateDigest, AnObjectsItemHeldIsNamedByTheObject) {
    const auto playerPart = [](int carriedAt, int held) {
        auto world = fixtures::emptyWorld();
        world->markup().setCarriedForTest({77, 1}, carriedAt);
        game::PlayerState s;
        s.attachMarkup = held;
        s.climbMarkup = held;
        world->player().current = s;
        return find(stateParts(*world), "player")->hash;
    };
    EXPECT_EQ(playerPart(3, 3), playerPart(6, 6)) << "the same item of object 77";
    EXPECT_NE(playerPart(3, 3), playerPart(3, 6)) << "another item";
    EXPECT_NE(playerPart(3, 2), playerPart(3, 4)) << "items of no object";
}

} // namespace
} // namespace qz::app
