// Where the weapons sit on the player (in the hand, holstered, nowhere),
// the draw and holster switch moments, and the muzzle placed on the mount.

#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponList.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "game/world/combat/ShotStep.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <optional>

namespace qz::game {
namespace {

namespace ps = player_state;

/// Marker id 100 x weapon + slot sits on bone 10 x slot + 1, moved by the
/// id along x.
glm::mat4 markerTransform(int id) { return glm::translate(glm::mat4(1.0f), glm::vec3(float(id), 0.0f, 0.0f)); }

struct MountRig {
    AnimLibrary lib;
    std::optional<World> world;
    explicit MountRig(bool markers = true) {
        for (int w = 0; w < kWeaponCount; ++w) {
            for (int slot = 0; slot < 4; ++slot) {
                const int id = 100 * w + slot;
                lib.weapons[std::size_t(w)].markers[std::size_t(slot)] = id;
                if (markers) lib.markers[id] = Marker{10 * slot + 1, markerTransform(id)};
            }
        }
        world.emplace(collision::CollisionMesh{}, &lib, Spawn{}, PlayerTuning{});
    }
    PlayerCombat& c() { return world->combat().state(); }
};

/// The slot of the marker a mount came from; -1 for none, -2 for a mount
/// that names no marker of the table.
int slotOf(const std::optional<WeaponMount>& m, int weapon) {
    if (!m) return -1;
    for (int slot = 0; slot < 4; ++slot)
        if (m->bone == 10 * slot + 1 && m->transform == markerTransform(100 * weapon + slot)) return slot;
    return -2;
}

TEST(WeaponMount, HandHolsterOrNothingByWeaponStateAndHand) {
    struct Case {
        const char* what;
        int current, secondary;
        bool drawn;
        float drawT;
        int state;
        bool hammerOwned;
        int weapon, hand;
        int slot; ///< expected marker slot, -1 none
    };
    const Case cases[] = {
        {"pistols drawn, right", 0, 0, true, 1.0f, ps::kIdle, false, 0, 0, 0},
        {"pistols drawn, left", 0, 0, true, 1.0f, ps::kIdle, false, 0, 1, 1},
        {"pistols drawn while hanging, left holstered", 0, 0, true, 1.0f, ps::kHang, false, 0, 1, 3},
        {"pistols drawn on the bike, right in hand", 0, 0, true, 1.0f, ps::kVehicle, false, 0, 0, 0},
        {"pistols holstered", 0, 0, false, 0.0f, ps::kIdle, false, 0, 1, 3},
        {"the uzi, secondary, not current", 0, 1, true, 1.0f, ps::kIdle, false, 1, 0, 2},
        {"the uzi, neither current nor secondary", 0, 2, true, 1.0f, ps::kIdle, false, 1, 0, -1},
        {"shotgun drawn", 2, 2, true, 1.0f, ps::kIdle, false, 2, 0, 0},
        {"shotgun, left hand never", 2, 2, true, 1.0f, ps::kIdle, false, 2, 1, -1},
        {"shotgun secondary on the back", 0, 2, true, 1.0f, ps::kIdle, false, 2, 0, 2},
        {"rifle not carried", 0, 2, true, 1.0f, ps::kIdle, false, 5, 0, -1},
        {"hammer not owned, not current", 0, 0, true, 1.0f, ps::kIdle, false, 4, 0, -1},
        {"hammer owned, on the back", 0, 0, true, 1.0f, ps::kIdle, true, 4, 0, 2},
        {"hammer drawn", 4, 0, true, 1.0f, ps::kIdle, true, 4, 0, 0},
        {"hammer holstered", 4, 0, false, 0.0f, ps::kIdle, true, 4, 0, 2},
        {"hammer, left hand never", 4, 0, true, 1.0f, ps::kIdle, true, 4, 1, -1},
        // The switch moment without clip events: half the draw (or holster) time.
        {"drawing, exactly half way", 0, 0, true, 0.5f, ps::kIdle, false, 0, 0, 0},
        {"drawing, short of half way", 0, 0, true, 0.49f, ps::kIdle, false, 0, 0, 2},
        {"holstering, exactly half way", 0, 0, false, 0.5f, ps::kIdle, false, 0, 0, 2},
        {"holstering, not yet half way", 0, 0, false, 0.51f, ps::kIdle, false, 0, 0, 0},
    };
    for (const Case& k : cases) {
        MountRig rig;
        rig.c().weapon = rig.c().want = k.current;
        rig.c().secondary = k.secondary;
        rig.c().drawn = k.drawn;
        rig.c().drawT = k.drawT;
        rig.world->player().current.state = k.state;
        if (k.hammerOwned) rig.world->script().gameState().playerFlags.insert("wp_vuzovozivu");
        EXPECT_EQ(slotOf(rig.world->weaponMount(k.weapon, k.hand), k.weapon), k.slot) << k.what;
    }
}

TEST(WeaponMount, TheDrawClipsEventSetsTheSwitchMoment) {
    MountRig rig;
    WeaponData& pistols = rig.lib.weapons[0];
    const float drawTime = kWeaponList[0].drawTime;
    // Event 119 at frame 3: in the hand from 0.1 s into the draw.
    pistols.clipEvents[std::string(kWeaponList[0].drawClip)] = {{50, 1}, {119, 3}};
    rig.c().drawn = true;
    rig.c().drawT = 0.1f / drawTime + 0.001f;
    EXPECT_EQ(slotOf(rig.world->weaponMount(0, 0), 0), 0);
    rig.c().drawT = 0.1f / drawTime - 0.01f;
    EXPECT_EQ(slotOf(rig.world->weaponMount(0, 0), 0), 2);
}

TEST(WeaponMount, WithoutMarkersTheHandsBonesAndNoHolster) {
    MountRig rig(false);
    rig.c().drawn = true;
    rig.c().drawT = 1.0f;
    const auto right = rig.world->weaponMount(0, 0), left = rig.world->weaponMount(0, 1);
    ASSERT_TRUE(right && left);
    EXPECT_EQ(right->bone, 80);
    EXPECT_EQ(left->bone, 55);
    EXPECT_EQ(right->transform, glm::mat4(1.0f));
    rig.c().weapon = rig.c().secondary = 2;
    const auto longGun = rig.world->weaponMount(2, 0);
    ASSERT_TRUE(longGun);
    EXPECT_EQ(longGun->bone, 55);
    rig.c().drawn = false;
    rig.c().drawT = 0.0f;
    EXPECT_FALSE(rig.world->weaponMount(2, 0)); // the holster marker is missing
}

TEST(WeaponMount, TheMuzzleSitsOnTheMountedBoneOrFallsBackAboveTheOrigin) {
    MountRig rig;
    World& w = *rig.world;
    rig.c().drawn = true;
    rig.c().drawT = 1.0f;
    w.player().current.position = glm::vec3(100, 200, 0);
    w.player().current.yaw = 0.0f;
    // No pose yet: no bone 1, the fallback point.
    w.pose().playerBonesForTest().clear();
    const glm::mat4 none = muzzleFrame(w.combat(), w.combatView(), 0);
    EXPECT_NEAR(glm::distance(glm::vec3(none[3]), glm::vec3(100, 200, 418)), 0.0f, 1e-3f);
    // Bone 1 (slot 0, whose marker adds nothing for weapon 0) raised by 300.
    w.pose().playerBonesForTest().assign(2, glm::mat4(1.0f));
    w.pose().playerBonesForTest()[1] = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 300));
    EXPECT_NEAR(glm::distance(glm::vec3(muzzleFrame(w.combat(), w.combatView(), 0)[3]), glm::vec3(100, 200, 300)), 0.0f, 1e-3f);
    // Hand 1 mounts on bone 11, which the pose lacks: the fallback point.
    const glm::mat4 left = muzzleFrame(w.combat(), w.combatView(), 1);
    EXPECT_NEAR(left[3].z, 418.0f, 1e-3f);
}

} // namespace
} // namespace qz::game
