// The sample door: an uber object of a frame and a leaf on a hinge, and
// the object whose blast record its blast point names.
#include "support/level/UberDoor.h"

#include "support/anim/Animation.h"
#include "support/archive/Bytes.h"
#include "support/archive/ObjectData.h"
#include "support/audio/AudioPlex.h"
#include "support/fx/FxObject.h"
#include "support/level/SamplePortables.h"
#include "support/level/UberObject.h"
#include "support/physics/PhysicsModel.h"
#include "support/scene/PropModel.h"

#include <bit>

namespace qz::testkit {
namespace {

constexpr uint32_t kAnimationCount = 84;
constexpr uint32_t kAnimationList = 88;
constexpr uint32_t kClipSetCount = 92;
constexpr uint32_t kClipSetList = 96;
constexpr uint32_t kClipSetRecord = 36;

PhysicsModelRecord boxModel(uint32_t dtpId, glm::vec3 size, uint16_t mass) {
    PhysicsModelRecord m;
    m.dtpId = dtpId;
    PhysicsSegmentRecord segment;
    segment.boundsMin = -size * 0.5f + glm::vec3(0, 0, size.z * 0.5f);
    segment.boundsMax = size * 0.5f + glm::vec3(0, 0, size.z * 0.5f);
    PhysicsBoxRecord box;
    box.size = size;
    box.position = {0, 0, size.z * 0.5f};
    box.mass = mass;
    segment.boxes = {box};
    m.segments = {segment};
    return m;
}

/// The hinge's sound: a sound-plex section whose root is a tone.
DrmSection hingeSound() {
    PlexBuilder b;
    return b.section(door::kHingeSoundId, b.oscillator(door::kHingeToneHz, door::kHingeToneSeconds, 0));
}

/// The "open" animation's event list (from offset 4, as animation lists
/// start) and its sounds; the record lies at section `recordSection`.
std::vector<DrmSection> openEvents(uint32_t recordSection) {
    const std::array<int32_t, 3> ids{int32_t(door::kRecordToneId), int32_t(door::kChoiceToneId),
                                     int32_t(door::kVariedToneId)};
    std::vector<DrmSection> out;
    PlexBuilder record;
    out.push_back(record.section(door::kRecordId, record.assignment(record.reference(door::kRecordToneId), {})));
    out.push_back(eventSection(door::kOpenEventsId,
                               {targetEvent(0, door::kSilentFrame, 0, 0, std::nullopt),
                                targetEvent(0, door::kRecordFrame, 0, 0, FxTarget{recordSection, 0}),
                                pointEvent(door::kVariedFrame, 0, door::kVariedVolume, 0, int32_t(door::kVariedToneId),
                                           std::nullopt),
                                ownerEvent(door::kChoiceFrame, 0, 0x0100, 0, ids),
                                ownerEvent(door::kNoChoiceFrame, 0, 0, 0, ids)},
                               4));
    for (const auto& [id, hz] : {std::pair{door::kRecordToneId, door::kRecordToneHz},
                                 std::pair{door::kVariedToneId, door::kVariedToneHz},
                                 std::pair{door::kChoiceToneId, door::kChoiceToneHz}}) {
        PlexBuilder tone;
        out.push_back(tone.section(id, tone.oscillator(hz, door::kEventToneSeconds, 0)));
    }
    return out;
}

/// `soundSection`: the index of the hinge sound's section in the file.
UberObjectRecord doorBlock(uint32_t soundSection) {
    UberObjectRecord u;
    UberJointRecord hinge;
    hinge.kind = 0;
    hinge.bodyA = door::kFrame;
    hinge.bodyB = door::kLeaf;
    hinge.byte12 = 1; // the leaf model holds the HInfo record
    hinge.byte13 = 0;
    hinge.values = {0.0f, door::kHingeUpper, door::kMotorSpeed, door::kMotorForce};
    hinge.byte60 = 3; // limited, motor on
    hinge.target = Place{soundSection, 0};
    u.joints = {hinge};
    UberParameterRecord limits;
    limits.b = door::kHingeUpper;
    limits.set = 1;
    UberParameterRecord motor;
    motor.a = door::kMotorSpeed;
    motor.b = door::kMotorForce;
    motor.set = 1;
    u.parameters = {limits, motor};
    u.idValues = {UberIdValueRecord{.id = uint16_t(door::kBlastObjectId), .byte2 = 0, .value = -1}};

    UberSectionRecord frame;
    frame.model = 0;
    frame.states = {UberStateRecord{}};

    UberSectionRecord leaf;
    leaf.model = 1;
    leaf.floatValue = 100.0f; // hit points
    leaf.byte82 = 1;          // damageable
    UberTransitionRecord open;
    open.targetState = door::kOpen;
    open.triggerKind = 13;
    open.triggerValue = door::kOpenValue;
    open.clipArgument = 1; // a clip set
    open.clip = 0;
    open.flags = 3; // play the clip; last as long as it
    UberTransitionRecord blow;
    blow.targetState = door::kBlown;
    blow.triggerKind = 17;
    blow.triggerValue = std::bit_cast<uint32_t>(door::kBlowAmount);
    // Using the leaf's use spot (trigger {20, 8}) opens it too.
    UberTransitionRecord use = open;
    use.triggerKind = 20;
    use.triggerValue = 8;
    leaf.transitions = {open, blow, use};
    UberStateRecord closed;
    closed.transitionSlots = {0, 112};
    UberStateRecord opened;
    opened.transitionSlots = {56};
    opened.entries = {UberEntryRecord{.kind = 9, .value = 0, .pointers = {uberJoint(0)}},
                      UberEntryRecord{.kind = 12, .value = 0, .pointers = {uberJoint(0), uberParameter(0)}},
                      UberEntryRecord{.kind = 13, .value = 0, .pointers = {uberJoint(0), uberParameter(1)}}};
    UberStateRecord blown;
    blown.entries = {UberEntryRecord{.kind = 19, .value = 0, .pointers = {uberIdValue(0)}}};
    leaf.states = {blown, closed, opened};
    leaf.defaultState = door::kClosed;
    u.sections = {frame, leaf};

    UberCommandRecord command;
    command.actions = {{door::kLeaf, 3, door::kOpenValue}};
    u.commands = {command};
    UberWatchRecord watch;
    watch.signedValue = door::kLeaf;
    watch.valueA = 1;
    watch.valueB = door::kOpen;
    watch.flag = 1;
    u.watches = {watch};
    return u;
}

/// Appends the animation list and the clip-set table to the ObjectBase DTP.
void addAnimations(DrmSection& base) {
    Bytes b(std::move(base.data));
    b.align(4);
    const uint32_t list = uint32_t(b.size());
    b.i16(door::kOpenAnimationId).zeros(2).u32(door::kOpenEventsId).zeros(4);
    const uint32_t name = uint32_t(b.size());
    b.str("open").align(4);
    const uint32_t entries = uint32_t(b.size());
    b.u32(0); // clip 0
    const uint32_t sets = uint32_t(b.size());
    b.zeros(kClipSetRecord);
    b.putU32(sets + 16, 1);
    b.putU16(sets + 20, 4096); // rate 1
    b.putU32(kAnimationCount, 1);
    b.putU32(kClipSetCount, 1);
    base.localPointers.push_back({kAnimationList, list});
    base.localPointers.push_back({list + 8, name});
    base.localPointers.push_back({kClipSetList, sets});
    base.localPointers.push_back({sets + 12, entries});
    base.data = std::move(b).data();
}

} // namespace

DrmFile sampleDoorFile(std::vector<PhysicsPieceRecord> leafMarkup) {
    PhysicsObjectRecord object;
    PhysicsModelRecord frame = boxModel(7000, {120, 20, 220}, door::kFrameMass);
    PhysicsModelRecord leaf = boxModel(7001, {100, 10, 200}, door::kLeafMass);
    leaf.pieces = std::move(leafMarkup);
    leaf.jointFrames = {PhysicsJointFrameRecord{.position = {door::kHingeX, 0, 0}}};
    object.models = {frame, leaf};
    const std::vector<DrmSection> looks = boundsLooks(object.models, 7040, {130, 85, 50});
    DrmFile file = objectPhysicsDrm(object);
    // The physics writer leaves slot 200 empty; the uber writer fills it.
    file.sections[kPhysicsBaseSection].data.resize(200);
    const uint32_t soundSection = uint32_t(file.sections.size());
    file.sections.push_back(hingeSound());
    UberLayout layout;
    addUberObject(file, doorBlock(soundSection), &layout);
    addAnimations(file.sections[kPhysicsBaseSection]);
    // The leaf's use spot, on the far side from the trigger volume.
    addSectionSpot(file, layout.sections.at(door::kLeaf), 8, glm::vec3(0.0f, 150.0f, 0.0f));
    AnimSection open;
    open.frameCount = 30;
    open.frameTicks = 100;
    open.bones = {AnimBone{}};
    file.sections.push_back(animationDrmSection(uint32_t(door::kOpenAnimationId), open));
    for (DrmSection& s : openEvents(uint32_t(file.sections.size()))) file.sections.push_back(std::move(s));
    file.sections.insert(file.sections.end(), looks.begin(), looks.end());
    return file;
}

DrmFile sampleDoorBlastFile() {
    ObjectData blast;
    blast.objectId = door::kBlastObjectId;
    blast.baseId = 7100;
    DrmFile file = objectDrm(blast);
    DrmSection& base = file.sections[kObjectBaseIndex];
    Bytes b(std::move(base.data));
    b.padTo(204);
    const uint32_t record = uint32_t(b.size());
    b.zeros(132);
    b.putU16(record + 112, 10101);
    b.putU16(record + 116, uint16_t(door::kBlastDamage));
    b.putU16(record + 118, 10);
    b.putU16(record + 124, uint16_t(door::kBlastRadius));
    b.putU16(record + 126, 5);
    b.putU16(record + 128, 2);
    b.putU16(record + 130, 30);
    base.localPointers.push_back({200, record});
    base.data = std::move(b).data();
    return file;
}

} // namespace qz::testkit
