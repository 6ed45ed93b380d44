#include "TickFixture.h"
#include "game/anim/AnimLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

using test::TickWorld;

/// A world whose player plays no clip: a reaction's clip is the one set.
struct DamageWorld : TickWorld {
    DamageWorld() { world.player().current.clip.clear(); }
    const std::string& clip() const { return world.player().current.clip; }
};

TEST(PlayerDamage, RefusalsSeverityAndPriorities) {
    struct Case {
        const char* what;
        int running;      ///< kind whose reaction shows, -1 none
        float health;
        int kind;
        float amount;
        bool applied;
        const char* clip; ///< "" no reaction
    };
    const Case cases[] = {
        {"dead player, heavy kind 6", -1, 0.0f, 6, 300.0f, false, ""},
        {"dead player, kind 8", -1, -5.0f, 8, 10.0f, false, ""},
        {"not positive", -1, 1000.0f, 3, 0.0f, false, ""},
        {"not positive blast", -1, 1000.0f, 2, -1.0f, false, ""},
        {"kind 6 at 250 is heavy", -1, 1000.0f, 6, 250.0f, true, "hit_mediumfront"},
        {"kind 6 at 249.9 is light", -1, 1000.0f, 6, 249.9f, true, "hit_light_front"},
        {"kind 6 at 99.9 has no reaction", -1, 1000.0f, 6, 99.9f, true, ""},
        {"kind 1 is light", -1, 1000.0f, 1, 5.0f, true, "hit_light_front"},
        {"kind 3 while kind 5 shows", 5, 1000.0f, 3, 5.0f, false, ""},
        {"kind 8 while kind 5 shows", 5, 1000.0f, 8, 5.0f, true, ""},
        {"kind 2 while kind 5 shows", 5, 1000.0f, 2, 5.0f, false, ""},
        {"kind 5 while kind 8 shows", 8, 1000.0f, 5, 5.0f, true, ""},
        {"kind 3 (4) over kind 4 (3)", 4, 1000.0f, 3, 5.0f, true, ""},
        {"kind 4 (3) under kind 3 (4)", 3, 1000.0f, 4, 5.0f, false, ""},
        {"kind 11 while anything shows", 0, 1000.0f, 11, 5.0f, false, ""},
        {"kind 1 over running kind 12", 12, 1000.0f, 1, 5.0f, true, "hit_light_front"},
        {"fatal heavy hit has no reaction", -1, 100.0f, 2, 500.0f, true, ""},
    };
    for (const Case& c : cases) {
        DamageWorld w;
        w.world.combat().health().health = c.health;
        if (c.running >= 0) {
            w.world.combat().health().reactionTimer = 0.5f;
            w.world.combat().health().lastKind = c.running;
        }
        const bool applied = w.world.damagePlayer(c.kind, c.amount, 100.0f, 0.0f); // from straight ahead
        EXPECT_EQ(applied, c.applied) << c.what;
        EXPECT_EQ(w.clip(), std::string(c.clip)) << c.what;
        if (applied) {
            EXPECT_EQ(w.world.combat().health().lastKind, c.kind) << c.what;
            EXPECT_FLOAT_EQ(w.world.combat().health().health, c.health - c.amount) << c.what;
            EXPECT_EQ(w.world.combat().health().reactionTimer, 1.0f) << c.what;
        } else {
            EXPECT_EQ(w.world.combat().health().health, c.health) << c.what;
        }
    }
}

TEST(PlayerDamage, FactorClocksAndHeadShotCancel) {
    DamageWorld w;
    w.world.combat().health().damageFactor = 2.0f;
    w.world.combat().health().clock = 10.0;
    w.world.combat().state().headShot.time = 0.2f;
    w.world.combat().state().slowMo = 0.5f;
    w.world.combat().state().headShot.clip = "guard";
    w.world.combat().state().timeScale = 0.3f;
    ASSERT_TRUE(w.world.damagePlayer(5, 10.0f, 0, 0));
    EXPECT_FLOAT_EQ(w.world.combat().health().health, 980.0f); // kind 5 uses the factor
    EXPECT_DOUBLE_EQ(w.world.combat().health().regenStart, 11.5);
    EXPECT_FLOAT_EQ(w.world.combat().health().regenFrom, 980.0f);
    EXPECT_EQ(w.world.combat().state().headShot.time, -1.0f);
    EXPECT_EQ(w.world.combat().state().slowMo, 0.0f);
    EXPECT_TRUE(w.world.combat().state().headShot.clip.empty());
    const TimeRamp& ramp = w.world.combat().state().ramps[0];
    EXPECT_EQ(ramp.to, 1.0f);
    EXPECT_FLOAT_EQ(ramp.duration, 1.0f / 3.0f); // the tuning's ramp time
    EXPECT_EQ(ramp.from, 0.3f);
    ASSERT_TRUE(w.world.damagePlayer(8, 10.0f, 0, 0));
    EXPECT_FLOAT_EQ(w.world.combat().health().health, 970.0f); // kind 8 ignores it
}

TEST(PlayerDamage, ReactionSideAndMirrorFollowTheBearing) {
    struct Case {
        glm::vec2 from;
        const char* clip;
        bool mirrored;
    };
    // The player faces +y (yaw pi/2); the source's bearing decides.
    const Case cases[] = {
        {{0, 100}, "hit_mediumfront", false},
        {{0, -100}, "hit_mediumback", false},
        {{-100, 0}, "hit_mediumright", true},
        {{100, 0}, "hit_mediumright", false},
    };
    for (const Case& c : cases) {
        DamageWorld w;
        w.world.player().current.yaw = float(M_PI / 2);
        w.world.player().current.velocity = {5, 5, 5};
        w.world.player().current.clip = "run";
        ASSERT_TRUE(w.world.damagePlayer(2, 10.0f, c.from.x, c.from.y));
        EXPECT_EQ(w.clip(), c.clip) << c.from.x << "," << c.from.y;
        EXPECT_EQ(w.world.player().current.clipMirror, c.mirrored) << c.from.x << "," << c.from.y;
        EXPECT_FALSE(w.world.player().current.clipLoop);
        EXPECT_EQ(w.world.player().current.state, 33);
        EXPECT_EQ(w.world.player().current.velocity, glm::vec3(0.0f));
    }
    DamageWorld swim;
    swim.world.player().current.state = 16;
    swim.world.player().current.waterIndex = 0;
    swim.world.damagePlayer(2, 10.0f, 100.0f, 0.0f);
    EXPECT_EQ(swim.clip(), "hit_mediumfront_swim");

    DamageWorld crouch;
    crouch.world.player().current.state = 20;
    EXPECT_TRUE(crouch.world.damagePlayer(2, 10.0f, 100.0f, 0.0f));
    EXPECT_TRUE(crouch.clip().empty());
    EXPECT_EQ(crouch.world.player().current.state, 20);
}

/// A damage-taker that records its hits.
class Target : public Damageable {
public:
    explicit Target(glm::vec3 at, float health = 100.0f) : at_(at), health_(health) {}
    glm::vec3 position() const override { return at_; }
    float radius() const override { return 10.0f; }
    float height() const override { return 0.0f; } // aim point = position
    float health() const override { return health_; }
    int faction() const override { return 1; }
    void applyDamage(const DamageEvent& event) override { hits.push_back(event); }
    std::vector<DamageEvent> hits;

private:
    glm::vec3 at_;
    float health_;
};

TEST(Blasts, DamageTakersFallOffWithDistanceAndArePushedByTheLiftAngle) {
    struct Case {
        glm::vec3 at;
        float lift;
        bool hit;
        double amount;
        glm::vec3 direction;
        glm::vec3 impulse;
    };
    // Blast: max 200, min 50, radius 100, near impulse 1000, far 200.
    const double s45 = std::sqrt(0.5);
    const Case cases[] = {
        {{0, 0, 0}, 45.0f, true, 200.0, {0, 0, 1}, {0, 0, float(s45 * 1000)}},
        {{100, 0, 0}, 45.0f, false, 0, {}, {}},
        {{50, 0, 0}, 90.0f, true, 125.0, {1, 0, 0}, {0, 0, 600}},
        {{0, 50, 0}, 0.0f, true, 125.0, {0, 1, 0}, {0, 600, 0}},
        {{30, 40, 0}, 45.0f, true, 125.0, {0.6f, 0.8f, 0}, {float(0.6 * s45 * 600), float(0.8 * s45 * 600), float(s45 * 600)}},
    };
    for (const Case& c : cases) {
        TickWorld t;
        t.world.player().current.position = {1e5f, 0, 0};
        Target target(c.at);
        Target dead(c.at, 0.0f);
        t.world.combat().damageables() = {&target, nullptr, &dead};
        t.world.applyBlast(BlastDefinition{200, 50, 100, 1000, 200, c.lift}, 0, glm::vec3(0.0f));
        EXPECT_TRUE(dead.hits.empty());
        ASSERT_EQ(target.hits.size(), c.hit ? 1u : 0u) << c.at.x << "," << c.at.y;
        if (!c.hit) continue;
        const DamageEvent& e = target.hits[0];
        EXPECT_NEAR(e.amount, c.amount, 1e-3);
        EXPECT_EQ(e.point, c.at);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(e.direction[k], c.direction[k], 1e-5) << k;
            EXPECT_NEAR(e.impulse[k], c.impulse[k], 1e-2) << k << " at " << c.at.x << "," << c.at.y;
        }
        EXPECT_EQ(e.severity, 2);
        EXPECT_EQ(e.damageType, 4);
        EXPECT_EQ(t.world.combat().blastPoints().size(), 1u);
    }
}

TEST(Blasts, PlayerTakesBlastDamageAndIsKnockedAway) {
    TickWorld t;
    t.world.player().current.position = {60, 0, -375}; // aim point 375 up: (60, 0, 0)
    AnimLibrary library; // the knock-down's clips
    library.clips.emplace("Hit_ThrownFront", anim::Clip{});
    library.clips.emplace("hitReact_thrownBack", anim::Clip{});
    t.world.setAnimsForTest(&library);
    t.world.applyBlast(BlastDefinition{200, 50, 100, 1000, 200, 60}, 0, glm::vec3(0.0f));
    // k = 0.6: damage 0.4 x 200 + 0.6 x 50 = 110; strength 0.4 x 1000 + 0.6 x 200 = 520.
    EXPECT_NEAR(t.world.combat().health().health, 1000.0 - 110.0, 1e-3);
    ASSERT_EQ(t.world.combat().melee().move, MeleeMove::knockDown);
    EXPECT_NEAR(t.world.combat().melee().vel.x, 520.0 * std::cos(60.0 * M_PI / 180.0), 1e-3);
    EXPECT_NEAR(t.world.combat().melee().vel.y, 0.0, 1e-6);
    t.world.setAnimsForTest(nullptr);
}

} // namespace
} // namespace qz::game
