#pragma once

// The objects' joints: the joint states of the script objects whose own
// joint is physical (rebuilt by every physics step, which hands each to the
// next), the hinge limits scripts set or switched off, the scene hinge of
// every hinged object, the hinge drives the grapple pull asks for, the
// poles' extensions, the angles kept for objects without a joint, and this
// tick's joint sounds with the state they are measured against.
//
// Reads (through JointView): the object bodies' piece sources, the merged
// collision's pieces, the physics scene's hinge values, the uber objects'
// blocks and joint states; the script objects; through ObjectPhysicsSource the
// objects' physics models.
// Changes: its own state; the script objects' body matrices and range
// watches (tickObjectJoints).

#include "collision/CollisionMesh.h"
#include "game/world/objects/bodies/BodyRecords.h"
#include "game/world/objects/joints/HingeLimits.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/world/objects/joints/JointSound.h"
#include "game/world/objects/uber/Uber.h"
#include "game/world/unit/ObjectPhysicsSource.h"
#include "physics/Scene.h"
#include "physics/model/ObjectPhysics.h"
#include "script/Runtime.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// A grapple pull's request to turn a hinge of an object.
struct TouchRequest {
    float targetAngle = 0.0f; ///< radians: the limit it turns towards
    float speed = 0.0f;       ///< radians per tick
};

/// The hinge joint of a uid in the physics scene.
struct JointIndex {
    int uid = 0;
    int joint = -1; ///< index into the scene's hinge joints, -1 none
};

/// What the joint steps read of the other parts (live references).
struct JointView {
    const std::vector<PieceSource>& pieceSources; ///< one per attached piece of the merged collision
    const collision::CollisionMesh& collision;    ///< the merged collision (the attached pieces' meshes)
    const physics::Scene& physics;                ///< the scene hinges' values
    const UberObjects& uber;                      ///< the uber blocks and their joint states
};

/// The objects' joints, their limits and their sounds.
class ObjectJoints {
public:
    // --- Reading ---
    /// The joint states of the script objects whose own joint is physical,
    /// by uid; rebuilt by every physics step.
    const std::map<int, UberJointState>& objectJoints() const { return objectJoints_; }
    /// The lower hinge limits scripts set, radians by uid.
    const std::map<int, float>& hingeLower() const { return hingeLower_; }
    /// The upper hinge limits scripts set, radians by uid.
    const std::map<int, float>& hingeUpper() const { return hingeUpper_; }
    /// The lower hinge limit a script set for `uid`, radians; empty none.
    std::optional<float> lowerLimit(int uid) const;
    /// The upper hinge limit a script set for `uid`, radians; empty none.
    std::optional<float> upperLimit(int uid) const;
    /// The uids whose hinge limits a script switched off.
    const std::set<int>& limitsOff() const { return limitsOff_; }
    /// Whether a script switched the hinge limits of `uid` off.
    bool limitsAreOff(int uid) const { return limitsOff_.contains(uid); }
    /// The scene hinge of every hinged object, from the piece sources, in
    /// the order the body rebuild made them.
    const std::vector<JointIndex>& sceneHinges() const { return joints_; }
    /// The hinge drive the grapple pull asked for `uid` this tick; null none.
    const TouchRequest* hingeDrive(int uid) const;
    /// The joint angle kept for `uid`, degrees, answered for an object
    /// without a physics joint; empty none.
    std::optional<float> savedJointAngle(int uid) const;
    /// The sounding joints of this tick.
    const std::vector<JointSound>& jointSoundEvents() const { return jointSoundEvents_; }
    /// The sound state of every joint that sounded last tick, by (uid, joint).
    const std::map<std::pair<int32_t, int32_t>, JointSoundState>& jointSoundStates() const { return jointSoundStates_; }
    /// The script object's joint limits {lower, upper} in the joint's unit
    /// (degrees for a hinge), with the script overrides and the limits-off
    /// set applied; unlimited (+-1e30) without model limits.
    std::pair<float, float> jointLimits(const script::Object& object, ObjectPhysicsSource& models) const;

    // --- The scripts' limits (the multibody natives) ---
    /// Sets the lower hinge limit of `uid`, radians.
    void setLowerLimit(int uid, float radians) { hingeLower_[uid] = radians; }
    /// Sets the upper hinge limit of `uid`, radians.
    void setUpperLimit(int uid, float radians) { hingeUpper_[uid] = radians; }
    /// Switches the hinge limits of `uid` on (out of the limits-off set) or off.
    void switchLimits(int uid, bool on);

    // --- The body rebuild ---
    /// Forgets every scene hinge (the scene's objects are cleared).
    void forgetSceneHinges() { joints_.clear(); }
    /// Records `joint` (an index into the scene's hinge joints) as the hinge of `uid`.
    void addSceneHinge(int uid, int joint) { joints_.push_back({uid, joint}); }
    /// How far the pole of grapple door `uid` is extended, units along the
    /// pole (made 0 on first use); never saved.
    float& poleExtension(int uid) { return poleExtensions_[uid]; }

    // --- The grapple pull ---
    /// Asks for a hinge drive of `uid` this tick (replacing an earlier one).
    void requestHingeDrive(int uid, TouchRequest drive) { grappleHingeDrives_[uid] = drive; }
    /// Forgets the hinge drives (right after the player's move).
    void clearHingeDrives() { grappleHingeDrives_.clear(); }

    // --- The physics step ---
    /// Rebuilds the object joint states for this step, one per script
    /// object whose active joint has range entries and attached pieces,
    /// each taking its position and velocity from the last step's state;
    /// appends each one's pieces (ascending uid) to `pieceSets`.
    void syncObjectJoints(const script::Runtime& script, const JointView& view, ObjectPhysicsSource& models,
                          std::vector<std::vector<collision::CollisionPiece>>& pieceSets);
    /// The object joint states, for the physics step, which reads and
    /// writes each in place.
    std::map<int, UberJointState>& editObjectJoints() { return objectJoints_; }
    /// Forgets the object joint states (a restored objects state).
    void forgetObjectJoints() { objectJoints_.clear(); }

    // --- The object tick ---
    /// The script objects' own joints move by their speeds (per 1/30 s)
    /// within their limits over `dt` seconds, or follow the physics scene,
    /// and tell the range watches.
    void tickObjectJoints(float dt, script::Runtime& script, const JointView& view, ObjectPhysicsSource& models);
    /// Fills jointSoundEvents with this tick's sounding joints (`dt` seconds
    /// since the last).
    void updateJointSounds(float dt, const script::Runtime& script, const JointView& view, ObjectPhysicsSource& models);

    // --- The saved state (the "runtime" object of a save or snapshot) ---
    /// Writes "hingeLimits" ([lower, upper], each a list of [uid, radians])
    /// and "limitsOff" into `runtime`.
    void save(nlohmann::json& runtime) const;
    /// Reads "hingeLimits" (required) of a runtime object; throws the JSON
    /// library's errors.
    static HingeLimits parseHingeLimits(const nlohmann::json& runtime);
    /// Reads "limitsOff" of a runtime object (empty when missing); throws
    /// the JSON library's errors.
    static std::set<int> parseLimitsOff(const nlohmann::json& runtime);
    /// Replaces the hinge limits and the limits-off set.
    void restore(HingeLimits limits);

    // --- Test set-up only (production code changes joints by the operations above) ---
    /// Test only: the angles kept for objects without a joint, degrees by uid.
    std::map<int, float>& savedJointAnglesForTest() { return savedJointAngles_; }
    /// Test only: the object joint states, by uid.
    std::map<int, UberJointState>& objectJointsForTest() { return objectJoints_; }
    /// Test only: this tick's joint sounds.
    std::vector<JointSound>& jointSoundEventsForTest() { return jointSoundEvents_; }

private:
    /// The joint states of script objects whose own joint is physical.
    std::map<int, UberJointState> objectJoints_;
    /// Degrees, by uid, for objects without a joint.
    std::map<int, float> savedJointAngles_;
    /// Radians, by uid.
    std::map<int, float> hingeLower_;
    /// Radians, by uid.
    std::map<int, float> hingeUpper_;
    /// How far each pole of a grapple door is extended, by uid.
    std::map<int, float> poleExtensions_;
    /// Hinge drives the grapple pull asks for this tick, by uid.
    std::map<int, TouchRequest> grappleHingeDrives_;
    /// Uids whose hinge limits are switched off.
    std::set<int> limitsOff_;
    /// The scene hinge of every hinged object.
    std::vector<JointIndex> joints_;
    /// The sounding joints of this tick.
    std::vector<JointSound> jointSoundEvents_;
    /// The sound state of every joint that sounded last tick, by (uid, joint).
    std::map<std::pair<int32_t, int32_t>, JointSoundState> jointSoundStates_;
};

} // namespace qz::game
