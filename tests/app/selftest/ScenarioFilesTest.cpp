// The scenario files of tests/scenarios are valid scenarios.

#include "app/selftest/Scenario.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

TEST(ScenarioFiles, EffectsStandsThenPicksUpTheTreasure) {
    const Scenario s = loadScenario(QZ_SCENARIO_DIR "/effects.json");
    EXPECT_EQ(s.name, "effects");
    EXPECT_EQ(s.level, "pc-w\\sample_unit.drm");
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].ticks, 180);
    EXPECT_EQ(s.steps[1].fixtures.size(), 1u);
    EXPECT_EQ(s.steps[1].input, "0 interact 1\n0.1 interact 0\n");
}

} // namespace
} // namespace qz::app
