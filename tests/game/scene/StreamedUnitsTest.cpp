#include "game/scene/StreamedUnits.h"

#include "support/archive/ErrorText.h"
#include "support/game/WorldUnits.h"

#include "SceneFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz::app {
namespace {

std::shared_ptr<const scene::SceneData> sceneOf(const std::string& name) {
    scene::SceneData s;
    s.meshes = {fixtures::mesh(name)};
    return std::make_shared<const scene::SceneData>(std::move(s));
}

void post(StreamedScene& state, std::shared_ptr<const scene::SceneData> scene) {
    std::lock_guard lock(state.decoded->mutex);
    state.decoded->scenes.push_back(std::move(scene));
}

TEST(StreamedSceneSync, RegistersLiveScenesOnceAndReleasesExpiredOnes) {
    StreamedScene state;
    fixtures::RecordingRenderer renderer;
    auto posted = sceneOf("posted");
    auto both = sceneOf("both");
    post(state, posted);
    post(state, both);
    state.unitScenes["u_both"] = both;
    state.unitScenes["u_own"] = sceneOf("own"); // built by the world scene build itself

    state.sync(renderer);
    ASSERT_EQ(renderer.retained.size(), 3u);
    EXPECT_EQ(renderer.retained[0], (std::pair<uint64_t, const void*>{1, posted.get()}));
    EXPECT_EQ(renderer.retained[1], (std::pair<uint64_t, const void*>{2, both.get()}));
    EXPECT_EQ(renderer.retained[2].first, 3u);
    EXPECT_TRUE(state.decoded->scenes.empty());

    // Nothing changed: no renderer call.
    state.sync(renderer);
    EXPECT_EQ(renderer.retained.size(), 3u);
    EXPECT_TRUE(renderer.released.empty());

    // The unit that owned `both` is dropped; once the renderer has let go
    // too, the key is released. `posted` is still held here.
    state.unitScenes.erase("u_both");
    const scene::SceneData* bothAddress = both.get();
    both.reset();
    state.sync(renderer);
    EXPECT_TRUE(renderer.released.empty()); // the renderer still holds it
    renderer.finishUploads();
    state.sync(renderer);
    EXPECT_EQ(renderer.released, (std::vector<uint64_t>{2}));
    EXPECT_FALSE(state.registered.contains(bothAddress));

    // A new scene gets a new key, never a reused one.
    post(state, sceneOf("new"));
    state.sync(renderer);
    ASSERT_EQ(renderer.retained.size(), 4u);
    EXPECT_EQ(renderer.retained[3].first, 4u);
}

TEST(StreamedSceneSync, SameAddressAfterExpiryGetsANewKey) {
    StreamedScene state;
    fixtures::RecordingRenderer renderer;
    post(state, sceneOf("a"));
    state.sync(renderer); // key 1; the posted reference is dropped after the call
    renderer.finishUploads();
    state.sync(renderer);
    EXPECT_EQ(renderer.released, (std::vector<uint64_t>{1}));
    post(state, sceneOf("b"));
    state.sync(renderer);
    EXPECT_EQ(renderer.retained.back().first, 2u);
}

struct LoaderCalls {
    std::vector<std::string> calls;
    std::vector<bool> rayQueries;
    const std::shared_ptr<const vrx::Drm> file = std::make_shared<const vrx::Drm>(); ///< what the loads parse
    StreamedUnitSteps steps() {
        return {
            [this](const std::string& unit) {
                calls.push_back("load " + unit);
                if (unit == "broken") throw std::runtime_error("broken unit");
                game::UnitData data;
                data.name = unit;
                data.drm = file;
                return data;
            },
            [this](const std::string& path, const game::UnitData& loaded) {
                calls.push_back("build " + path + (loaded.drm == file ? " over the loaded file" : " over another file"));
                scene::SceneData s;
                s.meshes = {fixtures::mesh("m", 0), fixtures::mesh("n", 77)};
                s.textures = {fixtures::texture(1)};
                return s;
            },
            [this](const scene::SceneData&, bool rays) {
                calls.push_back("warm");
                rayQueries.push_back(rays);
            },
        };
    }
};

TEST(LoadStreamedUnit, BuildsSharesWarmsAndPosts) {
    auto decoded = std::make_shared<StreamedScene::Decoded>();
    LoaderCalls calls;
    const StreamedUnitSteps steps = calls.steps();
    std::atomic<int> mode{kWarmNone};

    game::UnitData unit = loadStreamedUnit(steps, mode, decoded, "l1_dock");
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"load l1_dock", "build pc-w\\l1_dock.drm over the loaded file"}));
    ASSERT_TRUE(unit.scene);
    ASSERT_EQ(decoded->scenes.size(), 1u);
    EXPECT_EQ(decoded->scenes[0], unit.scene); // the posted scene is the unit's
    EXPECT_NE(unit.scene->meshes[0].uid, 0u);
    EXPECT_EQ(unit.scene->meshes[1].uid, 77u);
    EXPECT_EQ(unit.scene->textures[0].uid, unit.scene->meshes[0].uid + 1);

    mode = kWarmVulkan;
    loadStreamedUnit(steps, mode, decoded, "b");
    mode = kWarmVulkanRayQuery;
    loadStreamedUnit(steps, mode, decoded, "c");
    EXPECT_EQ(calls.rayQueries, (std::vector<bool>{false, true}));
    EXPECT_EQ(decoded->scenes.size(), 3u);

    EXPECT_THROW(loadStreamedUnit(steps, mode, decoded, "broken"), std::runtime_error);
    EXPECT_EQ(decoded->scenes.size(), 3u);
}

TEST(LoadStreamedUnit, LoadsTheUnitAndItsSceneFromTheArchives) {
    testkit::WorldInstall install;
    install.addUnit("l1_dock", testkit::WorldUnitRecord{});
    testkit::TempDir dir;
    install.write(dir.path());
    const vrx::BigfileSet archives(dir.path(), 1u);
    auto decoded = std::make_shared<StreamedScene::Decoded>();
    const std::atomic<int> mode{kWarmNone};

    const game::UnitData unit = loadStreamedUnit(archives, mode, decoded, "l1_dock");
    EXPECT_EQ(unit.name, "l1_dock");
    ASSERT_TRUE(unit.scene);
    ASSERT_EQ(decoded->scenes.size(), 1u);
    EXPECT_EQ(decoded->scenes[0], unit.scene);

    EXPECT_EQ(testkit::formatErrorOf([&] { loadStreamedUnit(archives, mode, decoded, "gone"); }),
              "pc-w\\gone.drm not in bigfile");
    EXPECT_EQ(decoded->scenes.size(), 1u);
}

} // namespace
} // namespace qz::app
