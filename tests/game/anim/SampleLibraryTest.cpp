#include "game/anim/AnimLibrary.h"
#include "game/anim/ClipNames.h"
#include "game/anim/WeaponClipLists.h"
#include "game/combat/WeaponList.h"

#include "support/archive/Archive.h"
#include "support/sample/SampleAnimNames.h"
#include "support/sample/SampleInstall.h"
#include "formats/ObjectList.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

// The clip-name lists against the test kit's own, written from the naming
// tables apart from the library's code.
TEST(ClipNameLists, AgreeWithTheSampleFiles) {
    std::vector<std::string_view> player(kPlayerClipNames.begin(), kPlayerClipNames.end());
    player.insert(player.end(), kPlayerActionClipNames.begin(), kPlayerActionClipNames.end());
    EXPECT_EQ(player, testkit::sample::kPlayerClips);
    EXPECT_EQ(std::vector<std::string_view>(kMotorcycleClipNames.begin(), kMotorcycleClipNames.end()),
              testkit::sample::kMotorcycleClips);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(std::vector<std::string_view>(weaponClipLists()[i].begin(), weaponClipLists()[i].end()),
                  testkit::sample::kWeaponClips[i])
            << i;
}

TEST(LoadAnimLibrary, LoadsTheSampleInstall) {
    const testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet archives(dir.path(), 1);
    const AnimLibrary lib = loadAnimLibrary(archives, "vessra", *formats::readObjectList(archives));

    EXPECT_TRUE(lib.findClip("motorcycle:motorcycle_donut_right"));
    EXPECT_TRUE(lib.weaponClip(2, "combat_shotgun_pump"));
    EXPECT_EQ(lib.skeleton.bones.size(), 110u);
    EXPECT_EQ(lib.hairSegments.size(), 6u);
    EXPECT_EQ(lib.ledgeGrip, glm::vec3(0, 0, 235)); // the hands' midpoint
    EXPECT_EQ(lib.markers.size(), 9u);
    // The body's inverse kinematics as the player record holds it: the
    // built-in setup's chains and bones, the limits in degrees.
    const IkSetup builtIn;
    EXPECT_EQ(lib.ikSetup.chains, builtIn.chains);
    EXPECT_EQ(std::tie(lib.ikSetup.lookBone, lib.ikSetup.lookReferenceBone, lib.ikSetup.pelvisBone),
              std::tie(builtIn.lookBone, builtIn.lookReferenceBone, builtIn.pelvisBone));
    EXPECT_NEAR(lib.ikSetup.maxLookYaw, builtIn.maxLookYaw, 1e-6f);
    EXPECT_NEAR(lib.ikSetup.maxLookPitch, builtIn.maxLookPitch, 1e-6f);

    // The sample's weapon files hold the built-in tuning: every record read
    // from them matches it but for what only the files carry. The fire
    // interval is the fire clip's length: the vuzovozivu's "ground_fire_idle"
    // is 20 frames in the sample (its ground strike at frame 10).
    for (size_t i = 0; i < 7; ++i) {
        WeaponData loaded = lib.weapons[i];
        loaded.clipEvents.clear();
        WeaponData builtIn = builtInWeaponData()[i];
        const float interval = kWeaponList[i].objectName == "wp_vuzovozivu" ? 20.0f / 30.0f : builtIn.fireInterval;
        EXPECT_NEAR(loaded.fireInterval, interval, 1e-6f) << i;
        loaded.fireInterval = builtIn.fireInterval;
        EXPECT_EQ(loaded, builtIn) << i;
    }

    EXPECT_EQ(lib.bike.wheels.size(), 2u);
    EXPECT_FLOAT_EQ(lib.bike.topSpeed, 20.0f * 125.16763f);
    // The wheel bones (5 and 8 of the 9-bone chain) rest at the centres of
    // the physics wheels, their height the wheel radius.
    EXPECT_EQ(lib.bike.frontWheel, glm::vec3(0, -206, 104));
    EXPECT_EQ(lib.bike.rearWheel, glm::vec3(0, 256, 99));
    EXPECT_EQ(lib.bike.frontWheel, lib.bike.wheels[0].position);
    EXPECT_EQ(lib.bike.rearWheel, lib.bike.wheels[1].position);
    EXPECT_FLOAT_EQ(lib.bike.wheelRadius, 101.5f);
    EXPECT_EQ(lib.bike.vehicle.physics, lib.bike.physicsModel.get());
}

} // namespace
} // namespace qz::game
