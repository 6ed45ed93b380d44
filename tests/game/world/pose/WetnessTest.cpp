#include "game/world/pose/Animation.h"

#include "PoseRig.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

TEST(Wetness, RegionsWetInTwoTicksAndDryIn5000Frames) {
    Wetness w;
    w.inWater = 0x7F;
    w.update(0.5f);
    EXPECT_EQ(w.regions[3], 0.5f);
    w.update(0.5f);
    EXPECT_EQ(w.regions, (std::array<float, Wetness::kRegions>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(w.bones[17], 1.0f); // bones are never drier than their region
    EXPECT_EQ(w.bones[0], 0.0f);  // a bone on no chain
    const Wetness before = w;
    w.update(0.0f);
    EXPECT_EQ(w.bones, before.bones);
    w.inWater = 0;
    double frames = 0;
    while (w.regions[6] > 0.0f && frames < 10000) {
        w.update(1.0f);
        frames += 1;
    }
    EXPECT_NEAR(frames, 5000, 2);
    w.inWater = 0x02; // region 1 only
    w.update(0.5f);
    EXPECT_EQ(w.regions[1], 0.5f);
    EXPECT_EQ(w.regions[2], 0.0f);
}

// Drying runs along the head's chain: bone 18 holds at 1 until bone 17 has
// dropped below 0.9942857, and bone 19 waits for 18 in turn.
TEST(Wetness, BonesDryOneAfterAnotherAlongTheirChain) {
    Wetness w;
    w.inWater = 0x7F;
    w.update(2.0f);
    w.inWater = 0;
    const double threshold = 1.0 - 0.2 / 35.0;
    int ticks = 0;
    while (double(w.bones[17]) >= threshold) {
        EXPECT_EQ(w.bones[18], 1.0f) << ticks;
        w.update(0.5f);
        ++ticks;
    }
    EXPECT_NEAR(ticks, int(std::ceil((1.0 - threshold) / 0.0001)), 1);
    EXPECT_EQ(w.bones[18], 1.0f); // 17 was still above the threshold before this update
    w.update(0.5f);
    EXPECT_LT(w.bones[18], 1.0f);
    EXPECT_EQ(w.bones[19], 1.0f);
    // The neck's chain (bone 16 first) waits for the last head bone, 51.
    EXPECT_EQ(w.bones[16], 1.0f);
}

TEST(Wetness, ABoneWetterThanARegionWaitsForItsPredecessor) {
    Wetness w;
    w.bones[18] = 0.5f;
    w.bones[17] = 0.9f; // dry enough, but wetter than 18: 18 waits
    w.update(1.0f);
    EXPECT_EQ(w.bones[18], 0.5f);
    EXPECT_FLOAT_EQ(w.bones[17], 0.9f - 0.0002f);
}

TEST(Wetness, TheWetsuitsAppearanceBits) {
    test::PoseRig rig;
    World& world = rig.build();
    world.appearance().setAppearanceForTest(0x50);
    world.appearance().chooseOutfit("vessra");
    EXPECT_EQ(world.appearance().appearanceFlags(rig.s().waterIndex), 0x50);
    world.appearance().chooseOutfit("vessra_wetsuit_b");
    rig.s().waterIndex = 2;
    EXPECT_EQ(world.appearance().appearanceFlags(rig.s().waterIndex), 0x52);
    rig.s().waterIndex = -1;
    EXPECT_EQ(world.appearance().appearanceFlags(rig.s().waterIndex), 0x53);
}

} // namespace
} // namespace qz::game
