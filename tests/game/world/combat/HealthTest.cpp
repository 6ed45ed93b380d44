// The player's health: damage priorities, fall damage and regeneration
// against figures worked in double precision, the maximum health,
// tailoring, weapons given and the death that rebuilds the combat record.

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

struct CombatWorld {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
};

TEST(PlayerHealthDamage, PriorityWindowAndRefusals) {
    struct Case {
        const char* what;
        int running; ///< kind of a running reaction, -1 none
        float health;
        int kind;
        float amount;
        bool applied;
    };
    const Case cases[] = {
        {"amount 0", -1, 1000.0f, 6, 0.0f, false},
        {"dead", -1, 0.0f, 8, 10.0f, false},
        {"second blast in the window", 2, 1000.0f, 2, 10.0f, false},
        {"drowning beats a blast", 2, 1000.0f, 3, 10.0f, true},
        {"kind 5 always", 5, 1000.0f, 5, 10.0f, true},
        {"kind 8 always", 5, 1000.0f, 8, 10.0f, true},
        {"kind outside the table", 0, 1000.0f, 11, 10.0f, false},
        {"no reaction running", -1, 1000.0f, 0, 10.0f, true},
    };
    for (const Case& c : cases) {
        PlayerHealth h;
        h.health = c.health;
        h.clock = 4.0;
        if (c.running >= 0) {
            h.lastKind = c.running;
            h.reactionTimer = 0.5f;
        }
        const PlayerHealth before = h;
        EXPECT_EQ(h.applyDamage(c.kind, c.amount), c.applied) << c.what;
        if (c.applied) {
            EXPECT_FLOAT_EQ(h.health, c.health - c.amount) << c.what;
            EXPECT_EQ(h.lastKind, c.kind) << c.what;
            EXPECT_DOUBLE_EQ(h.regenStart, 5.5) << c.what;
            EXPECT_EQ(h.reactionTimer, 1.0f) << c.what;
        } else {
            EXPECT_EQ(h.health, before.health) << c.what;
            EXPECT_EQ(h.lastKind, before.lastKind) << c.what;
            EXPECT_EQ(h.regenStart, before.regenStart) << c.what;
        }
    }
}

TEST(PlayerHealthDamage, FallDamageAgainstDoublePrecision) {
    const PlayerHealth h;
    const auto reference = [&](double v) {
        const double m = 1000.0, start = 1280.03, half = 1817.32, full = 2215.55;
        if (v > full) return m;
        if (v > half) return 0.5 * m + (v - half) * 0.5 * m / (full - half);
        if (v > start) return 0.5 * m * (v - start) / (half - start);
        return 0.0;
    };
    for (const double v : {1000.0, 1280.03, 1500.0, 1817.32, 2000.0, 2215.55, 2300.0})
        EXPECT_NEAR(fallDamage(h, float(v)), reference(v), 0.01) << v;
    EXPECT_NEAR(fallDamage(h, 1817.32f), 500.0, 0.01);
    EXPECT_NEAR(fallDamage(h, 2000.0f), 729.3, 0.1);

    PlayerHealth landed;
    tickHealth(landed, 2300.0f, 1.0f / 60.0f);
    EXPECT_LE(landed.health, 0.0f);
    EXPECT_EQ(landed.lastKind, 8);
}

TEST(PlayerHealthDamage, RegenerationReachesTheCapAfterItsDuration) {
    PlayerHealth h;
    h.health = 100.0f;
    h.regenFrom = 100.0f;
    h.regenStart = 1.5; // a hit at clock 0
    const double dt = 1.0 / 60.0;
    double clock = 0.0;
    // Reference: the eased curve in double precision at each tick.
    const auto expected = [&](double c) {
        if (c <= 1.5) return 100.0;
        const double u = (c - 1.5) / 13.333333, e = 0.7, cap = 250.0;
        const double g = u >= 1.0 ? cap : (e * u * u * u + (1.0 - e) * u) * cap;
        return std::min(g + 100.0, cap);
    };
    for (int i = 0; i < 60 * 16; ++i) {
        tickHealth(h, 0.0f, float(dt));
        clock += dt;
        ASSERT_NEAR(h.health, expected(clock), 0.05) << "tick " << i;
    }
    EXPECT_FLOAT_EQ(h.health, 250.0f); // never past regenFraction x maxHealth
}

TEST(PlayerHealthDamage, OverMaximumSinksBack) {
    PlayerHealth h;
    h.health = 1200.0f;
    tickHealth(h, 0.0f, 1.0f);
    EXPECT_NEAR(h.health, 1200.0f - 400.0f / 30.0f, 0.001); // (1.4 - 1) x 1000 per 30 s
    for (int i = 0; i < 40; ++i) tickHealth(h, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(h.health, 1000.0f);
}

TEST(Tailoring, MaximumHealthAmmunitionAndGrenades) {
    CombatWorld w;
    EXPECT_FLOAT_EQ(w.world.maxHealth(), 1000.0f);
    w.world.combat().state().reserve[1] = 400;
    w.world.combat().state().reserve[0] = 999;
    w.world.combat().grenades() = 9;
    w.world.applyTailoring({2, 2, 2, 2, 2});
    EXPECT_FLOAT_EQ(w.world.combat().health().maxHealth, 800.0f);
    EXPECT_FLOAT_EQ(w.world.combat().health().health, 800.0f);
    EXPECT_EQ(w.world.combat().state().reserve[1], w.world.weaponTuning()[1].maxReserve[2]);
    EXPECT_EQ(w.world.combat().state().reserve[0], 999); // no cap for the pistols
    EXPECT_EQ(w.world.combat().grenades(), 4);
    EXPECT_EQ(w.world.enemies().difficulty, 2);
    EXPECT_FLOAT_EQ(w.world.player().tuning.badAttachTime, 0.5f);
    const script::Experience& scripts = w.world.script().gameState().experience;
    EXPECT_EQ(scripts.levels, (std::array<int32_t, 5>{2, 2, 2, 2, 2}));
    EXPECT_EQ(scripts.value, 2);

    w.world.combat().health().health = 400.0f; // half of 800
    w.world.applyTailoring({1, 1, 1, 1, 1});
    EXPECT_FLOAT_EQ(w.world.combat().health().health, 500.0f);
    // Levels are stored as given, used clamped.
    w.world.applyTailoring({7, -3, 9, 0, 1});
    EXPECT_EQ(w.world.combat().health().tailoring[0], 7);
    EXPECT_FLOAT_EQ(w.world.combat().health().maxHealth, 800.0f);
    EXPECT_EQ(w.world.enemies().difficulty, 2);
    EXPECT_FLOAT_EQ(w.world.player().tuning.badAttachTime, 3.0f);
    EXPECT_EQ(scripts.levels, (std::array<int32_t, 5>{7, -3, 9, 0, 1}));
    EXPECT_EQ(scripts.value, 1); // the levels differ: the overall level stays
    w.world.applyTailoring({-1, -1, -1, -1, -1});
    EXPECT_EQ(scripts.value, 1); // equal but negative: it stays too
    EXPECT_EQ(w.world.enemies().difficulty, 0);
}

TEST(GiveWeapon, ReplacesTheSecondaryAndCapsTheReserve) {
    CombatWorld w;
    PlayerCombat& c = w.world.combat().state();
    c.secondary = c.weapon = c.want = 1;
    c.clip[2] = {0, 0};
    w.world.giveWeapon(2, 90);
    EXPECT_EQ(c.secondary, 2);
    EXPECT_EQ(c.weapon, 2);
    EXPECT_EQ(c.want, 2);
    EXPECT_EQ(c.clip[2].first, w.world.weaponTuning()[2].clipSize);
    EXPECT_EQ(c.reserve[2], std::min(90, w.world.weaponTuning()[2].maxReserve[1]));
    w.world.giveWeapon(4, 10);
    EXPECT_TRUE(w.world.script().gameState().playerFlags.contains("wp_vuzovozivu"));
    EXPECT_EQ(c.secondary, 2);
}

TEST(PlayerDeath, RebuildsTheRecordKeepingWeaponsAndAmmunition) {
    CombatWorld w;
    PlayerCombat& c = w.world.combat().state();
    c.weapon = 1;
    c.secondary = 1;
    c.want = 0;
    c.drawn = true;
    c.reserve[1] = 77;
    c.clip[1] = {3, 4};
    c.rng = 99;
    c.healthPacksUsed = 2;
    c.adrenaline = 0.5f;
    w.world.killPlayer();
    EXPECT_EQ(w.world.combat().health().health, 0.0f);
    startDeath(w.world.combat(), w.world.combatView(), w.world.player());
    EXPECT_EQ(w.world.player().current.state, player_state::kDead);
    EXPECT_EQ(w.world.player().current.clip, "death_toknee");
    EXPECT_EQ(c.weapon, 1);
    EXPECT_EQ(c.want, 1);
    EXPECT_FALSE(c.drawn);
    EXPECT_EQ(c.reserve[1], 77);
    EXPECT_EQ(c.clip[1], (std::pair<int32_t, int32_t>{3, 4}));
    EXPECT_EQ(c.rng, 99u);
    EXPECT_EQ(c.healthPacksUsed, 0);
    EXPECT_EQ(c.adrenaline, 0.0f);
    EXPECT_EQ(c.deathTime, 0.0f);
    // The dead state only runs the death timer; the restart follows 3 s later.
    int ticks = 0;
    while (!w.world.progress().restorePending() && ticks < 400) {
        w.world.tickCombat(Actions{}, 1.0f / 60.0f);
        ++ticks;
    }
    EXPECT_GE(ticks, 180);
    EXPECT_LE(ticks, 181); // 3 s summed in float steps
    EXPECT_NEAR(c.deathTime, 3.0f, 0.02f);
}

TEST(PlayerDeath, ClipByLastDamageKind) {
    CombatWorld w;
    w.world.combat().health().lastKind = 3;
    w.world.player().current.waterIndex = -1;
    EXPECT_EQ(deathClip(w.world.combat(), w.world.combatView()), "death_toknee"); // drowned outside any water volume
    w.world.player().current.waterIndex = 0;
    EXPECT_EQ(deathClip(w.world.combat(), w.world.combatView()), "death_drown");
    w.world.combat().health().lastKind = 8;
    EXPECT_EQ(deathClip(w.world.combat(), w.world.combatView()), "death_fall_normal");
}

} // namespace
} // namespace qz::game
