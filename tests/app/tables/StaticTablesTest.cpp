#include "app/tables/StaticTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace qz::app {
namespace {

std::optional<std::string_view> pick(EnemyClipRole role, std::set<std::string> clips) {
    return pickEnemyClip(role, [&](std::string_view name) { return clips.contains(std::string(name)); });
}

TEST(EnemyClipAlternatives, RolesListTheirCandidatesInOrder) {
    const std::array<size_t, kEnemyClipRoles> counts{3, 5, 6, 7, 9, 7, 5, 1};
    for (int role = 0; role < kEnemyClipRoles; ++role)
        EXPECT_EQ(kEnemyClipAlternatives[size_t(role)].size(), counts[size_t(role)]) << "role " << role;
    EXPECT_EQ(kEnemyClipAlternatives[0].front(), "passive_idle");
    EXPECT_EQ(kEnemyClipAlternatives[4].back(), "simple_attack1");
    EXPECT_EQ(kEnemyClipAlternatives[7].front(), "spawn_from_pool");
}

TEST(EnemyClipAlternatives, TheFirstCandidateTheSetHoldsWins) {
    // Both spellings present: the misspelt one comes first in the list.
    EXPECT_EQ(pick(EnemyClipRole::AggressiveIdle, {"idle_aggressive", "idle_aggresive"}), "idle_aggresive");
    // One clip can serve two roles.
    const std::set<std::string> swimmer{"swim_forward_medium"};
    EXPECT_EQ(pick(EnemyClipRole::AggressiveIdle, swimmer), "swim_forward_medium");
    EXPECT_EQ(pick(EnemyClipRole::Run, swimmer), "swim_forward_medium");
    EXPECT_EQ(pick(EnemyClipRole::Walk, swimmer), std::nullopt);
    // A later candidate is taken only when the earlier ones are missing.
    EXPECT_EQ(pick(EnemyClipRole::Death, {"death", "dead_shot_front"}), "death");
    EXPECT_EQ(pick(EnemyClipRole::PoolSpawn, {}), std::nullopt);
    EXPECT_EQ(pickEnemyClip(EnemyClipRole(8), [](std::string_view) { return true; }), std::nullopt);
}

TEST(ChapterGear, GrowsWithTheChapter) {
    const std::set<std::string> gauntlets{"g_belt", "g_gauntletleft", "g_gauntletright"};
    std::set<std::string> hammer = gauntlets;
    hammer.insert("wp_vuzovozivu");
    const struct {
        int chapter;
        std::set<std::string> gear;
    } cases[] = {{-2, {}}, {0, {}}, {4, {}}, {5, gauntlets}, {6, hammer}, {8, hammer}, {40, hammer}};
    for (const auto& c : cases) EXPECT_EQ(chapterGear(c.chapter), c.gear) << "chapter " << c.chapter;
}

TEST(SunDirection, IsTheNormalisedDefaultInSinglePrecision) {
    const double length = std::sqrt(0.4 * 0.4 + 0.5 * 0.5 + 0.75 * 0.75);
    const glm::vec3 d = kSunDirection;
    EXPECT_NEAR(d.x, -0.4 / length, 1e-7);
    EXPECT_NEAR(d.y, -0.5 / length, 1e-7);
    EXPECT_NEAR(d.z, 0.75 / length, 1e-7);
}

TEST(WeaponTable, IsTheCombatCodesList) {
    EXPECT_EQ(&kWeapons, &game::kWeaponList);
    EXPECT_EQ(kPlayerClipNames.size(), 622u);
    EXPECT_EQ(kCombatClipNames.size(), 26u);
    EXPECT_EQ(kMotorcycleClipNames.size(), 21u);
}

} // namespace
} // namespace qz::app
