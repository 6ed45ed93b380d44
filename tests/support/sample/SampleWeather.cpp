// The sample install's water unit: a pool with waves and a current, and
// two trigger volumes whose scripts poison and drain it.
#include "support/sample/SampleWeather.h"

#include "support/archive/Bytes.h"
#include "support/game/WorldUnits.h"
#include "support/sample/SampleUnit.h"
#include "support/script/ScriptAssembler.h"
#include "support/script/ScriptModel.h"

#include <bit>
#include <stdexcept>

namespace qz::testkit {
namespace {

namespace sa = script;

constexpr uint32_t kModifiableClass = 660; ///< "modifiable"
constexpr uint32_t kWaterBaseClass = 661;  ///< "watervolumebase"
constexpr uint32_t kPoolClass = 662;       ///< "sample_pool"
constexpr uint32_t kPoisonClass = 663;     ///< "sample_pool_poison"
constexpr uint32_t kDrainClass = 664;      ///< "sample_pool_drain"
constexpr int kModifiableIndex = 0;        ///< positions among the unit's classes
constexpr int kWaterBaseIndex = 1;
constexpr int16_t kInsideHandler = 70;     ///< the player entering a trigger volume
constexpr uint16_t kPoolField = 12;        ///< the triggers' reference to the pool
constexpr uint8_t kDtpData = 7;
constexpr uint32_t kDataSectionId = 940;
constexpr uint16_t kPlayerObjectId = 5;
constexpr unsigned kWaterVolumeObjectId = 660;
constexpr unsigned kFlowMarkObjectId = 661;
constexpr unsigned kPoisonTriggerObjectId = 662;
constexpr unsigned kDrainTriggerObjectId = 663;
constexpr int32_t kFlowFromUid = 654, kFlowToUid = 655;
/// Script arguments of the drain: level 0 above the floor, rate 2 script units.
constexpr int kDrainLevel = 0, kDrainRate = 2;

IntroRecord introAt(uint16_t object, int32_t uid, const float (&at)[3], uint32_t classId = 0) {
    IntroRecord r;
    r.objectId = object;
    r.uid = uid;
    r.position = {at[0], at[1], at[2]};
    r.value124 = classId;
    return r;
}

sa::ClassDef modifiable() {
    sa::ClassDef c;
    c.id = kModifiableClass;
    c.name = "modifiable";
    c.functions = {sa::nativeFunction(0, {1}), sa::nativeFunction(1, {1, 1})};
    return c;
}

sa::ClassDef waterBase() {
    sa::ClassDef c;
    c.id = kWaterBaseClass;
    c.name = "watervolumebase";
    c.functions = {sa::nativeFunction(0, {1, 1, 1}), sa::nativeFunction(1, {1, 1}), sa::nativeFunction(2, {1, 1}),
                   sa::nativeFunction(3, {1}), sa::nativeFunction(4, {}, 1)};
    return c;
}

sa::ClassDef poolClass() {
    sa::ClassDef c;
    c.id = kPoolClass;
    c.name = "sample_pool";
    c.baseId = kWaterBaseClass;
    return c;
}

sa::Word floatWord(float v) { return sa::plain(std::bit_cast<uint32_t>(v)); }

/// A trigger class whose entering handler runs `call` on the pool.
sa::ClassDef triggerClass(uint32_t id, const char* name, std::vector<sa::Word> arguments, int classIndex) {
    sa::ClassDef c;
    c.id = id;
    c.name = name;
    c.fields = {sa::member(3, kPoolField, sa::inPlace(uint32_t(sample::kPoolUid)), 51)};
    std::vector<sa::Word> code = std::move(arguments);
    for (sa::Word w : {sa::op(0x10, kPoolField), sa::op(0x69), sa::pointer(sa::function(1, classIndex)), sa::op(0x7B)})
        code.push_back(w);
    c.functions = {sa::handler(kInsideHandler, std::move(code))};
    return c;
}

WaterVolumeRecord poolRecord() {
    WaterVolumeRecord r;
    r.halfExtents = {sample::kPoolHalf[0], sample::kPoolHalf[1], sample::kPoolHalf[2]};
    r.flags = 0x3; // horizontal-only current, waves and current present
    r.highLink = int16_t(sample::kFlowToId);
    r.lowLink = int16_t(sample::kFlowFromId);
    r.flow[0] = {0.01f, 0.0f, 1.0f};   // (kx, ky, omega)
    r.flow[1] = {0.0f, 0.013f, 1.3f};
    r.flowScale = 1.0f;
    r.flowValues = {2.0f, 1.5f, 0.0f, 0.0f}; // amplitudes
    r.param60 = sample::kFlowSpeed;
    r.param64 = sample::kFlowRadius;
    return r;
}

} // namespace

LevelUnitRecord sampleWeatherUnit() {
    LevelUnitRecord u;
    u.unitOrigin = {sample::kWeatherOrigin[0], sample::kWeatherOrigin[1], sample::kWeatherOrigin[2]};

    sa::IntroData box;
    box.shape = 1;
    box.extents = glm::vec3(sample::kWeatherTriggerHalf);
    DrmSection data;
    data.type = kDtpData;
    data.id = kDataSectionId;
    Bytes bytes;
    bytes.u32(0); // no record starts at offset 0
    const uint32_t boxAt = uint32_t(bytes.size());
    bytes.raw(sa::introDataBytes(box));
    const uint32_t poolAt = uint32_t(bytes.size());
    bytes.raw(writeWaterVolumeRecord(poolRecord()));
    data.data = std::move(bytes).data();

    IntroRecord pool = introAt(uint16_t(kWaterVolumeObjectId), sample::kPoolUid, sample::kPoolCentre, kPoolClass);
    pool.dtp = Place{sa::kIntroDataSection, poolAt};
    IntroRecord from = introAt(uint16_t(kFlowMarkObjectId), kFlowFromUid, sample::kFlowFrom);
    from.value82 = sample::kFlowFromId;
    IntroRecord to = introAt(uint16_t(kFlowMarkObjectId), kFlowToUid, sample::kFlowTo);
    to.value82 = sample::kFlowToId;
    IntroRecord poison = introAt(uint16_t(kPoisonTriggerObjectId), sample::kPoisonTriggerUid,
                                 sample::kPoisonTriggerAt, kPoisonClass);
    poison.dtp = Place{sa::kIntroDataSection, boxAt};
    IntroRecord drain = introAt(uint16_t(kDrainTriggerObjectId), sample::kDrainTriggerUid,
                                sample::kDrainTriggerAt, kDrainClass);
    drain.dtp = Place{sa::kIntroDataSection, boxAt};
    u.introsA = {introAt(kPlayerObjectId, sample::kWeatherPlayerUid, sample::kWeatherSpawn), pool, from, to,
                 poison, drain};

    const std::vector<sa::Word> poisonArgs = {sa::op(2), floatWord(sample::kPoisonAmount), sa::op(2),
                                              floatWord(sample::kPoisonDuration)};
    const std::vector<sa::Word> drainArgs = {sa::op(3, kDrainLevel), sa::op(3, kDrainRate)};
    sa::Assembly scripts = sa::assemble({modifiable(), waterBase(), poolClass(),
                                         triggerClass(kPoisonClass, "sample_pool_poison", poisonArgs, kModifiableIndex),
                                         triggerClass(kDrainClass, "sample_pool_drain", drainArgs, kWaterBaseIndex)},
                                        {DrmSection{}, DrmSection{}});
    u.sections.push_back(std::move(data));
    for (size_t i = 2; i < scripts.file.sections.size(); ++i) u.sections.push_back(std::move(scripts.file.sections[i]));
    return u;
}

UnitCollisionRecord sampleWeatherCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    CollisionMeshRecord mesh;
    const auto quad = [&](float x0, float y0, float x1, float y1, float z) {
        const uint32_t b = uint32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
        mesh.faces.push_back(CollisionFaceRecord{{b, b + 1, b + 2}, 0, 0x01});
        mesh.faces.push_back(CollisionFaceRecord{{b, b + 2, b + 3}, 0, 0x01});
    };
    const float h = sample::kPoolHalf[0];
    quad(-3000, -3000, 3000, -h, 0);   // around the pool
    quad(-3000, h, 3000, 3000, 0);
    quad(-3000, -h, -h, h, 0);
    quad(h, -h, 3000, h, 0);
    quad(-h, -h, 0, h, sample::kShallowFloor);
    quad(0, -h, h, h, sample::kDeepFloor);
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = mesh}};
    return c;
}

void addSampleWeather(SampleInstall& install) {
    ComposedLevelUnit unit = composeLevelUnit(sampleWeatherUnit());
    if (unit.file.sections.size() <= sa::kIntroDataSection ||
        unit.file.sections[sa::kIntroDataSection].id != kDataSectionId)
        throw std::logic_error("testkit: the water unit's intro data is not its section 1");
    addUnitCollision(unit, sampleWeatherCollision());
    install.bigfile.push_back({sample::kWeatherUnit, writeDrm(unit.file)});
    appendObjectListEntry(install, kWaterVolumeObjectId, "watervolume");
    appendObjectListEntry(install, kFlowMarkObjectId, "sample_flowmark");
    appendObjectListEntry(install, kPoisonTriggerObjectId, "sample_poison_triggervolume");
    appendObjectListEntry(install, kDrainTriggerObjectId, "sample_drain_triggervolume");
}

} // namespace qz::testkit
