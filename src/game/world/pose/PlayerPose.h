#pragma once

// The player's pose: the clip layers, the bone matrices of this and the
// previous tick, the hair, the aim overlay's clock and what the inverse
// kinematics did; posed late in each tick and drawn between ticks.
//
// Reads (through PoseView): the animation library, the player's state of
// this and the previous tick and its tuning, the merged collision, the
// player's combat and the grenade throw.
// Changes: its own state; the dead player's ragdoll bodies (PoseRagdoll).

#include "formats/anim/BlendQueue.h"
#include "formats/anim/Pose.h"
#include "game/anim/HairSim.h"
#include "game/world/pose/Animation.h"
#include "game/world/pose/PoseView.h"

#include <nlohmann/json.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace qz::game {

/// The pose's share of a restored runtime state, read before any of it is
/// applied.
struct PoseRestore {
    std::vector<glm::vec3> hair;                 ///< 3K points: current, previous, previous targets
    std::vector<float> bones;                    ///< 16 a matrix, column by column
    std::vector<anim::BlendQueue::Entry> layers; ///< the clip layers
    double aimTime = 0.0;                        ///< seconds
};

/// The player's pose of the current and the previous tick.
class PlayerPose {
public:
    // --- Reading ---
    /// The player's hair simulation; rebuilt on every snap of the pose.
    const HairSim& hair() const { return hair_; }
    /// The player's model-space bone matrices of the current pose, one per
    /// bone; rebuilt by posePlayer late in each tick (the orbit camera reads
    /// the previous tick's bones 1 and 108).
    const std::vector<glm::mat4>& playerBones() const { return playerBones_; }
    /// The previous tick's copy of playerBones (drawing interpolates from it).
    const std::vector<glm::mat4>& previousPlayerBones() const { return previousPlayerBones_; }
    /// The player's clip layers (skeleton: the animation library's).
    const anim::BlendQueue& playerAnim() const { return playerAnim_; }
    /// What the inverse kinematics of the last pose did.
    const IkReport& ikReport() const { return ikReport_; }
    /// The aim overlay's clock, seconds.
    double aimTime() const { return aimTime_; }

    /// The bone matrices drawn at `alpha` (0..1): per bone, rotation
    /// slerped, scale and translation mixed, from previousPlayerBones to
    /// playerBones.
    std::vector<glm::mat4> playerBonesAt(double alpha) const;

    // --- Posing ---
    /// Turns the player's movement state into this tick's pose: the base
    /// clip through playerAnim, the combat and grenade upper-body overlays,
    /// the root held at rest, bone matrices, inverse kinematics, the ragdoll
    /// while dead, then hair. `snap` (dt 0): no history, the queue and the
    /// hair restart and the previous bones equal the new ones. `dt` seconds.
    void posePlayer(bool snap, float dt, const PoseView& view, PoseRagdoll ragdoll);

    // --- The saved state ---
    /// Writes "hair", "anim", "aimTime" and "bones" into the runtime object
    /// `runtime`; a layer's clips by their names in `anims` (null when it
    /// holds none).
    void save(nlohmann::json& runtime, const AnimLibrary* anims) const;
    /// Applies a read runtime state: the hair when it has as many points as
    /// the hair, the bones when as many as the current pose; the previous
    /// bones become the current; the layers and the aim clock as read.
    void restore(PoseRestore state);

    // --- Test set-up only (production code changes the pose by the operations above) ---
    /// Test only: the current tick's bone matrices, to set.
    std::vector<glm::mat4>& playerBonesForTest() { return playerBones_; }
    /// Test only: the previous tick's bone matrices, to set.
    std::vector<glm::mat4>& previousPlayerBonesForTest() { return previousPlayerBones_; }
    /// Test only: the hair simulation, to set points.
    HairSim& hairForTest() { return hair_; }
    /// Test only: the clip layers, to set entries.
    anim::BlendQueue& playerAnimForTest() { return playerAnim_; }
    /// Test only: sets the aim overlay's clock, seconds.
    void setAimTimeForTest(double seconds) { aimTime_ = seconds; }
    /// Test only: sets the report of the inverse kinematics.
    void setIkReportForTest(const IkReport& report) { ikReport_ = report; }

private:
    /// Adjusts the pose and its matrices in place: feet on the ground with
    /// the pelvis lowered, or hands on the ledge while hanging; the head
    /// toward the locked target; the off arm toward the second target.
    /// Fills ikReport. Nothing unless pose, matrices and skeleton agree in
    /// size and the player is not dead.
    void solvePlayerIk(anim::Pose& pose, std::vector<glm::mat4>& matrices, const PoseView& view);

    HairSim hair_;                              ///< the player's hair
    std::vector<glm::mat4> playerBones_;        ///< this tick's bone matrices, model space
    std::vector<glm::mat4> previousPlayerBones_; ///< the previous tick's
    anim::BlendQueue playerAnim_;               ///< the clip layers
    IkReport ikReport_;                         ///< what the last pose's inverse kinematics did
    double aimTime_ = 0.0;                      ///< the aim overlay's clock, seconds
};

} // namespace qz::game
