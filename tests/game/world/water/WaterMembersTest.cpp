// The World's water members on a one-unit world: modifiers (the rate rule,
// clamps, read-back), damage zones, the per-tick step and the lookup by uid.
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <bit>

namespace qz::game {
namespace {

constexpr uint16_t kId = 651;
constexpr float kFloor = -150.0f, kTop = 0.0f;
const glm::vec3 kOrigin{1000.0f, -2000.0f, 300.0f};

/// Where the two other pools lie from the live one (x, y).
constexpr glm::vec2 kBeside(3000.0f, 0.0f);

/// A pool volume of `bytes` bytes, its box moved by `shift` in x and y.
formats::MarkupItem volume(uint16_t id, size_t bytes, glm::vec2 shift = glm::vec2(0.0f)) {
    formats::MarkupItem m;
    m.kind = 10;
    m.id = id;
    m.points.assign(bytes / 12, glm::vec3(0.0f));
    m.points[0] = glm::vec3(shift, 0.0f) + glm::vec3(-500, -500, kFloor);
    m.points[1] = glm::vec3(shift, 0.0f) + glm::vec3(500, 500, kTop);
    if (m.points.size() > 4) { // the same box as an oriented one: centre, half extents, heading 0
        m.points[2] = glm::vec3(shift, 0.5f * (kFloor + kTop));
        m.points[3] = glm::vec3(500, 500, 0.5f * (kTop - kFloor));
        m.points[4] = glm::vec3(1.0f, 0.0f, 0.0f);
    }
    if (m.points.size() > 16) {
        m.points[13] = {500, 0, -75};         // T
        m.points[14] = {-500, 0, -75};        // F
        m.points[15] = {2.0f, 200.0f, 1.0f};  // speed, radius, horizontal
        m.points[16] = {302.0f, 301.0f, 9.0f}; // groups F, T and the word modifiers clear
    }
    return m;
}

struct WaterWorld {
    AnimLibrary library;
    std::unique_ptr<World> world =
        std::make_unique<World>(collision::CollisionMesh{}, &library, Spawn{}, PlayerTuning{});
    World& w = *world;

    WaterWorld() {
        LoadedUnit u;
        u.name = "pool";
        u.offset = kOrigin;
        u.collision.markups = {volume(7, 24, kBeside), volume(kId, 204), volume(8, 192, -kBeside)};
        u.placements = {{.uid = 40, .introId = 302, .position = {-400, 0, -70}},
                        {.uid = 41, .introId = 301, .position = {400, 10, -80}},
                        {.uid = 42, .introId = 77, .position = {0, 0, -20}}};
        w.units().loadedForTest() = {u};
        w.rebuildCollision();
        w.combat().health().health = 1000.0f;
    }
    formats::MarkupItem& live() { return w.units().collision().markups[w.units().loaded()[0].markupBase + 1]; }
    int liveIndex() const { return int(w.units().loaded()[0].markupBase + 1); }
    bool call(unsigned member, std::vector<int> args, unsigned& out, int uid = kId) {
        return slot(uid, "watervolumebase", member, args, out);
    }
    float readLevel() {
        unsigned out = 0;
        EXPECT_TRUE(call(4, {}, out));
        return std::bit_cast<float>(out);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            w.water().tickWaterDamage(1.0f / 60.0f, w.waterUnits(), w.waterPlayer(), w.enemies(), w.waterPlayerDamage());
    }
    /// The runtime's water slot as the World binds it.
    bool slot(int uid, std::string_view className, unsigned member, std::span<const int> args, unsigned& out) {
        return w.water().waterMember(uid, className, member, args, out, w.waterUnits(), w.waterPlayer());
    }
    std::pair<const formats::MarkupItem*, const LoadedUnit*> byId(int id) const {
        return waterVolumeById(id, w.units().loaded(), w.units().collision().markups);
    }
};

TEST(WaterMembers, LookupTakesTheLow16BitsAndOnlyVolumesWithACurrent) {
    WaterWorld t;
    EXPECT_EQ(t.byId(kId).first, &t.live());
    EXPECT_EQ(t.byId(0x70000 | kId).first, &t.live());
    EXPECT_EQ(t.byId(8).first, nullptr); // 192 bytes: no current
    EXPECT_EQ(t.byId(7).first, nullptr);
    unsigned out = 5;
    EXPECT_FALSE(t.call(1, {10, 1}, out, 8));
    EXPECT_FALSE(t.call(1, {10}, out)); // too few arguments
    EXPECT_FALSE(t.call(2, {40}, out));
    EXPECT_EQ(out, 5u);

    // A uid past 16 bits keys its modifier by the volume's id, so the live
    // volume (and every later rebuild) finds it.
    ASSERT_TRUE(t.call(1, {0, 0}, out, 0x70000 | kId));
    EXPECT_EQ(t.w.water().waterModifiers().count(kId), 1u);
    EXPECT_EQ(t.w.water().waterModifiers().size(), 1u);
    t.ticks(1);
    EXPECT_EQ(t.live().points[1].z, kFloor + kOrigin.z);
    t.w.rebuildCollision();
    EXPECT_EQ(t.live().points[1].z, kFloor + kOrigin.z);
}

TEST(WaterMembers, SetLevelClampsAndTheRateRuleDecidesTheSpeed) {
    // Levels in script units (x 3.1605, rounded) above the floor; rates in
    // script units per 1/30 s.
    const struct {
        std::vector<std::vector<int>> calls; ///< member 1 arguments, in order
        float target;
        float rate;
    } cases[] = {
        {{{10, 0}}, kFloor + 32.0f, (kFloor + 32.0f - kTop) * 100.0f}, // rate 0: next tick
        {{{10, 2}}, kFloor + 32.0f, -6.0f},                            // down: -k
        {{{-5, 2}}, kFloor, -6.0f},                                    // negative level: the floor
        {{{1000, 2}}, kFloor + 150.0f, -6.0f},                         // above the top: clamped there (no way to go: -k)
        {{{10, 2}, {5, 3}}, kFloor + 16.0f, -6.0f},                    // k + rate against the way: the old rate stays
        {{{10, 2}, {1000, 3}}, kFloor + 150.0f, -9.0f},                // at the target already: -k
    };
    for (const auto& c : cases) {
        WaterWorld t;
        unsigned out = 0;
        for (const std::vector<int>& args : c.calls) ASSERT_TRUE(t.call(1, args, out));
        const WaterModifier& m = t.w.water().waterModifiers().at(kId);
        EXPECT_EQ(m.targetLevel, c.target);
        EXPECT_EQ(m.rate, c.rate) << c.calls.size();
        EXPECT_EQ(m.level, kTop); // moves only with the ticks
    }
}

TEST(WaterMembers, LevelMovesWithTheTicksAndIsAppliedToTheLiveVolume) {
    WaterWorld t;
    unsigned out = 0;
    ASSERT_TRUE(t.call(1, {0, 2}, out)); // to the floor at 6 units per 1/30 s
    EXPECT_FLOAT_EQ(t.readLevel(), (kTop - kFloor) * 0.31640562f); // still the old level
    const WaterModifier& m = t.w.water().waterModifiers().at(kId);
    EXPECT_EQ(m.fromGroup, 302);
    EXPECT_EQ(m.toGroup, 301);
    EXPECT_EQ(m.from, glm::vec3(-500, 0, -75));
    // Applied at once: the word cleared, the points over the unit origin.
    EXPECT_EQ(t.live().points[16].z, 0.0f);
    EXPECT_EQ(t.live().points[13], glm::vec3(500, 0, -75) + kOrigin);
    t.ticks(1);
    EXPECT_FLOAT_EQ(m.level, kTop - 3.0f); // dt x rate x 30
    EXPECT_FLOAT_EQ(t.live().points[1].z, kTop - 3.0f + kOrigin.z);
    t.ticks(49);
    EXPECT_EQ(m.level, kFloor);
    EXPECT_EQ(m.rate, 0.0f);
    EXPECT_EQ(t.live().points[1].z, kFloor + kOrigin.z);
    // Going up again: first k, then k added to the old rate.
    ASSERT_TRUE(t.call(1, {1000, 2}, out));
    EXPECT_EQ(m.rate, 6.0f);
    ASSERT_TRUE(t.call(1, {1000, 3}, out));
    EXPECT_EQ(m.rate, 15.0f);
    EXPECT_EQ(m.targetLevel, kTop);
    // A volume taken in again (a rebuild) gets its modifier back.
    t.w.rebuildCollision();
    EXPECT_EQ(t.live().points[1].z, kFloor + kOrigin.z);
}

TEST(WaterMembers, CurrentAndLevelToAPlacedObject) {
    WaterWorld t;
    unsigned out = 0;
    ASSERT_TRUE(t.call(0, {41, 40, 5}, out)); // from 41's tag to 40's
    WaterModifier& m = t.w.water().levelsForTest().modifiers.at(kId);
    EXPECT_EQ(m.fromGroup, 301);
    EXPECT_EQ(m.toGroup, 302);
    EXPECT_EQ(m.speed, 5.0f);
    EXPECT_EQ(m.from, glm::vec3(400, 10, -80));
    EXPECT_EQ(m.to, glm::vec3(-400, 0, -70));
    EXPECT_EQ(t.live().points[15].x, 5.0f);
    ASSERT_TRUE(t.call(0, {41, 99, 5}, out)); // a missing placement changes nothing
    EXPECT_EQ(m.toGroup, 302);
    ASSERT_TRUE(t.call(3, {-1}, out));
    EXPECT_EQ(m.speed, 5.0f);
    ASSERT_TRUE(t.call(3, {0}, out));
    EXPECT_EQ(m.speed, 0.0f);
    ASSERT_TRUE(t.call(2, {42, 0}, out)); // level to the placement's z, no clamp
    EXPECT_EQ(m.targetLevel, -20.0f);
    EXPECT_FALSE(t.call(9, {}, out));
}

TEST(WaterDamage, ZonesHitThePlayerInTheirWaterEveryTickOfTheirLife) {
    WaterWorld t;
    unsigned out = 0;
    t.w.player().current.position = glm::vec3(0, 0, -100) + kOrigin; // in the live volume
    ASSERT_TRUE(t.slot(kId, "modifiable", 1, std::vector<int>{5, 60}, out));
    t.ticks(119);
    EXPECT_EQ(t.w.combat().health().health, 1000.0f - 119 * 5.0f);
    ASSERT_EQ(t.w.water().waterDamage().size(), 1u);
    t.ticks(1); // the last tick still hits
    EXPECT_EQ(t.w.combat().health().health, 400.0f);
    EXPECT_TRUE(t.w.water().waterDamage().empty());
    t.ticks(5);
    EXPECT_EQ(t.w.combat().health().health, 400.0f);

    // Out of the water (his search finds another item, or he is above the
    // surface) he takes nothing.
    ASSERT_TRUE(t.slot(kId, "modifiable", 1, std::vector<int>{5, 60}, out));
    t.w.player().current.position = glm::vec3(kBeside, -100) + kOrigin; // in volume 7
    t.ticks(1);
    t.w.player().current.position = glm::vec3(0, 0, 1) + kOrigin;
    t.ticks(1);
    EXPECT_EQ(t.w.combat().health().health, 400.0f);
}

TEST(WaterDamage, AnythingButTwoPositiveArgumentsRemovesTheZone) {
    const std::vector<std::vector<int>> removing = {{5}, {5, 0}, {-1, 30}, {5, 30, 1}, {}};
    for (const std::vector<int>& args : removing) {
        WaterWorld t;
        unsigned out = 0;
        t.w.water().levelsForTest().damage[kId] = {1.0f, 10.0f};
        EXPECT_TRUE(t.slot(kId, "modifiable", 1, args, out));
        EXPECT_TRUE(t.w.water().waterDamage().empty()) << args.size();
    }
}

TEST(WaterMembers, PlayerMembersAnswerTheWaterAndBikeQuestions) {
    WaterWorld t;
    unsigned out = 9;
    t.w.player().current.position = glm::vec3(2.0f * kBeside, -100) + kOrigin;
    EXPECT_TRUE(t.slot(kId, "vessrabase", 3, {}, out));
    EXPECT_EQ(out, 0u); // his search finds nothing
    t.w.player().current.position = glm::vec3(0, 0, -100) + kOrigin;
    EXPECT_TRUE(t.slot(kId, "vessrabase", 3, {}, out));
    EXPECT_EQ(out, 1u);
    EXPECT_TRUE(t.slot(kId, "vessrabase", 54, {}, out));
    EXPECT_EQ(out, 0u); // riding nothing
    EXPECT_TRUE(t.slot(12, "vessrabase", 6, {}, out));
    EXPECT_EQ(out, 0u); // touching nothing
}

} // namespace
} // namespace qz::game
