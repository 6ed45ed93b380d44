#include "app/digest/StateDigest.h"

#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"
#include "support/ai/EnemyRoster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

} // namespace
} // namespace qz::app
