// The effects view's unit effects on the sample install: placed objects,
// pending placements, departed units, hooks, pickups and bad units.

#include "SceneFixtures.h"
#include "formats/ObjectList.h"
#include "scene/UnitLevel.h"
#include "game/scene/EffectsView.h"
#include "support/sample/FxSample.h"
#include "support/sample/SampleUnit.h"
#include "vrx/Drm.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::app {
namespace {

struct EffectsUnitsTest : ::testing::Test {
    vrx::BigfileSet archives{testkit::processSampleInstall(), 1u};
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    EffectsView view;
    std::vector<std::string> warnings;

    void addSampleUnit() {
        game::LoadedUnit& u = fixtures::addUnit(*world, "sample_unit", glm::vec3(0.0f), nullptr);
        u.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(*archives.read(testkit::sample::kUnit)));
        u.level = std::make_shared<const formats::Level>(scene::loadUnitLevel(*u.drm));
        u.objectNames = std::make_shared<const formats::ObjectNames>(*formats::readObjectList(archives));
    }
    size_t emittersOf(int owner) const {
        const auto& e = view.runtime_.emitters();
        return size_t(std::count_if(e.begin(), e.end(), [&](const fx::Emitter& x) { return x.owner == owner && !x.finished; }));
    }
};

TEST_F(EffectsUnitsTest, PlacedObjectsStartTheirAutomaticEffects) {
    addSampleUnit();
    view.loadUnits(archives, *world, warnings);
    EXPECT_EQ(emittersOf(testkit::sample::kTorchUid), 1u);
    ASSERT_TRUE(view.unitOwners_.contains("sample_unit"));
    EXPECT_EQ(view.unitOwners_["sample_unit"], std::vector<int>{testkit::sample::kTorchUid});
    // The treasure's effects have a fade: kept for the pickup.
    ASSERT_TRUE(view.pickupFx_.contains(testkit::sample::kTreasureUid));
    EXPECT_EQ(view.pickupFx_[testkit::sample::kTreasureUid].world[3],
              glm::vec4(testkit::sample::kTreasurePosition[0], testkit::sample::kTreasurePosition[1],
                        testkit::sample::kTreasurePosition[2], 1.0f));
    // The dormant crate waits for its wake.
    EXPECT_TRUE(view.pendingPlacements_.contains(testkit::sample::kDormantCrateUid));
    // The torch has sound slots and no hook yet: its sounds wait.
    ASSERT_EQ(view.deferredSounds_.size(), 1u);
    EXPECT_EQ(view.deferredSounds_[0].uid, testkit::sample::kTorchUid);

    std::vector<int> soundOwners;
    view.installHooks({}, [&](const fx::ObjectFx&, unsigned char, unsigned char, int owner, glm::vec3,
                              unsigned char) { soundOwners.push_back(owner); },
                      {});
    EXPECT_TRUE(soundOwners.empty()) << "the hooks alone replay nothing: game sound may not run yet";
    view.replayDeferredSounds();
    EXPECT_EQ(soundOwners, std::vector<int>{testkit::sample::kTorchUid});
    EXPECT_TRUE(view.deferredSounds_.empty());
    EXPECT_EQ(emittersOf(testkit::sample::kTorchUid), 1u); // sounds only: no second flame

    // An unchanged unit set starts nothing again; a woken placement starts.
    world->intros().wake(testkit::sample::kDormantCrateUid);
    view.loadUnits(archives, *world, warnings);
    EXPECT_EQ(emittersOf(testkit::sample::kTorchUid), 1u);
    EXPECT_FALSE(view.pendingPlacements_.contains(testkit::sample::kDormantCrateUid));
}

TEST_F(EffectsUnitsTest, AUnitThatLeavesStopsItsOwnersAndStartsAgainWhenItReturns) {
    addSampleUnit();
    view.loadUnits(archives, *world, warnings);
    world->units().loadedForTest().clear();
    view.loadUnits(archives, *world, warnings);
    EXPECT_EQ(emittersOf(testkit::sample::kTorchUid), 0u);
    EXPECT_TRUE(view.unitOwners_.empty());
    EXPECT_TRUE(view.pendingPlacements_.empty());
    addSampleUnit();
    view.loadUnits(archives, *world, warnings);
    EXPECT_EQ(emittersOf(testkit::sample::kTorchUid), 1u);
}

TEST_F(EffectsUnitsTest, EffectsOffStartNoCommands) {
    addSampleUnit();
    view.runtime_.setEnabled(false);
    view.loadUnits(archives, *world, warnings);
    EXPECT_TRUE(view.runtime_.emitters().empty());
    for (int i = 0; i < 10; ++i) view.runtime_.tick(glm::vec3(0.0f));
    EXPECT_EQ(view.liveParticles(), 0u);
}

TEST_F(EffectsUnitsTest, ThePickupRunsTheTreasuresPickupList) {
    addSampleUnit();
    view.loadUnits(archives, *world, warnings);
    const size_t before = view.runtime_.emitters().size();
    view.startPickupEffect(testkit::sample::kTreasureUid);
    view.startPickupEffect(12345); // no such placement: nothing
    ASSERT_EQ(view.runtime_.emitters().size(), before + 1);
    EXPECT_EQ(view.runtime_.emitters().back().owner, testkit::sample::kTreasureUid);
    EXPECT_TRUE(view.runtime_.emitters().back().burst);
}

TEST_F(EffectsUnitsTest, ABadUnitIsAWarningAndStaysRecorded) {
    addSampleUnit();
    game::LoadedUnit& bad = fixtures::addUnit(*world, "broken", glm::vec3(0.0f), nullptr);
    // An object's file where the unit's should be, without a level record.
    bad.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(*archives.read(testkit::sample::kTorch)));
    view.loadUnits(archives, *world, warnings);
    ASSERT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.starts_with("effects of broken: "); }),
              1);
    EXPECT_TRUE(view.unitOwners_.contains("broken"));
    EXPECT_EQ(emittersOf(testkit::sample::kTorchUid), 1u); // the other unit is unharmed
    warnings.clear();
    view.loadUnits(archives, *world, warnings);
    EXPECT_TRUE(std::none_of(warnings.begin(), warnings.end(),
                             [](const std::string& w) { return w.starts_with("effects of broken"); }));
}

TEST_F(EffectsUnitsTest, LightsAndFadesReachTheFrame) {
    addSampleUnit();
    view.loadUnits(archives, *world, warnings);
    view.runtime_.setFade(7, 0, 0.5f, 0.5f);
    view.runtime_.setFade(3, 0, 0.25f, 0.25f);
    EXPECT_EQ(view.objectFades(), (std::vector<std::pair<int32_t, float>>{{3, 0.25f}, {7, 0.5f}}));
    for (int i = 0; i < 30; ++i) view.runtime_.tick(glm::vec3(0.0f));
    render::Camera camera;
    camera.position = glm::vec3(testkit::sample::kPlayerSpawn[0], testkit::sample::kPlayerSpawn[1], 50.0f);
    camera.lookAt(glm::vec3(view.runtime_.emitters().front().pointA));
    camera.fovDeg = 60.0f;
    camera.zNear = 1.0f;
    camera.zFar = 10000.0f;
    render::FrameOptions options;
    view.frame(camera, 4.0f / 3.0f, camera.position, {}, options);
    EXPECT_FALSE(options.particleVertices.empty());
    EXPECT_EQ(options.particleVertices.size() % 6, 0u);
    EXPECT_EQ(options.screenFilter, nullptr); // no filter runs
}

} // namespace
} // namespace qz::app
