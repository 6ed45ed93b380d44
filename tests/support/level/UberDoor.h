#pragma once

#include "support/archive/Drm.h"
#include "support/physics/PhysicsModel.h"

#include <cstdint>

namespace qz::testkit {

/// Names and numbers of the sample door, an uber object of two sections.
namespace door {
inline constexpr const char* kFile = "pc-w\\sample_door.drm";
inline constexpr const char* kName = "sample_door";
inline constexpr unsigned kObjectId = 70;
/// The object its blast point names, whose file holds the blast record.
inline constexpr const char* kBlastFile = "pc-w\\sample_door_blast.drm";
inline constexpr const char* kBlastName = "sample_door_blast";
inline constexpr unsigned kBlastObjectId = 71;
/// Sections: 0 the frame (model 0), 1 the leaf (model 1).
inline constexpr int kFrame = 0;
inline constexpr int kLeaf = 1;
/// The leaf's states: blown, closed (default), open. The leaf can be
/// damaged, and a damageable section resting in state 0 is spent (the
/// object is drawn no more), so blown is state 0 and the standing leaf
/// rests in the states after it.
inline constexpr int kBlown = 0;
inline constexpr int kClosed = 1;
inline constexpr int kOpen = 2;
/// Command 0 asks the leaf for trigger {13, kOpenValue}: the 1 s "open"
/// transition (transition 0) that plays clip set 0 (the "open" clip) and
/// lasts as long as it.
inline constexpr uint32_t kOpenValue = 1;
/// A hit above this amount (trigger 17) blows the open leaf (transition 1).
inline constexpr float kBlowAmount = 50.0f;
/// The hinge (joint 0): the leaf on the frame about the leaf model's HInfo
/// record 0 (the vertical through (-50, 0, 0)), 0..90 degrees, its motor
/// 60 degrees a second; range record 0 the limits, 1 the motor.
inline constexpr float kHingeUpper = 90.0f;
inline constexpr float kMotorSpeed = 60.0f;
inline constexpr float kMotorForce = 500.0f;
inline constexpr float kHingeX = -50.0f;
/// The hinge's sound (its target pointer): a 110 Hz tone of 4 s in the
/// sound-plex section of this id.
inline constexpr uint32_t kHingeSoundId = 7010;
inline constexpr float kHingeToneHz = 110.0f;
inline constexpr float kHingeToneSeconds = 4.0f;
/// The animation "open": 30 frames of 100 ticks (1 s), animation id 20.
inline constexpr int16_t kOpenAnimationId = 20;
/// The "open" animation's effect events (dtpdata id kOpenEventsId), one a
/// frame below, each sound a 0.1 s sine tone of the door's file:
/// - kSilentFrame: a target event whose slot has no relocation (no sound);
/// - kRecordFrame: a target event at the sound record kRecordId, an
///   Assignment over a Reference to kRecordToneId (880 Hz);
/// - kVariedFrame: a placed point naming kVariedToneId (660 Hz) with the
///   volume byte kVariedVolume and range 0;
/// - kChoiceFrame: an owner event over kRecordToneId, kChoiceToneId (440 Hz)
///   and kVariedToneId with the counts 0, 1, 0 (always kChoiceToneId);
/// - kNoChoiceFrame: an owner event over the same ids with the counts 0, 0, 0.
inline constexpr uint32_t kOpenEventsId = 7020;
inline constexpr uint32_t kRecordId = 7021;
inline constexpr uint32_t kRecordToneId = 7022;
inline constexpr uint32_t kVariedToneId = 7023;
inline constexpr uint32_t kChoiceToneId = 7024;
inline constexpr float kRecordToneHz = 880.0f;
inline constexpr float kVariedToneHz = 660.0f;
inline constexpr float kChoiceToneHz = 440.0f;
inline constexpr float kEventToneSeconds = 0.1f;
inline constexpr uint8_t kVariedVolume = 100; ///< volume 100 / 127
inline constexpr uint16_t kSilentFrame = 3;
inline constexpr uint16_t kRecordFrame = 6;
inline constexpr uint16_t kVariedFrame = 12;
inline constexpr uint16_t kChoiceFrame = 18;
inline constexpr uint16_t kNoChoiceFrame = 24;
/// Masses of the frame and leaf boxes (kg).
inline constexpr uint16_t kFrameMass = 40;
inline constexpr uint16_t kLeafMass = 20;
/// The blast record's values: damage 80 at the centre, 10 at the radius 300.
inline constexpr int16_t kBlastDamage = 80;
inline constexpr int16_t kBlastRadius = 300;
} // namespace door

/// The door's object file: physics models 0 (the frame, a box) and 1 (the
/// leaf, a box with the hinge's HInfo record), the "open" animation, a
/// clip-set table (ObjectBase +92/+96) of one set {clip 0, rate 1}, and
/// the uber block: the frame has one bare state; the leaf's closed state
/// goes to open on {13, kOpenValue}; the open state's entry actions engage
/// joint 0 (9) and set its limits (12, range 0) and motor (13, range 1),
/// its transition {17, kBlowAmount} leads to blown, whose entry action
/// sets off blast point 0 (19; object kBlastObjectId, no marker); command 0;
/// one once-watch (watch 0) on the leaf entering open. The hinge's target
/// pointer names its sound, a section of its own. The "open" animation
/// names its event list kOpenEventsId, whose sounds follow it.
/// `leafMarkup`: markup
/// items of the leaf's model (the sample door has none).
DrmFile sampleDoorFile(std::vector<PhysicsPieceRecord> leafMarkup = {});

/// The blast object's file: an ObjectBase whose record at its pointer 200
/// is a blast definition (10101 at +112).
DrmFile sampleDoorBlastFile();

} // namespace qz::testkit
