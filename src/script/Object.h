#pragma once

#include "formats/anim/Clip.h"
#include "formats/level/CameraSpline.h"
#include "scene/model/Skeleton.h"
#include "script/GraphSet.h"
#include "script/OutOfLine.h"
#include "script/vm/Machine.h"
#include "script/vm/Program.h"
#include "transform/Transforms.h"

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz::script {

/// What an object is to the runtime (chosen from its name and class).
enum class ObjectKind : uint8_t { TriggerVolume = 0, TriggerPlane = 1, Switch = 2, Door = 3, Other = 4 };

/// The trigger part of an object, placed at its position and turned by its angles.
struct TriggerShape {
    enum : uint8_t { Box = 1, Sphere = 2, Plane = 3 };
    uint8_t shape = Box;
    /// Box: half sizes along local x, y, z; plane: x the half width, z the half height.
    glm::vec3 extents{0.0f};
    float radius = 0.0f;   ///< sphere radius
    bool oneSided = false; ///< plane: only back-to-front crossings (local y <= 0 to y > 0) count
};

/// A trigger's world-to-local rotation, kept with the angles it was made
/// from: Transforms' `localFrame` makes it again only when the angles differ
/// in some bit, so a kept frame is always the one the angles give.
struct TriggerFrame {
    glm::vec3 angles{0.0f};
    glm::mat3 toLocal{1.0f};
    bool made = false;
};

/// An object following the key-frame path of its intro.
struct PathState {
    struct Range {
        int32_t start = 0;
        int32_t end = 0;
        int32_t value = 0;
    };
    std::shared_ptr<const formats::MultiSpline> data; ///< position track, rotation track, offset
    glm::vec3 origin{0.0f}; ///< origin offset of the unit the object was made in
    float time = 0.0f;      ///< frames (30 a second)
    int32_t direction = 1;  ///< +1 or -1
    uint8_t mode = 0;       ///< 0 and 1 once, 2 loop, 3 loop while repeats remain, 4 ping-pong
    bool playing = false;
    bool stopAt = false;
    bool ranged = false;
    int16_t stopFrame = 0;
    int16_t rangeStart = 0;
    int16_t rangeEnd = 0;
    int16_t repeats = 0;
    std::vector<Range> ranges; ///< frame ranges whose entry and exit the handlers hear
};

/// A watched joint of an object, filled by the natives.
struct JointState {
    struct Limit {
        float min = 0.0f;
        float max = 0.0f;
        int32_t id = 0;
        bool inside = false;
    };
    uint8_t active = 0;
    float value = 0.0f;
    float second = 0.0f;
    std::vector<Limit> limits;
};

/// An object driven by an animation graph.
struct GraphState {
    std::shared_ptr<const GraphSet> set;
    int32_t state = 0;        ///< index of the current state
    int32_t startState = 0;   ///< index of the state the object started in
    int32_t transition = -1;  ///< index of the transition in progress, -1 none
    float stateFrames = 0.0f; ///< frames spent in the current state
    int32_t clip = -1;        ///< clip index, -1 none
    double clipTime = 0.0;    ///< seconds into the clip
    bool loop = false;
    std::array<float, 32> amounts{}; ///< one accumulator per transition flag bit
    float choiceAmount = 0.0f;       ///< what the next weighted choice uses
    float pendingAmount = 0.0f;      ///< added by other parts, consumed by the next tick
};

/// One scripted object. Stored by value in the runtime's object vector, so
/// its address changes whenever that vector changes: address objects by uid
/// (Runtime::findObject) and keep no pointer across a call that can create,
/// remove or reorder objects. Moved, never copied, when the vector changes.
///
/// Every tick walks every object several times, so the members are laid out
/// by who reads them: an object starts a cache line, the first holds what
/// each pass reads of every object (the uid, the kind and the flags, the
/// machines, whether there is a path or a graph: those two live out of line,
/// a pointer each), the second what the trigger tests read (the placement,
/// the shape and the trigger's state), the third the instance and what a
/// volume holds; the rest follows.
struct alignas(64) Object {
    using GraphSet = script::GraphSet;

    // The first cache line: what every pass of the tick reads of every object.
    int32_t uid = 0;          ///< the intro's uid; negative for objects the runtime made itself
    ObjectKind kind = ObjectKind::Other;
    bool dead = false;
    bool startPending = false;
    bool modelFlag = false;   ///< tracked: tested against every trigger
    std::shared_ptr<vm::Machine> machine;               ///< the current (main) machine, may be empty
    std::vector<std::shared_ptr<vm::Machine>> machines; ///< background machines
    OutOfLine<PathState> path;
    OutOfLine<GraphState> graph;
    // The second: what the trigger tests read.
    glm::vec3 position{0.0f}; ///< intro position plus the origin of the unit it was made in
    glm::vec3 angles{0.0f};   ///< intro rotation angles, eulerMatrix((x, y), z)
    TriggerShape trigger;
    bool inside = false;
    bool firstIn = false;
    bool tracksPlayer = false;
    bool hasLastAt = false;
    glm::vec3 lastAt{0.0f};
    // The third: the instance and what a trigger volume holds.
    std::shared_ptr<vm::Instance> instance;              ///< empty without a script class
    std::vector<int32_t> added;
    std::set<int32_t> holds;
    /// Per handler of the class: the uids of the object-reference fields its
    /// code reads; unhandled events are forwarded along them.
    std::map<int16_t, std::vector<int32_t>> links;
    // The rest.
    std::string unit;         ///< the unit the object belongs to now
    std::string name;         ///< object (model) name from the object list
    std::shared_ptr<const scene::Skeleton> skeleton;      ///< switches and doors
    std::shared_ptr<const std::vector<anim::Clip>> clips; ///< switches and doors: [active, idle]
    std::shared_ptr<const std::vector<std::string>> clipNames;
    float resetDelay = -1.0f;           ///< switches: seconds until usable again; -1 none
    std::array<float, 3> values{100.0f, 100.0f, 100.0f};
    int32_t state = 0;                  ///< switch and door: 0 idle, 1 playing the active clip, 2 done (open)
    double t = 0.0;                     ///< seconds in the current switch or door state
    glm::vec3 offset{0.0f};             ///< displacement added to position (imports)
    bool loose = false;
    glm::mat4 motion{1.0f};             ///< transform relative to the placement
    std::vector<glm::mat4> records;     ///< stored pose matrices
    bool hidden = false;
    int32_t engagement = -1;
    /// The uid of the object this one goes into as soon as that object's
    /// animation graph takes an inserted object; 0 none.
    int32_t pendingReceiver = 0;
    int32_t introTag = 0;
    std::optional<JointState> joint;
    int32_t useAnimation = 0;
    float useDistance = 0.0f;
    bool targetable = false;
    // Jointed-body values the multibody natives keep for the objects code.
    bool multibody = false;           ///< the object is simulated as a multibody
    bool driven = false;              ///< a script drives the object's joint
    double driveTime = 0.0;           ///< seconds since the drive was first marked
    std::vector<float> driveSamples;  ///< the objects code's samples of the drive
    uint32_t driveValue = 0;          ///< the script's drive value, as passed (32-bit payload)
    /// Trigger volumes and planes: the frame of `angles` the trigger tests
    /// last used (a cache, not state: never saved).
    TriggerFrame frame;

    /// Sets `motion` from the path at its time: inverse(placement) times the
    /// pose on the path; the identity with no tracks. Needs a path.
    void updateMotion();
    /// The stored placement alone: transform::placementMatrix(position, angles),
    /// without the offset, the motion or any key-frame track.
    glm::mat4 placementMatrix() const { return transform::placementMatrix(position, angles); }

    /// The object's saved state (save/ObjectState.cpp): what scripts and the
    /// world changed since it was made; null when it is at rest.
    nlohmann::json saveState() const;
    /// Resets the saved fields to their creation values (and drops the
    /// machines), then applies `state` when it is a JSON object; null or
    /// another value only resets. Throws the JSON library's errors and
    /// std::invalid_argument / std::out_of_range of std::stoul for a malformed
    /// state, and then leaves the object as it was.
    void restoreState(const nlohmann::json* state);
};

} // namespace qz::script
