#pragma once

// The player's hold on an uber object: the interaction spot he holds, the
// direction he faces and pushes along, the movable section or the joint the
// stick drives this tick and the stick's direction against the object.
//
// Reads: nothing of the other parts (the tick's interaction rules hand in
// what they decided). Changes: its own state only.

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::game {

/// The interaction spot the player holds.
struct Interaction {
    int uid = 0;                   ///< the held object; 0 when none
    int part = -1;                 ///< the model part the spot belongs to; -1 when none
    int spotKind = 0;              ///< the engaged spot's kind (1)
    glm::vec3 spotDirection{0.0f}; ///< the spot's own facing, zero when it has none
    glm::vec3 anchorOffset{0.0f};  ///< the player's position minus the pushed section's at the push's start, units
    bool anchored = false;         ///< `anchorOffset` is valid (a movable section is pushed)
    bool hammerSpot = false;       ///< the spot lists items: it is worked with the hammer clips
    int spotValue = -1;            ///< the spot's marker or handle number
    int8_t aligned = -1;           ///< -1 undecided; 0 or 1: the spot faces across the joint's motion
    bool angleRecorded = false;    ///< `startAngle` is valid
    float startAngle = 0.0f;       ///< the hinge's angle when the interaction began, radians
};
/// The movable section driven this tick.
struct PushTarget {
    int uid = 0;              ///< 0 when none
    int section = -1;         ///< -1 when none
    glm::vec3 position{0.0f}; ///< the section's position before the object step, units
};
/// The joint driven this tick and its value before the object step.
struct JointDrive {
    int uid = 0;             ///< 0 when none
    int joint = -1;          ///< the joint key; -1 when none
    float startValue = 0.0f; ///< a hinge's angle (radians) or a slider's position (units)
};

/// The interaction of one World; not saved.
class ObjectInteraction {
public:
    /// The spot the player holds; uid 0 when none.
    const Interaction& held() const { return interaction_; }
    /// Takes hold of a spot (its record as engaging made it).
    void engage(const Interaction& spot) { interaction_ = spot; }
    /// Lets go of the held spot.
    void release() { interaction_ = Interaction{}; }
    /// Decides once per interaction whether the spot faces across the
    /// joint's motion.
    void decideAlignment(bool across) { interaction_.aligned = int8_t(across); }
    /// Records the hinge's angle (radians) at the interaction's start.
    void recordStartAngle(float angle) {
        interaction_.startAngle = angle;
        interaction_.angleRecorded = true;
    }
    /// Anchors the push of a movable section: the player's position minus
    /// the section's, units.
    void anchor(glm::vec3 offset) {
        interaction_.anchored = true;
        interaction_.anchorOffset = offset;
    }

    /// This tick's stick direction against the held object: 1 push, -1
    /// pull, 2 left, -2 right, 0 none.
    int moveCode() const { return moveCode_; }
    void setMoveCode(int code) { moveCode_ = code; }
    /// The direction the player faces and pushes along while holding; zero
    /// when not holding (which frees his own movement).
    glm::vec3 pushDirection() const { return pushDirection_; }
    void setPushDirection(glm::vec3 direction) { pushDirection_ = direction; }
    /// The movable section driven this tick; uid 0 and section -1 when none.
    const PushTarget& pushTarget() const { return pushTarget_; }
    void drivePush(const PushTarget& target) { pushTarget_ = target; }
    /// The joint driven this tick; uid 0 and joint -1 when none.
    const JointDrive& jointDrive() const { return jointDrive_; }
    void driveJoint(const JointDrive& drive) { jointDrive_ = drive; }
    /// Before the interaction step: no section or joint is driven and the
    /// push direction is zero, so a drive lasts one tick.
    void clearDrives() {
        pushTarget_ = PushTarget{0, -1, glm::vec3(0.0f)};
        pushDirection_ = glm::vec3(0.0f);
        jointDrive_ = JointDrive{0, -1, 0.0f};
    }

private:
    Interaction interaction_;         ///< the held spot
    PushTarget pushTarget_;           ///< the section driven this tick
    glm::vec3 pushDirection_{0.0f};   ///< facing and push direction, unit length or zero
    JointDrive jointDrive_;           ///< the joint driven this tick
    int moveCode_ = 0;                ///< the stick's direction code
};

} // namespace qz::game
