#pragma once

// The run-time records of uber objects: per uid the state of every section,
// the engaged joints (the physics scene reads and writes them in place), the
// joint watches, and the animation set shared by every uid of one model name.

#include "formats/anim/ChannelTable.h"
#include "formats/anim/Clip.h"
#include "physics/DrivenBodies.h"
#include "physics/Multibody.h"
#include "scene/model/Skeleton.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// An engaged hinge or slider of an uber object, by joint index. The
/// physics scene steps it in place and writes amount and velocity back.
using UberJointState = physics::MultibodyPartRequest;
/// An engaged three-axis joint: the body that carries one or more sections,
/// by joint index. The physics scene steps it in place and writes offset and
/// velocity back.
using UberJoint3State = physics::DrivenBodyTarget;

/// The run-time state of one section of an uber object.
struct UberSectionState {
    int32_t state = -1;       ///< state the section rests in; -1 while a transition runs or before the first state
    int32_t transition = -1;  ///< transition in progress; -1 idle
    float timer = 0.0f;       ///< seconds in the current state or transition
    float duration = 0.0f;    ///< seconds the running transition lasts
    float hitPoints = 0.0f;   ///< lowered by damage, never below 0
    bool hidden = false;      ///< not drawn, posed, damaged or triggered
    int32_t slotList = -1;    ///< offset of the section's spot list in the object data, -1 none
    int32_t clip = -1;        ///< index into the animation set's clips, -1 none
    float clipTime = 0.0f;    ///< seconds into the clip
    float clipRate = 1.0f;    ///< playback rate
    bool clipLoop = false;
    int32_t modelOverride = -1;        ///< model index replacing the section's own, -1 none
    glm::mat4 baseMatrix{1.0f};        ///< root motion carried over from earlier clips
    bool jointed = false;              ///< a joint was engaged on it; only such a section can be detached
    bool detached = false;             ///< a free physics body
    glm::mat4 detachMatrix{1.0f};      ///< world transform when it was detached
    glm::vec3 detachVelocity{0.0f};    ///< velocity given to the freed body, game units per second; not saved
    int32_t hingeParent = -1;          ///< section whose hinge held this one before that section was detached
    int32_t hingeReserved = 0;         ///< not saved
    glm::vec3 hingePivot{0.0f};        ///< world space
    glm::vec3 hingeAxis{0.0f, 0.0f, 1.0f};
    float hingeLower = 0.0f;           ///< radians, relative to the joint's angle at the detach
    float hingeUpper = 0.0f;
    bool hingeLimited = false;
};

/// A joint whose position or velocity is watched against a range record.
struct UberJointWatch {
    int32_t section = 0; ///< the section whose state action added it
    int32_t joint = 0;   ///< joint index
    int32_t range = 0;   ///< index into the uber block's range records
    int32_t kind = 0;    ///< 0 the position, 1 the velocity
    bool inside = true;  ///< inside the range at the last evaluation
};

/// A set of clips a transition can play (the object's clip-set table).
struct UberClipSet {
    std::vector<uint16_t> clips; ///< clip indices
    float rate = 0.0f;           ///< playback rate
    uint8_t flags = 0;
};

/// The animation set of an uber model name, built once and shared by every
/// uid with that name.
struct UberAnims {
    std::vector<anim::Clip> clips;   ///< one per animation of the object, in list order
    /// Parallel to clips: each clip's channel table, which the sections'
    /// poses are sampled from, absent where it does not fit
    /// (ChannelTable::fits: the clip itself is sampled); a clip is only
    /// ever changed with its table (setClip).
    std::vector<std::optional<anim::ChannelTable>> tables;
    std::vector<std::string> names;  ///< parallel to clips
    std::vector<UberClipSet> clipSets;
    std::map<int, std::shared_ptr<const scene::Skeleton>> skeletons; ///< model index -> skeleton
    std::vector<std::optional<glm::mat4>> rootMotion; ///< per clip, the root bone's motion over one play

    /// Replaces clip `index` (std::out_of_range past the clips) and its table.
    void setClip(size_t index, anim::Clip clip) {
        clips.at(index) = std::move(clip);
        tables.resize(clips.size());
        tables[index].reset();
        if (anim::ChannelTable::fits(clips[index])) tables[index].emplace(clips[index]);
    }
};

/// The run-time state of one uber object.
struct UberState {
    std::vector<UberSectionState> sections;    ///< same index as the uber block's sections
    std::shared_ptr<UberAnims> anims;          ///< the name's shared set
    uint64_t fired = 0;                        ///< bit i: once-watch i (i < 64) has fired
    bool commanded = false;                    ///< a command changed a section
    std::map<int, UberJointState> joints;      ///< engaged hinges and sliders by joint index
    std::map<int, UberJoint3State> joints3;    ///< engaged three-axis joints by joint index
    std::set<int> links;                       ///< engaged link joints by joint index
    std::vector<UberJointWatch> jointWatches;
    bool intangible = false;                   ///< the whole object has no collision
    bool grappleOff = false;                   ///< not a grapple target; a grapple on it lets go
};

/// A watch of an uber object that fired and awaits delivery to the scripts.
struct UberWatchEvent {
    int32_t uid = 0;
    int32_t watch = 0; ///< index into the uber block's watches
};

} // namespace qz::game
