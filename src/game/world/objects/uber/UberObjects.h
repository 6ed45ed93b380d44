#pragma once

// The uber objects of the world: per uid the parsed uber block and its
// run-time state (sections, their clips and state machines, joints, watches),
// the object files, animation sets and physics models they are made from,
// the sections' kept poses, the saved states waiting for their objects and
// the fired watches waiting for the scripts.
//
// Reads (through UberView): the script objects and the archives, the physics
// scene's body matrices, the objects' own joint states.
// Changes: its own state; through UberContext the script objects it moves
// (loose roots, root offsets, the pose records) and the scripts' events; and
// through UberHost the breakables it hits, the body rebuild, the spent blast
// points, the pending blasts and the world's messages.

#include "formats/level/UberObject.h"
#include "game/world/combat/CombatRecords.h"
#include "game/world/objects/uber/Uber.h"
#include "game/world/objects/uber/UberPose.h"
#include "physics/Scene.h"
#include "physics/model/ObjectPhysics.h"
#include "script/Runtime.h"
#include "vrx/Drm.h"

#include <nlohmann/json.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// What the uber objects read of the other parts (live references).
struct UberView {
    const script::Runtime& script;                        ///< the script objects
    const physics::Scene& physics;                        ///< the detached sections' body matrices
    const std::map<int, UberJointState>& objectJoints;    ///< the objects' own physical joints, by uid
};

/// What the uber objects ask of the World's other parts.
class UberHost {
public:
    virtual ~UberHost() = default;
    /// A hit of damage `type` on a breakable; true when the uid is a breakable.
    virtual bool hitBreakable(int uid, int type, bool direct) = 0;
    /// The objects that need bodies changed: the bodies are rebuilt next tick.
    virtual void rebuildBodies() = 0;
    /// Records the spent blast point `key` among the collected uids.
    virtual void spendBlastPoint(int key) = 0;
    /// Queues an explosion for the grenade step.
    virtual void queueBlast(const PendingBlast& blast) = 0;
    /// Adds a warning line to the world's messages.
    virtual void warn(std::string message) = 0;
    /// Section `section` of uber object `uid` took another spot list: a use
    /// of one of its spots that the new list no longer offers ends.
    virtual void spotListChanged(int uid, int section) = 0;
};

/// What the uber objects' changing operations are handed.
struct UberContext {
    script::Runtime& script;                           ///< the script objects, archives and events
    const physics::Scene& physics;                     ///< the detached sections' body matrices
    const std::map<int, UberJointState>& objectJoints; ///< the objects' own physical joints, by uid
    UberHost& host;                                    ///< the other parts' requests
    /// The read-only view of the same.
    UberView view() const { return {script, physics, objectJoints}; }
};

/// The uber objects, keyed by the uid of their script objects.
class UberObjects {
public:
    /// An uber object's records, looked up once for the readers of its
    /// sections: its state (null when none) and its block (null unless
    /// engaged). Valid until the states or blocks change.
    struct UberRecords {
        const UberState* state = nullptr;
        const formats::UberObject* block = nullptr;
    };

    // --- Reading ---
    /// The run-time states, by uid.
    const std::map<int, UberState>& states() const { return uberStates_; }
    /// The run-time state of `uid`; null when none.
    const UberState* findState(int uid) const;
    /// Whether `uid` has a run-time state.
    bool hasState(int uid) const { return uberStates_.contains(uid); }
    /// The parsed uber block of `uid`; null when none was made or the object has none.
    const formats::UberObject* block(int uid) const;
    /// The blocks by uid; an empty optional: the object has none.
    const std::map<int, std::optional<formats::UberObject>>& blocks() const { return uberData_; }
    /// Per uid one int per section: the state it was last set to directly or
    /// restored, -1 while none. Only reports read it.
    const std::map<int, std::vector<int>>& setStates() const { return uberSetStates_; }
    /// The saved states waiting for their objects' creation, by uid.
    const std::map<int, nlohmann::json>& pendingStates() const { return pendingUberStates_; }
    /// The fired watches waiting for delivery to the scripts.
    const std::vector<UberWatchEvent>& watchEvents() const { return uberWatchEvents_; }
    /// The sections' kept poses, by uid.
    const UberPoseCache& keptPoses() const { return uberPoses_; }
    /// The object files read, by object name (null: the archives have none).
    const std::map<std::string, std::shared_ptr<const vrx::Drm>>& objectFiles() const { return uberDrms_; }
    /// The object file of `name` as read for an uber object; null when not read or absent.
    const vrx::Drm* objectFile(const std::string& name) const;
    /// The number of object names whose blast definition was read.
    std::size_t blastDefinitionCount() const { return blastInfos_.size(); }

    // --- Making objects and their joint states ---
    /// The parsed uber block of a script object, made with its run-time
    /// state, animation set and default or saved states on first use; null
    /// without game data, without an uber block or for a malformed one.
    /// Throws what reading or parsing its file throws, a malformed clip-set
    /// table's vrx::FormatError and a malformed saved state's JSON errors.
    const formats::UberObject* uberObject(const script::Object& object, const UberContext& c);
    /// A fresh hinge or slider state of joint definition `joint`; empty when
    /// it cannot be built (no model, HInfo record or section).
    std::optional<UberJointState> uberJointState(int uid, int joint, const UberContext& c);
    /// A fresh three-axis joint state of joint definition `joint`.
    std::optional<UberJoint3State> uberJoint3State(int uid, int joint, const UberContext& c);
    /// The physics model `model` of the uber object's file; null when none.
    const physics::ObjectPhysics* uberModelPhysics(const script::Object& object, uint32_t model, const UberContext& c);
    /// The physics model of the section's static model; null when none.
    const physics::ObjectPhysics* uberSectionPhysics(const script::Object& object, int section, const UberContext& c);
    /// Physics model `model` of object `name`'s file read from `archive`,
    /// cached with the uber models; null when absent or malformed.
    const physics::ObjectPhysics* objectModelPhysics(const std::string& name, uint32_t model,
                                                     const vrx::BigfileSet* archive);

    // --- Sections' states, commands and watches ---
    /// Runs one entry action of a state of section `section`;
    /// std::out_of_range without a block entry.
    void runUberAction(int uid, int section, const formats::UberStateEntry& action, const UberContext& c);
    /// Action 19: spends the blast point's key and queues the blast of its
    /// object at the section's marker.
    void queueUberBlast(int uid, int section, int point, const UberContext& c);
    /// Puts section `section` into `state` without a transition, running the
    /// state's entry actions and raising the watch events; nothing when the
    /// section is already in it. std::out_of_range ("map::at") without a
    /// block entry, before anything changed.
    void setUberSectionStateDirect(int uid, int section, int state, const UberContext& c);
    /// Runs command `command` of the object; false without the object, its
    /// uber data or the command.
    bool runUberCommand(int uid, int command, const UberContext& c);
    /// The number of commands of the object's uber block; 0 without one.
    int uberCommandCount(int uid, const UberContext& c);
    /// The number of condition sets of the object's uber block; 0 without one.
    int uberConditionSetCount(int uid, const UberContext& c);
    /// Starts transition `transition` of section `section`;
    /// std::out_of_range ("map::at") without uber data.
    void startUberTransition(int uid, int section, int transition);
    /// Starts the first transition of the section's state triggered by
    /// {kind, value}; true when one started.
    bool triggerUberSection(int uid, int section, int kind, int value);
    /// A hit of `type` and `amount` on the object's damageable sections
    /// (a breakable takes it instead).
    void damageUberObject(int uid, int type, float amount, const UberContext& c);
    /// Starts a clip (source 0) or the first clip of a clip set (source 1)
    /// on the section; its length in seconds at its rate, 0 when none started.
    float startUberSectionClip(int uid, int section, int source, uint32_t index, bool loop);
    /// The model-space matrix of the root bone of the section's skeleton
    /// posed by clip `clip` at `seconds`; identity when there is none.
    glm::mat4 uberClipRootMatrix(int uid, int section, int clip, float seconds);
    /// Whether every condition of `conditions` holds; false for an empty list.
    bool uberConditionsMet(int uid, const std::vector<formats::UberCondition>& conditions);
    /// The same for condition set `set` of the object's uber block.
    bool uberConditionsMet(int uid, int set);
    /// Queues every watch of {section, kind, value} whose conditions hold.
    void fireUberWatches(int uid, int section, int kind, int value);
    /// Breaks a section off as a free body, with its children down the
    /// joint links; std::out_of_range without uber state or data.
    void detachUberSection(int uid, int section, const glm::mat4& local, glm::vec3 velocity, const UberContext& c);

    // --- Where sections are and how they are posed ---
    /// The model a section shows: its override, else its static model; -1 none.
    int uberSectionModel(int uid, int section) const;
    /// The key of the joints3 entry carrying the section (or an ancestor);
    /// -1 when none.
    int uberSectionBody(int uid, int section) const;
    /// The movable section a model part lies on: the joints3 entry
    /// uberSectionBody names; -1 when none.
    int uberSectionForPart(int uid, int part) const { return uberSectionBody(uid, part); }
    /// The model part a section is: its static model index; -1 when none.
    int uberSectionParent(int uid, int section) const;
    /// The offset of the body carrying the root section; null when none.
    const glm::vec3* uberRootOffset(int uid) const;
    /// The script object's position with its offset and its root body's
    /// offset; empty when no script object has the uid.
    std::optional<glm::vec3> uberObjectPosition(int uid, const UberView& view) const;
    /// The first engaged joint moving a section of model 0; -1 when none.
    int uberRootJoint(int uid, const UberView& view) const;
    /// Section `section` relative to the object's placement; empty when it
    /// has none. `hidden`, when given, receives the section's hidden flag.
    std::optional<glm::mat4> uberSectionTransform(int uid, int section, bool* hidden, const UberView& view) const;
    /// The section's skeleton and posed model-space bone matrices (the
    /// skeleton null and the list empty when none).
    std::pair<std::shared_ptr<const scene::Skeleton>, std::vector<glm::mat4>> uberSectionBoneSet(int uid, int section) const;
    /// The posed bone matrices of the section alone.
    std::vector<glm::mat4> uberSectionBones(int uid, int section) const { return uberSectionBoneSet(uid, section).second; }
    /// The skin matrices of the section's pose; empty without a skeleton.
    std::optional<std::vector<glm::mat4>> uberSectionPose(int uid, int section) const;
    /// The same read in place: the kept pose's skin matrices; null without a
    /// skeleton or clip. Valid until the next call that changes the objects.
    const std::vector<glm::mat4>* keptUberSectionPose(int uid, int section) const;
    /// What the section's pose is computed from; empty without a skeleton or clip.
    std::optional<UberPoseInputs> uberPoseInputs(int uid, int section) const;
    /// The section's pose, computed and kept when what it rests on changed
    /// (by every reader, so that a section at rest is sampled once); null
    /// without a skeleton or clip.
    const UberPose* keptUberPose(int uid, int section) const;
    /// The records of `uid`, looked up once.
    UberRecords uberRecords(int uid) const;
    /// The readers above on records already looked up (`object` is
    /// findObject(uid), null when none).
    int uberSectionModel(const UberRecords& u, int section) const;
    int uberSectionBody(const UberRecords& u, int section) const;
    std::optional<glm::mat4> uberSectionTransform(const script::Object* object, int uid, const UberRecords& u, int section,
                                                  bool* hidden, const UberView& view) const;
    std::optional<UberPoseInputs> uberPoseInputs(const UberRecords& u, int section) const;
    const UberPose* keptUberPose(int uid, const UberRecords& u, int section) const;
    /// The state of engaged joint `joint` of uber object `uid`; null when
    /// either is absent. Never inserts.
    const UberJointState* findUberJoint(int uid, int joint) const;

    // --- The grapple ---
    /// Whether the uber object's grapple is switched off.
    bool uberGrappleOff(int uid) const;
    /// The root body's mass and its resistance to a pull.
    std::pair<float, float> uberRootResistance(int uid) const;
    /// Drives the root body of a pulled object: (velocity x, y, z per 1/30 s, force).
    void driveUberRoot(int uid, glm::vec4 drive);

    // --- The object tick ---
    /// Drops the kept poses of objects gone and of sections past their state's.
    void dropStalePoses();
    /// Every section's clip and state machine move on by `dt` seconds.
    void tickSections(float dt, const UberContext& c);
    /// The fired watches reach the scripts; handlers may queue more, which
    /// are delivered in the same pass. The list is empty afterwards.
    void deliverWatchEvents(script::Runtime& script);
    /// The uber joint watches after a physics step: inside flags and their transitions.
    void updateJointWatches();
    /// The script objects of uber objects take their root section's pose.
    void syncUberPosesToObjects(script::Runtime& script);

    // --- What the physics step and the interaction drive ---
    /// The run-time state of `uid` for the physics step, the interaction
    /// and the grapple pull, which move its joints and bodies; null when none.
    UberState* editState(int uid);
    /// Every run-time state, by uid, for the physics step's body lists.
    std::map<int, UberState>& editStates() { return uberStates_; }

    // --- The saved state ---
    /// Forgets every object's block, state, set states and fired watches;
    /// `pending` are the saved states that wait for their objects.
    void restore(std::map<int, nlohmann::json> pending);

    // --- Test set-up only (production code changes uber objects by the operations above) ---
    /// Test only: the run-time states.
    std::map<int, UberState>& statesForTest() { return uberStates_; }
    /// Test only: the blocks by uid (an empty optional: the object has none).
    std::map<int, std::optional<formats::UberObject>>& blocksForTest() { return uberData_; }
    /// Test only: the set states.
    std::map<int, std::vector<int>>& setStatesForTest() { return uberSetStates_; }
    /// Test only: the saved states waiting for their objects.
    std::map<int, nlohmann::json>& pendingStatesForTest() { return pendingUberStates_; }
    /// Test only: the object files by name.
    std::map<std::string, std::shared_ptr<const vrx::Drm>>& objectFilesForTest() { return uberDrms_; }
    /// Test only: the physics models by {object name, model index}.
    std::map<std::pair<std::string, uint32_t>, std::shared_ptr<const physics::ObjectPhysics>>& modelsForTest() {
        return uberModels_;
    }

private:
    /// Applies the saved uber state `saved` to uber object `uid`, which
    /// uberObject has just made (its block is engaged and its run-time
    /// sections are fresh). The whole value is read and checked first: a
    /// "sections" array that does not fit the block (its count, a state or
    /// transition outside the section) or a value of the wrong type changes
    /// nothing but one warning line, and the result is false (the caller
    /// enters the default states). True when applied.
    bool applySavedUberState(int uid, const nlohmann::json& saved, const UberContext& c);
    /// The offset of the body carrying the root section, to change; null when none.
    glm::vec3* editRootOffset(int uid);

    /// Object model name -> its loaded file; null when the archives have none.
    std::map<std::string, std::shared_ptr<const vrx::Drm>> uberDrms_;
    /// Uid -> parsed uber block; an empty optional: the object has none.
    /// uberObject returns pointers into it.
    std::map<int, std::optional<formats::UberObject>> uberData_;
    /// Object model name -> its animation set, built once.
    std::map<std::string, std::shared_ptr<UberAnims>> uberAnims_;
    /// Uid -> run-time state (find-or-insert).
    std::map<int, UberState> uberStates_;
    /// The sections' last poses (uberSectionPose), derived values that the
    /// const readers keep as well; entries of objects gone are dropped by
    /// the object tick.
    mutable UberPoseCache uberPoses_;
    /// Per uber uid, one int per section: the state the section was last set
    /// to directly or restored, -1 while none (at creation and when a
    /// transition starts). Only reports read it.
    std::map<int, std::vector<int>> uberSetStates_;
    /// Uid -> saved uber state waiting for the object's creation.
    std::map<int, nlohmann::json> pendingUberStates_;
    /// Watches that fired and wait for delivery to the scripts (the object tick).
    std::vector<UberWatchEvent> uberWatchEvents_;
    /// {object name, model index} -> that physics model of an uber object's
    /// file; null when absent or malformed.
    std::map<std::pair<std::string, uint32_t>, std::shared_ptr<const physics::ObjectPhysics>> uberModels_;
    /// Object name -> the blast definition of its file, read once; empty: none.
    std::map<std::string, std::optional<BlastDefinition>> blastInfos_;
};

} // namespace qz::game
