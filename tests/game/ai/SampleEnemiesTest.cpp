// The sample install's enemies and arena, read back through the enemy type
// cache and the nav mesh assembly.
#include "game/ai/EnemyTypeCache.h"
#include "formats/ObjectList.h"
#include "game/ai/NavAssembly.h"

#include "formats/level/Level.h"
#include "support/sample/SampleEnemies.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

namespace qz::game::ai {
namespace {

const vrx::BigfileSet& sampleArchives() {
    static const vrx::BigfileSet set(testkit::processSampleInstall(), 1);
    return set;
}

TEST(SampleEnemies, BothTypesLoadAndAct) {
    EnemyTypeCache cache;
    std::vector<std::string> warnings;
    const std::optional<formats::ObjectNames> names = formats::readObjectList(sampleArchives());
    const auto grunt = cachedEnemyType(cache, &sampleArchives(), names ? &*names : nullptr, warnings, "sample_grunt");
    const auto gunner = cachedEnemyType(cache, &sampleArchives(), names ? &*names : nullptr, warnings, "sample_gunner");
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_NE(grunt, nullptr);
    ASSERT_NE(gunner, nullptr);
    for (const auto& t : {grunt, gunner}) {
        EXPECT_EQ(t->idleClip, "idle");
        EXPECT_EQ(t->walkClip, "walk");
        EXPECT_EQ(t->runClip, "run");
        EXPECT_EQ(t->attackClip, "simple_attack");
        EXPECT_EQ(t->hitClip, "hit");
        EXPECT_EQ(t->deathClip, "death_static");
        EXPECT_EQ(t->settledDeathClips, std::set<std::string>{"death_static"});
        EXPECT_EQ(t->jumpAcross.inAir, "jump_loop");
        EXPECT_EQ(t->healthByDifficulty, (std::array<float, 3>{100, 150, 200}));
        EXPECT_EQ(t->hearingRadius, 3000.0f);
        EXPECT_EQ(t->investigateClip, "walk");
        EXPECT_EQ(t->searchClip, "run");
        EXPECT_EQ(t->patrolArriveRadius, 120.0f);
        EXPECT_EQ(t->patrolActionRecords[0], 0);
        EXPECT_EQ(t->deathReactions.size(), 2u);
        EXPECT_EQ(t->linkMask, 1);
        EXPECT_TRUE(t->hasRagdoll);
        EXPECT_EQ(t->skeleton.id, testkit::sample::kRunnerModelId);
        EXPECT_EQ(t->height, 160.0f);
        EXPECT_EQ(t->meleeDamage, 40.0f);
    }
    EXPECT_FALSE(grunt->canShoot());
    EXPECT_TRUE(gunner->canShoot());
    EXPECT_EQ(gunner->weaponObjectName, "wp_assault_rifle");
    EXPECT_EQ(gunner->muzzleBone, 3);
    EXPECT_EQ(glm::vec3(gunner->muzzleMatrix[3]), glm::vec3(20, 0, -10));
    EXPECT_TRUE(gunner->clips.contains("combat_idle_crouch"));
    EXPECT_TRUE(gunner->clips.contains("combat_reload"));
}

TEST(SampleEnemies, ArenaNavigation) {
    const auto bytes = sampleArchives().read(testkit::sample::kArena);
    ASSERT_TRUE(bytes);
    const formats::Level level =
        formats::loadLevel(vrx::parseDrm(*bytes), [](const vrx::Drm::Section&) { return std::vector<float>(); });
    const glm::vec3 origin(testkit::sample::kArenaOrigin[0], testkit::sample::kArenaOrigin[1],
                           testkit::sample::kArenaOrigin[2]);
    EXPECT_EQ(level.unitOrigin, origin);
    UnitOrigins origins{{"sample_arena", origin}};
    const std::vector<CoverPoint> cover = assembleCoverPoints({{"sample_arena", coverListsOf(level.plannerGroups)}}, origins);
    ASSERT_EQ(cover.size(), 6u);
    EXPECT_EQ(cover[4].position(), origin + glm::vec3(-300, 750, 0));
    EXPECT_EQ(cover[4].action, 3);
    EXPECT_EQ(cover[0].flags, 2u);
    const auto meshes = assembleNavMeshes({{"sample_arena", level.navNodes}}, {{"sample_arena", level.navLinks}}, origins);
    ASSERT_EQ(meshes.size(), 1u);
    const NavMesh& mesh = meshes.at(1);
    EXPECT_EQ(mesh.radius, 100.0f);
    EXPECT_EQ(mesh.polygons.size(), 24u);
    ASSERT_EQ(mesh.links.size(), 1u);
    EXPECT_EQ(mesh.links[0].kind, 1);
    EXPECT_TRUE(mesh.links[0].forward && mesh.links[0].backward);
    // Round the wall from its south side to behind it, and up the step.
    const glm::vec3 south = origin + glm::vec3(0, 0, 0), north = origin + glm::vec3(0, 900, 0);
    const auto around = mesh.findPath(1, south, north);
    ASSERT_GE(around.size(), 2u);
    EXPECT_EQ(around.back().position, north);
    const glm::vec3 onStep = origin + glm::vec3(2000, -500, 150);
    EXPECT_TRUE(mesh.findPath(0, south, onStep).empty());
    const auto up = mesh.findPath(1, south, onStep);
    ASSERT_GE(up.size(), 2u);
    EXPECT_EQ(up[up.size() - 2].link, 0);
    EXPECT_EQ(up.back().position, onStep);
}

} // namespace
} // namespace qz::game::ai
