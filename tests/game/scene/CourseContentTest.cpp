// The sample course's content as the game reads it: the range's pickups on
// the way in from its west end, and on the track the checkpoint near the
// road's end, the unit's rain and the burning torch.

#include "SceneFixtures.h"
#include "formats/ObjectList.h"
#include "game/scene/EffectsView.h"
#include "game/scene/WeatherSources.h"
#include "game/world/unit/LoadUnit.h"
#include "support/sample/SampleRange.h"
#include "support/sample/SampleTrack.h"
#include "vrx/Drm.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::app {
namespace {

using namespace testkit::sample;

glm::vec3 at(const float (&p)[3]) { return {p[0], p[1], p[2]}; }

struct CourseContentTest : ::testing::Test {
    vrx::BigfileSet archives{testkit::processSampleInstall(), 1u};
    game::ObjectCaches caches;
};

TEST_F(CourseContentTest, TheRangesWayInHasAHealthPackATreasureARifleAndUziAmmunition) {
    const game::UnitData range = game::loadUnit(caches, archives, "sample_range");
    // Rewards by kind: 2 counts as a health pack, 1 is a treasure.
    struct Want {
        int32_t uid;
        uint8_t kind;
        glm::vec3 position;
    };
    const Want rewards[] = {{kRangeHealthPackUid, 2, at(kRangeHealthPackAt)}, {kRangeTreasureUid, 1, at(kRangeTreasureAt)}};
    ASSERT_EQ(range.rewards.size(), std::size(rewards));
    for (size_t i = 0; i < std::size(rewards); ++i) {
        SCOPED_TRACE(rewards[i].uid);
        EXPECT_EQ(range.rewards[i].uid, rewards[i].uid);
        EXPECT_EQ(range.rewards[i].kind, rewards[i].kind);
        EXPECT_EQ(range.rewards[i].position, rewards[i].position);
    }
    // The spawn's two weapons, then the rifle and the second uzi of the way in.
    const std::pair<int32_t, std::string> weapons[] = {
        {kRangeUziUid, "wp_uzi"}, {kRangeShotgunUid, "wp_shotgun"}, {kRangeRifleUid, "wp_assault_rifle"}, {kRangeAmmoUid, "wp_uzi"}};
    ASSERT_EQ(range.weaponPickups.size(), std::size(weapons));
    for (size_t i = 0; i < std::size(weapons); ++i) {
        EXPECT_EQ(range.weaponPickups[i].uid, weapons[i].first);
        EXPECT_EQ(range.weaponPickups[i].object, weapons[i].second);
    }
    EXPECT_EQ(range.weaponPickups[3].position, at(kRangeAmmoAt));
    // Each pickup lies on the entry's line, out of reach (200) of the next.
    const float xs[] = {kRangeEntry[0], kRangeHealthPackAt[0], kRangeTreasureAt[0], kRangeRifleAt[0], kRangeAmmoAt[0]};
    for (size_t i = 1; i < std::size(xs); ++i) EXPECT_GE(xs[i] - xs[i - 1], 400.0f) << i;
}

TEST_F(CourseContentTest, TheTrackHasACheckpointNearTheRoadsEndRainAndABurningTorch) {
    const game::UnitData track = game::loadUnit(caches, archives, "sample_track");
    ASSERT_EQ(track.checkpoints.size(), 1u);
    EXPECT_EQ(track.checkpoints[0].uid, kTrackCheckpointUid);
    EXPECT_EQ(track.checkpoints[0].position, at(kTrackCheckpoint));
    EXPECT_LT(kTrackCheckpoint[0], kTrackStartX + kTrackLength);
    EXPECT_LT(kTrackCheckpoint[1], kTrackHalfWidth);
    ASSERT_EQ(track.motorcycles.size(), 1u);

    const auto drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(*archives.read(kTrack)));
    const WeatherSources weather = weatherSources(*track.objectNames, *track.level);
    EXPECT_EQ(weather.kind, 1); // rain
    ASSERT_EQ(weather.sources.size(), 1u);
    EXPECT_EQ(weather.sources[0].position, glm::vec2(kTrackRainAt[0], kTrackRainAt[1]));

    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    game::LoadedUnit& unit = fixtures::addUnit(*world, "sample_track", glm::vec3(0.0f), nullptr);
    unit.drm = drm;
    unit.level = track.level;
    unit.objectNames = track.objectNames;
    EffectsView view;
    std::vector<std::string> warnings;
    view.loadUnits(archives, *world, warnings);
    const auto& emitters = view.runtime_.emitters();
    EXPECT_EQ(std::count_if(emitters.begin(), emitters.end(),
                            [](const fx::Emitter& e) { return e.owner == kTrackTorchUid && !e.finished; }),
              1);
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

} // namespace
} // namespace qz::app
