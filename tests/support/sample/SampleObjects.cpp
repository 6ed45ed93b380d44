// The sample install's objects unit: the sample door and the trigger
// volume whose handler opens it, the block, the spikes, the plank, the idol
// and its pedestal, the swing gate and the lever.
#include "support/sample/SampleObjects.h"

#include "support/archive/Bytes.h"
#include "support/level/SampleBlock.h"
#include "support/level/SampleLever.h"
#include "support/level/SamplePortables.h"
#include "support/level/SampleGate.h"
#include "support/level/UberDoor.h"
#include "support/sample/SampleCourse.h"
#include "support/sample/SampleGround.h"
#include "support/sample/SampleTour.h"
#include "support/sample/SampleUnit.h"
#include "support/script/ScriptAssembler.h"
#include "support/script/ScriptModel.h"

#include <stdexcept>
#include <vector>

namespace qz::testkit {
namespace {

namespace sa = script;

constexpr uint32_t kUberBaseClass = 600; ///< "uberobjectbase"
constexpr uint32_t kDoorClass = 601;     ///< "sample_door"
constexpr uint32_t kTriggerClass = 602;  ///< "sample_door_trigger"
constexpr uint32_t kSpikesClass = 603;   ///< "sample_spikes"
constexpr uint32_t kPortableClass = 604; ///< "portablebase"
constexpr uint32_t kJointClass = 605;    ///< "joint"
constexpr uint32_t kSwingGateClass = 606; ///< "sample_swing_gate"
constexpr uint32_t kGateTriggerClass = 607; ///< "sample_gate_trigger"
constexpr int kUberBaseIndex = 0;        ///< its position among the unit's classes
constexpr int kJointIndex = 5;           ///< the joint class's position among them
constexpr int16_t kActivateJoint = 17;   ///< the joint native that sets an object's joint going
constexpr int16_t kWatchHandler = 30;    ///< event 6 of "uberobjectbase"
constexpr int16_t kOpenedHandler = 6;    ///< the door's "opened" handler
constexpr int16_t kInsideHandler = 70;   ///< the player inside a trigger volume
constexpr uint16_t kDoorField = 12;      ///< the door's reference to itself, the trigger's to the door
constexpr uint8_t kDtpData = 7;
constexpr uint32_t kDataSectionId = 900;
/// The "player" object of the sample unit's object list.

IntroRecord introAt(uint16_t object, int32_t uid, const float (&at)[3], uint32_t classId = 0) {
    IntroRecord r;
    r.objectId = object;
    r.uid = uid;
    r.position = {at[0], at[1], at[2]};
    r.value124 = classId;
    return r;
}

/// "uberobjectbase": natives 0 and 1 (1: run command n of the object it is
/// called on), event 6 answered by handler kWatchHandler.
sa::ClassDef uberBase() {
    sa::ClassDef c;
    c.id = kUberBaseClass;
    c.name = "uberobjectbase";
    c.functions = {sa::nativeFunction(0), sa::nativeFunction(1, {1})};
    c.events = {-1, -1, -1, -1, -1, -1, kWatchHandler};
    return c;
}

/// The door's class: its watch handler (which takes the watch number)
/// calls the door's own handler kOpenedHandler, a call the runtime's call
/// hook reports as "101:6".
sa::ClassDef doorClass() {
    sa::ClassDef c;
    c.id = kDoorClass;
    c.name = "sample_door";
    c.baseId = kUberBaseClass;
    c.fields = {sa::member(3, kDoorField, sa::inPlace(uint32_t(sample::kDoorUid)), 51)};
    c.functions = {sa::handler(kWatchHandler, {sa::op(0x10, kDoorField), sa::op(0x69), sa::pointer(sa::function(1)), sa::op(0x7B)}, {1}),
                   sa::handler(kOpenedHandler, {sa::op(0x7B)})};
    return c;
}

/// A trigger volume's class: with the player inside, it pushes `arguments`
/// and calls `function` on the object `target` (its field kDoorField).
sa::ClassDef triggerCalling(uint32_t id, const char* name, int32_t target, std::vector<sa::Word> arguments,
                            sa::Ref function) {
    sa::ClassDef c;
    c.id = id;
    c.name = name;
    c.fields = {sa::member(3, kDoorField, sa::inPlace(uint32_t(target)), 51)};
    std::vector<sa::Word> code = std::move(arguments);
    code.insert(code.end(), {sa::op(0x10, kDoorField), sa::op(0x69), sa::pointer(function), sa::op(0x7B)});
    c.functions = {sa::handler(kInsideHandler, std::move(code))};
    return c;
}

/// The trigger's class: with the player inside, door.command(0).
sa::ClassDef triggerClass() {
    return triggerCalling(kTriggerClass, "sample_door_trigger", sample::kDoorUid, {sa::op(3, 0)},
                          sa::function(1, kUberBaseIndex));
}

/// "joint": natives 0 to 17; 17 turns on the joint of the object it is
/// called on.
sa::ClassDef jointClass() {
    sa::ClassDef c;
    c.id = kJointClass;
    c.name = "joint";
    for (int16_t n = 0; n <= kActivateJoint; ++n) c.functions.push_back(sa::nativeFunction(n));
    return c;
}

/// The swing gate's class, a joint's.
sa::ClassDef swingGateClass() {
    sa::ClassDef c;
    c.id = kSwingGateClass;
    c.name = "sample_swing_gate";
    c.baseId = kJointClass;
    return c;
}

/// The gate trigger's class: with the player inside, gate.joint 17.
sa::ClassDef gateTriggerClass() {
    return triggerCalling(kGateTriggerClass, "sample_gate_trigger", sample::kSwingGateUid, {},
                          sa::function(kActivateJoint, kJointIndex));
}

/// The spikes' class: no members, no handlers (a placed object needs a
/// class to be a script object).
sa::ClassDef spikesClass() {
    sa::ClassDef c;
    c.id = kSpikesClass;
    c.name = "sample_spikes";
    return c;
}

/// "portablebase": the class the portables code takes for carriable objects.
sa::ClassDef portableClass() {
    sa::ClassDef c;
    c.id = kPortableClass;
    c.name = "portablebase";
    return c;
}

/// The floor's quad from (x0, y0) to (x1, y1) at height z, facing up.
void floorQuad(CollisionMeshRecord& mesh, float x0, float y0, float x1, float y1, float z) {
    const uint16_t first = uint16_t(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
    mesh.faces.push_back(CollisionFaceRecord{{first, uint16_t(first + 1), uint16_t(first + 2)}, 0, 0x01});
    mesh.faces.push_back(CollisionFaceRecord{{first, uint16_t(first + 2), uint16_t(first + 3)}, 0, 0x01});
}

} // namespace

LevelUnitRecord sampleObjectsUnit() {
    LevelUnitRecord u;
    u.unitOrigin = {sample::kObjectsOrigin[0], sample::kObjectsOrigin[1], sample::kObjectsOrigin[2]};

    sa::IntroData box;
    box.shape = 1;
    box.extents = glm::vec3(sample::kDoorTriggerHalf);
    DrmSection data;
    data.type = kDtpData;
    data.id = kDataSectionId;
    Bytes bytes;
    bytes.u32(0); // no record starts at offset 0
    const uint32_t boxAt = uint32_t(bytes.size());
    bytes.raw(sa::introDataBytes(box));
    data.data = std::move(bytes).data();

    IntroRecord trigger = introAt(uint16_t(sample::kDoorTriggerObjectId), sample::kDoorTriggerUid,
                                  sample::kDoorTriggerAt, kTriggerClass);
    trigger.dtp = Place{sa::kIntroDataSection, boxAt};
    IntroRecord gateTrigger = introAt(uint16_t(sample::kDoorTriggerObjectId), sample::kGateTriggerUid,
                                      sample::kGateTriggerAt, kGateTriggerClass);
    gateTrigger.dtp = Place{sa::kIntroDataSection, boxAt};
    u.introsA = {introAt(sample::kPlayerObjectId, sample::kObjectsPlayerUid, sample::kObjectsSpawn),
                 introAt(uint16_t(door::kObjectId), sample::kDoorUid, sample::kDoorAt, kDoorClass), trigger};
    u.introsA.push_back(introAt(uint16_t(block::kObjectId), sample::kBlockUid, sample::kBlockAt, kUberBaseClass));
    u.introsA.push_back(introAt(uint16_t(spikes::kObjectId), sample::kSpikesUid, sample::kSpikesAt, kSpikesClass));
    u.introsA.push_back(introAt(uint16_t(plank::kObjectId), sample::kPlankUid, sample::kPlankAt));
    u.introsA.push_back(introAt(uint16_t(idol::kObjectId), sample::kIdolUid, sample::kIdolAt, kPortableClass));
    u.introsA.push_back(introAt(uint16_t(pedestal::kObjectId), sample::kPedestalUid, sample::kPedestalAt, kUberBaseClass));
    u.introsA.push_back(introAt(uint16_t(swing_gate::kObjectId), sample::kSwingGateUid, sample::kSwingGateAt,
                                kSwingGateClass));
    u.introsA.push_back(gateTrigger);
    u.introsA.push_back(introAt(uint16_t(lever::kObjectId), sample::kLeverUid, sample::kLeverAt, kUberBaseClass));

    sa::Assembly scripts = sa::assemble({uberBase(), doorClass(), triggerClass(), spikesClass(), portableClass(),
                                         jointClass(), swingGateClass(), gateTriggerClass()},
                                        {DrmSection{}, DrmSection{}});
    u.portals = tourPortals("sample_objects", u.unitOrigin); // south to the range, east to the arena
    u.sections.push_back(std::move(data));
    for (size_t i = 2; i < scripts.file.sections.size(); ++i) u.sections.push_back(std::move(scripts.file.sections[i]));
    return u;
}

UnitCollisionRecord sampleObjectsCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    CollisionMeshRecord mesh;
    // The collision reader moves the mesh by the unit's origin; the objects
    // and the spawn are not moved, so the floor is written back by it to lie
    // under them.
    const float ox = -sample::kObjectsOrigin[0], oy = -sample::kObjectsOrigin[1];
    // Around the plank's pit the floor leaves an opening as large as the
    // plank, which fills it flush with the floor; the pit's walls go down to
    // its bottom kPitDepth below.
    const float px0 = ox + sample::kPlankAt[0] - sample::kPitHalf[0], px1 = ox + sample::kPlankAt[0] + sample::kPitHalf[0];
    const float py0 = oy + sample::kPlankAt[1] - sample::kPitHalf[1], py1 = oy + sample::kPlankAt[1] + sample::kPitHalf[1];
    floorQuad(mesh, ox - 3000, oy - 3000, ox + 3000, py0, 0);
    floorQuad(mesh, ox - 3000, py1, ox + 3000, oy + 3000, 0);
    floorQuad(mesh, ox - 3000, py0, px0, py1, 0);
    floorQuad(mesh, px1, py0, ox + 3000, py1, 0);
    addPit(mesh, px0, py0, px1, py1, sample::kPitDepth);
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = mesh}};
    // The ladder on the pit's east wall, from its top (first) above the floor
    // to the pit's bottom: its lower edge runs from north to south, so that
    // its normal points west, into the pit, toward the climber. Markup
    // points are in unit space.
    const float wallX = sample::kPlankAt[0] + sample::kPitHalf[0], y = sample::kPlankAt[1];
    MarkupItemRecord ladder;
    ladder.kind = 9;
    ladder.id = sample::kPitLadderId;
    ladder.points = {{wallX, y + 50.0f, sample::kPitLadderTop}, {wallX, y + 50.0f, -sample::kPitDepth},
                     {wallX, y - 50.0f, -sample::kPitDepth}};
    c.items = {ladder};
    return c;
}

void addSampleObjects(SampleInstall& install) {
    LevelUnitRecord record = sampleObjectsUnit();
    const UnitCollisionRecord collision = sampleObjectsCollision();
    addCollisionGround(record, collision, groundLook(9720, {140, 165, 130}, {150, 140, 130}));
    ComposedLevelUnit unit = composeLevelUnit(record);
    if (unit.file.sections.size() <= sa::kIntroDataSection ||
        unit.file.sections[sa::kIntroDataSection].id != kDataSectionId)
        throw std::logic_error("testkit: the objects unit's intro data is not its section 1");
    addUnitCollision(unit, collision);
    install.bigfile.push_back({sample::kObjectsUnit, writeDrm(unit.file)});
    install.bigfile.push_back({door::kFile, writeDrm(sampleDoorFile())});
    install.bigfile.push_back({door::kBlastFile, writeDrm(sampleDoorBlastFile())});
    appendObjectListEntry(install, door::kObjectId, door::kName);
    appendObjectListEntry(install, door::kBlastObjectId, door::kBlastName);
    // The trigger volume is a box of the unit's markup, never drawn.
    addNeverDrawnObject(install, sample::kDoorTriggerObjectId, sample::kDoorTriggerName, 7190);
    install.bigfile.push_back({block::kFile, writeDrm(sampleBlockFile())});
    install.bigfile.push_back({spikes::kFile, writeDrm(sampleSpikesFile())});
    appendObjectListEntry(install, block::kObjectId, block::kName);
    appendObjectListEntry(install, spikes::kObjectId, spikes::kName);
    install.bigfile.push_back({plank::kFile, writeDrm(samplePlankFile())});
    install.bigfile.push_back({idol::kFile, writeDrm(sampleIdolFile())});
    install.bigfile.push_back({pedestal::kFile, writeDrm(samplePedestalFile())});
    appendObjectListEntry(install, plank::kObjectId, plank::kName);
    appendObjectListEntry(install, idol::kObjectId, idol::kName);
    appendObjectListEntry(install, pedestal::kObjectId, pedestal::kName);
    install.bigfile.push_back({swing_gate::kFile, writeDrm(sampleSwingGateFile())});
    appendObjectListEntry(install, swing_gate::kObjectId, swing_gate::kName);
    install.bigfile.push_back({lever::kFile, writeDrm(sampleLeverFile())});
    appendObjectListEntry(install, lever::kObjectId, lever::kName);
}

} // namespace qz::testkit
