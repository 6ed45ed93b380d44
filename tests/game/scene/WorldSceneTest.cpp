#include "game/scene/WorldScene.h"
#include "game/scene/EffectsView.h"

#include "game/scene/Uids.h"
#include "support/archive/ErrorText.h"

#include "SceneFixtures.h"
#include "support/ai/EnemyRoster.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

using fixtures::mesh;
using fixtures::texture;

std::shared_ptr<const scene::SceneData> unitScene(const std::string& prefix, uint32_t textureId, bool environment) {
    scene::SceneData s;
    s.meshes = {mesh(prefix + " ground"), mesh(prefix + " crate @intro 50"), mesh(prefix + " bike @intro 900"),
                mesh(prefix + " guard @intro 60")};
    s.textures = {texture(textureId), texture(1000)};
    s.environment.present = environment;
    s.environment.lights.resize(2);
    s.warnings = {prefix + " warning"};
    assignUids(s);
    return std::make_shared<const scene::SceneData>(std::move(s));
}

/// A World with two units, an enemy with gun and parts, a motorcycle, and
/// the scene state with outfit, carried items, gear and effect lights.
struct WorldSceneTest : ::testing::Test {
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    fixtures::Install install;
    StreamedScene state;
    EnemyMeshes enemies;
    std::shared_ptr<game::ai::EnemyType> guardType = std::make_shared<game::ai::EnemyType>();
    std::vector<scene::Texture> effectTextures = {texture(1000, 0, "fx dup"), texture(2000, 0, "fx")};
    std::vector<size_t> playerMeshes;
    std::vector<std::string> warnings;

    void SetUp() override {
        fixtures::addUnit(*world, "unit_a", glm::vec3(0.0f), unitScene("a", 1, true));
        fixtures::addUnit(*world, "unit_b", glm::vec3(1000.0f, 0.0f, 5.0f), unitScene("b", 2, false));

        guardType->name = "guard_body";
        guardType->weaponObjectName = "pistol";
        guardType->muzzleBone = 2;
        guardType->hasPieces = true;
        guardType->chunkSet.objectName = "guard_parts";
        guardType->chunkSet.pieces = {{.model = 3}, {.model = 4}};
        testkit::addEnemy(world->enemies(), guardType, 60, glm::vec3(0.0f), 10.0f);
        testkit::addEnemy(world->enemies(), guardType, 61, glm::vec3(0.0f), 10.0f, 7);

        scene::SceneData body;
        body.meshes = {mesh("body0"), mesh("body1")};
        body.skeletons.resize(1);
        body.meshes[0].skeleton = 0;
        assignUids(body);
        enemies.models["guard_body"] = body;
        scene::SceneData gun;
        gun.meshes = {mesh("gun")};
        enemies.models["gun:pistol"] = gun;
        scene::SceneData part3;
        part3.meshes = {mesh("part3", 0, 6)};
        for (scene::Vertex& v : part3.meshes[0].vertices) v.position *= 1000.0f;
        assignUids(part3);
        enemies.models["chunk:guard_parts:3"] = part3;
        scene::SceneData part4;
        enemies.models["chunk:guard_parts:4"] = part4;
        scene::SceneData bike;
        bike.meshes = {mesh("bike")};
        assignUids(bike);
        enemies.models["motorcycle"] = bike;

        // Bike 900 stands in a loaded unit; 901 belongs to none, so it has no transform.
        world->bikes().bikeForTest(900) = game::Bike{.uid = 900, .unit = "unit_a"};
        world->bikes().bikeForTest(901) = game::Bike{.uid = 901};
        world->portables().stowedForTest() = {50};

        state.outfit.meshes = {mesh("outfit0"), mesh("outfit1")};
        state.weapons.meshes = {mesh("weapon")};
        state.grenade.meshes = {mesh("grenade"), mesh("grenade")};
        state.grappleHook.meshes = {mesh("hook")};
        state.gearLights.resize(3);
        state.gearLights[0].radius = 11.0f;
        state.effectLights.resize(1);
        state.effectLights[0].radius = 22.0f;
        world->units().setGenerationForTest(4);
        world->lightSwitches().setRevisionForTest(6);
        world->portables().setPortableChangesForTest(9);
        world->progress().findsForTest().born = {5};
    }

    scene::SceneData build(scene::SceneData& previous) {
        return buildWorldScene(state, install.set(), *world, playerMeshes, enemies, warnings, previous,
                               effectTextures.data(), effectTextures.size());
    }
};

std::vector<std::string> names(const scene::SceneData& scene) {
    std::vector<std::string> out;
    for (const scene::Mesh& m : scene.meshes) out.push_back(m.name);
    return out;
}

TEST_F(WorldSceneTest, OrderIndexListsAndStamps) {
    scene::SceneData previous;
    const scene::SceneData s = build(previous);
    // The crate is stowed, the bike has its own model, the guard (origin 0)
    // too; the spawned enemy's uid 61 is not placed here anyway.
    const std::vector<std::string> expected = {
        "a ground", "b ground", "outfit0", "outfit1", "body0", "body1", "gun", "part3",
        "body0", "body1", "gun", "part3", "bike", "weapon", "grenade", "grenade", "hook"};
    EXPECT_EQ(names(s), expected);
    EXPECT_EQ(state.unitMeshRanges, (std::vector<UnitMeshRange>{{0, 1}, {1, 1}}));
    EXPECT_EQ(glm::vec3(s.meshes[1].transform[3]), glm::vec3(1000.0f, 0.0f, 5.0f));
    EXPECT_EQ(playerMeshes, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(enemies.bodyMeshes, (std::vector<std::vector<size_t>>{{4, 5}, {8, 9}}));
    EXPECT_EQ(enemies.gunMeshes, (std::vector<int64_t>{6, 10}));
    ASSERT_EQ(enemies.sectionMeshes.size(), 2u);
    ASSERT_EQ(enemies.sectionMeshes[1].size(), 1u);
    EXPECT_EQ(enemies.sectionMeshes[1][0].section, 0u);
    EXPECT_EQ(enemies.sectionMeshes[1][0].mesh, 11u);
    EXPECT_EQ(enemies.sectionMeshes[1][0].source, &enemies.models["chunk:guard_parts:3"].meshes[0]);
    EXPECT_EQ(s.meshes[4].skeleton, 0); // two bodies, two skeleton copies
    EXPECT_EQ(s.meshes[8].skeleton, 1);
    ASSERT_EQ(state.bikes.size(), 1u);
    EXPECT_EQ(state.bikes[0].uid, 900);
    EXPECT_EQ(state.bikes[0].meshes, (std::vector<size_t>{12}));
    EXPECT_EQ(state.weaponMeshes, (std::vector<size_t>{13}));
    EXPECT_EQ(state.grenadeMeshes, (std::vector<size_t>{14, 15}));
    EXPECT_EQ(state.grappleHookMeshes, (std::vector<size_t>{16}));

    // Parts are scaled to a thousandth.
    EXPECT_EQ(s.meshes[7].vertices[1].position, enemies.models["chunk:guard_parts:3"].meshes[0].vertices[1].position * 0.001f);

    // Textures: unit a's, unit b's, then the effect texture whose id is new.
    ASSERT_EQ(s.textures.size(), 4u);
    EXPECT_EQ(s.textures[3].name, "fx");
    EXPECT_EQ(s.textures[3].uid, effectTextureUid(2000));
    EXPECT_EQ(s.textures[1].id, 1000u);
    EXPECT_NE(s.textures[1].name, "fx dup");

    // Gear lights first, four parked slots for the frame's passing effect
    // lights, the lights of both units, effect lights last.
    ASSERT_EQ(s.environment.lights.size(), 3u + 4u + 4u + 1u);
    EXPECT_EQ(s.environment.lights[0].radius, 11.0f);
    for (size_t i = 3; i < 7; ++i) EXPECT_EQ(s.environment.lights[i].position, glm::vec3(1e9f)) << i;
    EXPECT_EQ(s.environment.lights[9].position, glm::vec3(1000.0f, 0.0f, 5.0f));
    EXPECT_EQ(s.environment.lights[11].radius, 22.0f);

    EXPECT_EQ(state.worldStamps, (std::array<uint64_t, 4>{4, world->enemies().generation, 6, 9}));
    EXPECT_EQ(state.bornHash, 1099511628211ull + 5);
    EXPECT_EQ(warnings, (std::vector<std::string>{"a warning", "b warning"}));
}

TEST_F(WorldSceneTest, TheFramesLightsOverwriteTheGearAndEffectSlotsOnly) {
    // The renderers copy the frame's lights (the gear's, then the effects'
    // four slots) over the first lights of the scene; the units' lights
    // and the effects' scene lights after them stay as built.
    scene::SceneData previous;
    const scene::SceneData s = build(previous);
    EffectsView effects;
    std::vector<scene::Light> frame;
    effects.updateSceneLights(state.gearLights, frame);
    ASSERT_LE(frame.size(), s.environment.lights.size());
    std::vector<scene::Light> drawn = s.environment.lights;
    std::copy(frame.begin(), frame.end(), drawn.begin());
    const size_t units = frame.size();
    ASSERT_EQ(drawn.size(), units + 4u + 1u) << "every unit light and the effect light keep a place of their own";
    EXPECT_EQ(drawn[units + 2].position, glm::vec3(1000.0f, 0.0f, 5.0f)) << "unit b's first light";
    for (size_t i = units; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].position, s.environment.lights[i].position) << i;
        EXPECT_EQ(drawn[i].radius, s.environment.lights[i].radius) << i;
    }
}

TEST_F(WorldSceneTest, BornHashTable) {
    EXPECT_EQ(bornHash({}), 0u);
    EXPECT_EQ(bornHash({5}), 1099511628211ull + 5);
    EXPECT_EQ(bornHash({-1, 2}), (2 * 1099511628211ull + 0xFFFFFFFFull) * 1099511628211ull + 2);
}

TEST_F(WorldSceneTest, NoEnvironmentNoGearOrEffectLights) {
    world->units().loadedForTest().erase(world->units().loaded().begin());
    scene::SceneData previous;
    // Only unit b's own two lights: the merge appends them whether or not an
    // environment is present, but gear and effect lights need one.
    const scene::SceneData s = build(previous);
    EXPECT_FALSE(s.environment.present);
    ASSERT_EQ(s.environment.lights.size(), 2u);
    for (const scene::Light& light : s.environment.lights) {
        EXPECT_NE(light.radius, 11.0f);
        EXPECT_NE(light.radius, 22.0f);
    }
}

/// Every build with reuse equals a build from an empty previous scene.
void expectSameScene(const scene::SceneData& a, const scene::SceneData& b) {
    ASSERT_EQ(names(a), names(b));
    for (size_t i = 0; i < a.meshes.size(); ++i) {
        EXPECT_EQ(a.meshes[i].transform, b.meshes[i].transform) << i;
        EXPECT_EQ(a.meshes[i].skeleton, b.meshes[i].skeleton) << i;
        ASSERT_EQ(a.meshes[i].vertices.size(), b.meshes[i].vertices.size()) << i;
        for (size_t v = 0; v < a.meshes[i].vertices.size(); ++v)
            EXPECT_EQ(a.meshes[i].vertices[v].position, b.meshes[i].vertices[v].position) << i;
        EXPECT_EQ(a.meshes[i].subMeshes.size(), b.meshes[i].subMeshes.size()) << i;
        EXPECT_EQ(a.meshes[i].indices, b.meshes[i].indices) << i;
    }
    ASSERT_EQ(a.textures.size(), b.textures.size());
    for (size_t i = 0; i < a.textures.size(); ++i) EXPECT_EQ(a.textures[i].name, b.textures[i].name);
    EXPECT_EQ(a.environment.lights.size(), b.environment.lights.size());
}

TEST_F(WorldSceneTest, ReuseGivesTheSameSceneAsAFreshBuild) {
    scene::SceneData previous;
    scene::SceneData current = build(previous);
    const scene::Vertex* groundVertices = current.meshes[0].vertices.data();

    // One unit more and the crate taken out.
    fixtures::addUnit(*world, "unit_c", glm::vec3(0.0f, 2000.0f, 0.0f), unitScene("c", 3, false));
    world->portables().stowedForTest().clear();
    for (int round = 0; round < 3; ++round) {
        StreamedScene freshState = state;
        EnemyMeshes freshEnemies = enemies;
        scene::SceneData empty;
        std::vector<size_t> freshPlayer;
        std::vector<std::string> freshWarnings;
        const scene::SceneData reference =
            buildWorldScene(freshState, install.set(), *world, freshPlayer, freshEnemies, freshWarnings, empty,
                            effectTextures.data(), effectTextures.size());
        scene::SceneData next = build(current);
        expectSameScene(next, reference);
        EXPECT_EQ(playerMeshes, freshPlayer);
        current = std::move(next);
    }
    // The unchanged ground mesh was moved every time, never copied.
    EXPECT_EQ(current.meshes[0].vertices.data(), groundVertices);
    // The part mesh keeps a thousandth of its source however often it is reused.
    const scene::Mesh& part = enemies.models["chunk:guard_parts:3"].meshes[0];
    EXPECT_EQ(current.meshes[enemies.sectionMeshes[0][0].mesh].vertices[2].position, part.vertices[2].position * 0.001f);
}

TEST_F(WorldSceneTest, UnitCacheFollowsTheLoadedUnitsAndReportsWarningsOnce) {
    scene::SceneData previous;
    build(previous);
    warnings.clear();
    build(previous);
    EXPECT_TRUE(warnings.empty());
    world->units().loadedForTest().pop_back();
    build(previous);
    EXPECT_FALSE(state.unitScenes.contains("unit_b"));
    fixtures::addUnit(*world, "unit_b", glm::vec3(0.0f), unitScene("b", 2, false));
    build(previous);
    EXPECT_EQ(warnings, (std::vector<std::string>{"b warning"}));
}

TEST_F(WorldSceneTest, FailedBuildEmptiesThePreviousScene) {
    scene::SceneData previous;
    scene::SceneData current = build(previous);
    // The gun model is not cached and not in the archives: the build throws
    // after the units' meshes were taken out of `current`.
    scene::SceneData gun = enemies.models["gun:pistol"];
    enemies.models.erase("gun:pistol");
    EXPECT_EQ(testkit::formatErrorOf([&] { build(current); }), "not in bigfile: pc-w\\pistol.drm");
    EXPECT_TRUE(current.meshes.empty());
    EXPECT_TRUE(current.textures.empty());

    // The next build copies from the sources instead of taking empty husks.
    enemies.models["gun:pistol"] = gun;
    const scene::SceneData again = build(current);
    ASSERT_FALSE(again.meshes.empty());
    for (const scene::Mesh& m : again.meshes) EXPECT_FALSE(m.vertices.empty()) << m.name;
}

TEST_F(WorldSceneTest, OutfitGroupsHiddenByTheAppearanceWord) {
    state.outfit.meshes = {mesh("plain"), mesh("suit"), mesh("none")};
    scene::Mesh& suit = state.outfit.meshes[1];
    suit.subMeshes = {{0, 3}, {0, 3}, {0, 3}, {0, 3}};
    suit.subMeshes[0].groupByte = 0;
    suit.subMeshes[1].groupByte = 1;
    suit.subMeshes[2].groupByte = 2;
    suit.subMeshes[3].groupByte = 35; // bit 34 % 32 = bit 2
    state.outfit.meshes[0].subMeshes[0].groupByte = 2;
    state.outfit.meshes[2].subMeshes.clear();

    struct Case {
        const char* outfit;
        int water;
        int32_t base;
        size_t suitSubMeshes;
        std::vector<std::string> outfitMeshes;
    };
    const Case cases[] = {
        {"vessra", -1, 0, 4, {"plain", "suit", "none"}},
        {"vessra_wetsuit", -1, 0, 2, {"suit", "none"}}, // groups 1 and 2 hidden
        {"vessra_wetsuit_b", 3, 0, 3, {"suit", "none"}}, // in water: group 2 only
        {"vessra_wetsuit", 3, 4, 2, {"suit", "none"}},   // and group 3 (and 35) from the base word
        {"vessra", -1, 3, 2, {"suit", "none"}},          // the base word alone
    };
    for (const Case& c : cases) {
        world->appearance().chooseOutfit(c.outfit);
        world->player().current.waterIndex = c.water;
        world->appearance().setAppearanceForTest(c.base);
        scene::SceneData previous;
        const scene::SceneData s = build(previous);
        std::vector<std::string> outfit;
        for (size_t i : playerMeshes) outfit.push_back(s.meshes[i].name);
        EXPECT_EQ(outfit, c.outfitMeshes) << c.outfit << " " << c.water << " " << c.base;
        for (size_t i : playerMeshes)
            if (s.meshes[i].name == "suit") EXPECT_EQ(s.meshes[i].subMeshes.size(), c.suitSubMeshes) << c.outfit;
        EXPECT_EQ(state.appearance, world->appearance().appearanceFlags(world->player().current.waterIndex));
    }
}

TEST_F(WorldSceneTest, GunEntriesAndMissingModels) {
    guardType->muzzleBone = -1;
    scene::SceneData previous;
    build(previous);
    EXPECT_EQ(enemies.gunMeshes, (std::vector<int64_t>{-1, -1}));

    guardType->muzzleBone = 2;
    enemies.models["gun:pistol"].meshes.clear();
    build(previous);
    EXPECT_EQ(enemies.gunMeshes, (std::vector<int64_t>{-1, -1}));

    // A model missing from the archives: one warning, cached, nothing drawn.
    guardType->name = "nobody";
    guardType->weaponObjectName.clear();
    guardType->hasPieces = false;
    warnings.clear();
    build(previous);
    build(previous);
    EXPECT_EQ(warnings, (std::vector<std::string>{"nobody: not in bigfile: pc-w\\nobody.drm"}));
    EXPECT_EQ(enemies.bodyMeshes, (std::vector<std::vector<size_t>>{{}, {}}));
}

} // namespace
} // namespace qz::app
