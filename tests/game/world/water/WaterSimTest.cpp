// The ripple field on a World with one pool: inactive without water, the
// player's periodic ripple, impulses that move no water, field shifts,
// sleep, spray limits and a step against a double-precision reference.
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qz::game {
namespace {

struct PoolWorld {
    AnimLibrary library;
    std::unique_ptr<World> world =
        std::make_unique<World>(collision::CollisionMesh{}, &library, Spawn{}, PlayerTuning{});
    World& w = *world;

    explicit PoolWorld(bool water = true) {
        LoadedUnit u;
        u.name = "pool";
        if (water) {
            formats::MarkupItem m;
            m.kind = 10;
            m.id = 3;
            m.points.assign(13, glm::vec3(0.0f)); // 156 bytes: box and (flat) waves
            m.points[0] = {-30000, -2000, -150};
            m.points[1] = {30000, 2000, 0};
            u.collision.markups = {m};
        }
        w.units().loadedForTest() = {u};
        w.rebuildCollision();
        place({0, 0, -60});
        w.previousPlayerForTest() = w.player().current;
    }
    void place(glm::vec3 p) { w.player().current.position = p; }
    void tick() {
        w.water().tickWater(w.waterTickView(), 1.0f / 60.0f);
        w.previousPlayerForTest() = w.player().current;
        w.setTicks(w.ticks() + 1);
    }
    double total() const {
        return std::accumulate(w.water().sim().height_.begin(), w.water().sim().height_.end(), 0.0);
    }
};

TEST(WaterSim, WithoutWaterStaysInactiveAndHandsOnNothing) {
    PoolWorld t(false);
    for (int i = 0; i < 10; ++i) t.tick();
    EXPECT_FALSE(t.w.water().sim().hasWater_);
    EXPECT_FALSE(t.w.water().sim().active_);
    EXPECT_TRUE(t.w.water().sim().droplets_.empty());
    EXPECT_EQ(t.w.water().sim().steps_, 0u);
    t.w.water().simForTest().addImpulse({0, 0}, 10, 50); // dropped while inactive
    EXPECT_EQ(t.total(), 0.0);
}

TEST(WaterSim, StandingPlayerRipplesEvery1Point2SecondsAndMovesNoWater) {
    PoolWorld t;
    t.tick();
    EXPECT_TRUE(t.w.water().sim().hasWater_);
    EXPECT_EQ(t.w.water().sim().originX_, -128);
    EXPECT_EQ(t.w.water().sim().level_, 0.0f);
    EXPECT_GT(t.w.water().sim().idle_, 8.0f); // asleep until the first ripple
    float lastRipple = t.w.water().sim().lastRipple_;
    int ripples = 0;
    for (int i = 0; i < 150; ++i) {
        t.tick();
        if (t.w.water().sim().lastRipple_ != lastRipple) ++ripples, lastRipple = t.w.water().sim().lastRipple_;
    }
    EXPECT_EQ(ripples, 2); // at 1.2 s and 2.4 s
    EXPECT_LT(t.w.water().sim().idle_, 8.0f);
    EXPECT_NEAR(t.total(), 0.0, 0.5); // the impulses move no water, nor do the steps
    const std::vector<float>& heights = t.w.water().sim().height_;
    EXPECT_TRUE(std::any_of(heights.begin(), heights.end(), [](float h) { return h != 0.0f; }));
}

TEST(WaterSim, WalkingOneCellShiftsTheFieldAndATeleportResetsIt) {
    PoolWorld t;
    t.tick();
    const std::vector<float> before = t.w.water().sim().height_;
    t.place({25.6f, 0, -60});
    t.w.previousPlayerForTest() = t.w.player().current; // no speed: no wake
    t.w.water().simForTest().idle_ = 9.0f;                  // asleep: no step mixes the comparison
    t.w.water().simForTest().lastRipple_ = t.w.water().sim().elapsed_ + 1.0f;
    t.tick();
    EXPECT_EQ(t.w.water().sim().originX_, -127);
    for (int r = 1; r < 255; ++r)
        for (int c = 0; c < 255; ++c)
            ASSERT_EQ(t.w.water().sim().height_[size_t(r * 256 + c)], before[size_t(r * 256 + c + 1)]);
    t.place({256 * 25.6f * 3, 0, -60});
    t.w.previousPlayerForTest() = t.w.player().current;
    t.tick();
    EXPECT_EQ(t.w.water().sim().originX_, 768 - 128);
}

TEST(WaterSim, SprayNeverExceeds256AndRepeatsFromTheSameSeed) {
    WaterSim a, b;
    a.spawnSpray(300, {0, 0}, 10, 100, 200, 5);
    b.spawnSpray(300, {0, 0}, 10, 100, 200, 5);
    EXPECT_EQ(a.droplets_.size(), 256u);
    EXPECT_EQ(a.rng_, b.rng_);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(a.droplets_[i].vz, b.droplets_[i].vz);
    // The first droplet's numbers from the xorshift sequence.
    uint32_t x = 0x9E3779B9u;
    const auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return double(x & 0xFFFFFFu) / 16777216.0;
    };
    WaterSim c;
    c.spawnSpray(1, {0, 0}, 10, 100, 200, 5);
    next();
    next();
    EXPECT_NEAR(c.droplets_[0].vz, (0.55 + 0.45 * next()) * 200.0, 1e-3);
    EXPECT_NEAR(c.droplets_[0].life, 0.35 + 0.4 * next(), 1e-6);
}

TEST(WaterSim, OneStepMatchesTheStencilInDouble) {
    WaterSim s;
    std::fill(s.stepMask_.begin(), s.stepMask_.end(), 1.0f);
    for (size_t i = 0; i < WaterSim::kCells; ++i) {
        s.height_[i] = float((i * 7919) % 97) * 0.1f - 4.0f;
        s.previous_[i] = float((i * 104729) % 89) * 0.1f - 4.0f;
        if (i % 13 == 0) s.stepMask_[i] = 0.0f;
    }
    const std::vector<float> h = s.height_, p = s.previous_, d = s.stepMask_;
    s.step();
    EXPECT_EQ(s.previous_, h);
    for (size_t i : {257u, 1000u, 33000u, 65278u}) {
        const double v = double(h[i]) - p[i];
        double lap = 0, vlap = 0;
        for (const size_t n : {i - 256, i - 1, i + 1, i + 256}) {
            lap += d[n] * (double(h[n]) - h[i]);
            vlap += d[n] * ((double(h[n]) - p[n]) - v);
        }
        const double want = (h[i] + 0.9583333 * v + 0.11111112 * lap + 0.005 * vlap - 0.0001 * h[i]) * d[i];
        EXPECT_NEAR(s.height_[i], want, 1e-4) << i;
    }
    EXPECT_EQ(s.height_[5], 0.0f);       // row 0
    EXPECT_EQ(s.height_[65535], 0.0f);   // row 255
}

} // namespace
} // namespace qz::game
