// The sample install's water unit: a pool with waves and a current, and
// two trigger volumes whose scripts poison and drain it.
#include "support/sample/SampleWeather.h"

#include "support/archive/Bytes.h"
#include "support/archive/ObjectData.h"
#include "support/fx/FxObject.h"
#include "support/fx/FxRecords.h"
#include "support/game/WorldUnits.h"
#include "support/scene/Material.h"
#include "support/scene/ModelFile.h"
#include "support/scene/Pcd9.h"
#include "support/sample/SampleGround.h"
#include "support/sample/SampleUnit.h"
#include "support/scene/PropModel.h"
#include "support/script/ScriptAssembler.h"
#include "support/script/ScriptModel.h"

#include <bit>
#include <stdexcept>
#include <string>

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
constexpr unsigned kWaterVolumeObjectId = 660;
constexpr unsigned kFlowMarkObjectId = 661;
constexpr unsigned kPoisonTriggerObjectId = 662;
constexpr unsigned kDrainTriggerObjectId = 663;
constexpr unsigned kRainObjectId = sample::kRainfxId;
constexpr uint32_t kGlobalEffectClass = 665; ///< "globaleffect"
constexpr int kGlobalEffectIndex = 5;
constexpr int16_t kRainNative = 8;       ///< "globaleffect" functions: the rain percentage
constexpr int16_t kLightningNative = 12; ///< the lightning interval
constexpr int32_t kFlowFromUid = 654, kFlowToUid = 655, kRainUid = 656;
constexpr float kRainAt[3] = {0.0f, 0.0f, 400.0f};
/// The rain's streak textures, strongest band first.
constexpr uint32_t kStreakTextures[3] = {701, 702, 703};
/// The pool's water surface: a render model named by its IMF placement so
/// that the enhanced water pass draws it, with the ripple field on it.
constexpr uint32_t kSurfaceModelId = 13201;
constexpr uint32_t kSurfaceDtpId = 13202;
constexpr uint32_t kSurfaceMaterialId = 13203;
constexpr const char* kSurfaceName = "sample_pool_watersurface";
constexpr uint32_t kWaterLookMaterialId = 13204; ///< the water record's material
constexpr uint32_t kSurfaceTextureId = 13205;
/// The reed's look: its render resource, material and texture.
constexpr uint32_t kReedLook = 13210;
/// The object bases of the water volume's, the flow marks' and the two
/// triggers' files.
constexpr uint32_t kWaterVolumeBaseId = 9410, kFlowMarkBaseId = 9411, kPoisonBaseId = 9412, kDrainBaseId = 9413;
/// The unit's ground: terrain 9760, its materials and textures 9761 to
/// 9766, the sun 9767.
constexpr uint32_t kGroundId = 9760;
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

sa::Word floatWord(float v) { return sa::plain(std::bit_cast<uint32_t>(v)); }

/// "globaleffect": the natives are numbered by their place in the class,
/// so it lists 13 of them: 8 the rain percentage (a float), 12 the
/// lightning interval in seconds (two ints).
sa::ClassDef globalEffect() {
    sa::ClassDef c;
    c.id = kGlobalEffectClass;
    c.name = "globaleffect";
    for (int16_t k = 0; k <= kLightningNative; ++k)
        c.functions.push_back(sa::nativeFunction(k, k == kRainNative         ? std::vector<uint16_t>{1}
                                                    : k == kLightningNative ? std::vector<uint16_t>{1, 1}
                                                                            : std::vector<uint16_t>{}));
    return c;
}

/// The pool's class: its body, which runs when the pool is made, asks for
/// rain at 100 % and lightning every 2 to 4 seconds.
sa::ClassDef poolClass() {
    sa::ClassDef c;
    c.id = kPoolClass;
    c.name = "sample_pool";
    c.baseId = kWaterBaseClass;
    c.fields = {sa::member(3, kPoolField, sa::inPlace(uint32_t(sample::kPoolUid)), 51)};
    std::vector<sa::Word> code;
    const auto call = [&code](std::vector<sa::Word> args, int function) {
        for (sa::Word w : args) code.push_back(w);
        for (sa::Word w : {sa::op(0x10, kPoolField), sa::op(0x69), sa::pointer(sa::function(function, kGlobalEffectIndex))})
            code.push_back(w);
    };
    call({sa::op(2), floatWord(100.0f)}, kRainNative);
    call({sa::op(3, 2), sa::op(3, 4)}, kLightningNative);
    code.push_back(sa::op(0x7B));
    c.functions = {sa::body(std::move(code))};
    return c;
}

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

/// A quad over the whole pool at its still level, drawn from any distance
/// in the unit, placed at the pool's centre, in glazed blue tiles. (The
/// ground's sections, which come first, carry the lit programs.)
void addPoolSurface(LevelUnitRecord& u) {
    ModelFile f;
    f.textures = {ModelTexture{kSurfaceTextureId, groundTexture(GroundKind::Water, {60, 120, 170}, kSurfaceTextureId)}};
    f.materials = {groundMaterial(kSurfaceMaterialId, kSurfaceTextureId)};
    f.models = {ModelResource{kSurfaceModelId, quadModel(sample::kPoolHalf[0], kSurfaceMaterialId, 100000.0f)}};
    for (DrmSection& s : composeModelFile(f).sections) u.sections.push_back(std::move(s));
    u.sections.push_back(imfModelDtp(kSurfaceDtpId, kSurfaceModelId));
    ImfRecord surface;
    surface.transform[3] = {sample::kPoolCentre[0], sample::kPoolCentre[1],
                            sample::kPoolCentre[2] + sample::kPoolHalf[2], 1.0f};
    surface.name = kSurfaceName;
    surface.modelDtpId = kSurfaceDtpId;
    u.imfs.push_back(surface);
}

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
    u.introsA = {introAt(sample::kPlayerObjectId, sample::kWeatherPlayerUid, sample::kWeatherSpawn), pool, from, to,
                 poison, drain, introAt(uint16_t(kRainObjectId), kRainUid, kRainAt),
                 introAt(uint16_t(sample::kReedObjectId), sample::kReedUid, sample::kReedAt)};

    const std::vector<sa::Word> poisonArgs = {sa::op(2), floatWord(sample::kPoisonAmount), sa::op(2),
                                              floatWord(sample::kPoisonDuration)};
    const std::vector<sa::Word> drainArgs = {sa::op(3, kDrainLevel), sa::op(3, kDrainRate)};
    sa::Assembly scripts = sa::assemble({modifiable(), waterBase(), poolClass(),
                                         triggerClass(kPoisonClass, "sample_pool_poison", poisonArgs, kModifiableIndex),
                                         triggerClass(kDrainClass, "sample_pool_drain", drainArgs, kWaterBaseIndex),
                                         globalEffect()},
                                        {DrmSection{}, DrmSection{}});
    u.sections.push_back(std::move(data));
    for (size_t i = 2; i < scripts.file.sections.size(); ++i) u.sections.push_back(std::move(scripts.file.sections[i]));
    // The ground drawn from the collision and the tour's sun; the unit keeps
    // its own fog and gust (below). The pool's box tells its basin from the
    // ground, drawn in glazed tiles (the collision itself has no water
    // markup: the pool is the "watervolume" object).
    UnitCollisionRecord ground = sampleWeatherCollision();
    const glm::vec3 centre(sample::kPoolCentre[0], sample::kPoolCentre[1], sample::kPoolCentre[2]);
    const glm::vec3 half(sample::kPoolHalf[0], sample::kPoolHalf[1], sample::kPoolHalf[2]);
    MarkupItemRecord basin;
    basin.kind = 10;
    basin.points = {centre - half, centre + half};
    ground.items.push_back(basin);
    const GroundLook tiles = groundLook(kGroundId, {175, 170, 155}, {130, 120, 110});
    for (DrmSection& s : collisionGround(ground, u.unitOrigin, tiles)) u.sections.push_back(std::move(s));
    u.cellResources = std::vector<CellResourceEntry>{{kGroundId}};
    addTourSun(u, kGroundId + 7);
    addPoolSurface(u);
    // The precipitation heights: 0 over the 8192-unit square around the
    // pool (root slot 136 from the unit origin; blocks of 2048 units).
    HeightIndexRecord heights;
    heights.blocks = {HeightBlockRecord{}};
    for (unsigned row = 2; row <= 5; ++row)
        for (unsigned column = 2; column <= 5; ++column) heights.pages[136][row << 4 | column] = 0;
    u.heights = std::move(heights);
    // Fog above and under water; bit 1 of word 448 is reported to the
    // scripts while it rains.
    LevelSettingsRecord settings;
    settings.fogColour = {90, 100, 110};
    settings.waterFogColour = {20, 80, 96};
    settings.fogNear = 2000.0f;
    settings.fogFar = 20000.0f;
    settings.waterFogNear = sample::kWaterFogNear;
    settings.waterFogFar = sample::kWaterFogFar;
    settings.word448 = 2;
    // One gust: it holds its targets 2 to 4 s, strength 0.5 to 1.5 from 0 to
    // 90 degrees, its wave travelling at 1 to 2, two pulses a second.
    SettingsEntryRecord gust;
    gust.flag = 1;
    gust.values = {2.0f, 4.0f, 0.5f, 1.5f, 0.0f, 90.0f, 1.0f, 2.0f};
    gust.last = 1.0f;
    settings.entries = {gust};
    u.settings = settings;
    // The water look: one usable water record naming a material whose pixel
    // constants are the look; no origin, heights or grid.
    MaterialSection look;
    look.id = kWaterLookMaterialId;
    for (float v : sample::kWaterPass) look.pixelConstants.push_back(std::bit_cast<uint32_t>(v));
    u.sections.push_back(materialSection(look));
    WaterRecord water;
    water.material = kWaterLookMaterialId;
    u.water = {water};
    return u;
}

DrmFile sampleRainDrm() {
    DrmFile file;
    file.sections.push_back(objectSection({1, 100, 101, 102, 12}));
    FxObjectBase base;
    base.id = 100;
    base.flags = kObjectNeverDrawn; // the rain has no body of its own
    // The precipitation settings, 108 bytes.
    Bytes p;
    for (uint32_t t : kStreakTextures) p.u32(t);
    for (float v : {0.1f, 0.3f, 0.6f, 0.8f}) p.f32(v); // band thresholds
    p.u32(0);
    for (float v : {1.0f, 2.0f, 2.0f, 10.0f, 3000.0f, 0.5f}) p.f32(v); // min width .. wind scale
    for (uint32_t v : {0x00000000u, 0x00000000u, 0x00404040u, 0x80C0C0C0u}) p.u32(v); // lower .. base colour
    p.u32(2);                      // flags: lightning flashes
    p.u32(0x00FFE0C0u);            // flash colour
    p.u32(1);                      // flash light
    p.f32(4000.0f);                // flash radius
    for (int i = 0; i < 3; ++i) p.u32(0);
    p.u32(3000);                   // flash distance
    p.u32(2000);                   // flash height
    base.baseData = std::move(p).data();
    file.sections.push_back(objectBaseSection(base));
    // '.' (a drop lands in front) and '/' (behind): a splash.
    file.sections.push_back(eventSection(101, {fxEvent(0x2001, 0, '.', 3, 0, 0, 0), fxEvent(0x2001, 0, '/', 3, 0, 0, 0)}));
    FxEffectSection effects;
    effects.id = 102;
    FxParticleRecord splash;
    splash.flags = 1;
    splash.firstSize = 6.0f;
    splash.firstColour = 0x80FFFFFFu;
    splash.lastColour = 0x00FFFFFFu;
    splash.lastSize = 10.0f;
    splash.lifeFrames = 6;
    splash.rate = 1.0f;
    splash.frames = FxIdList{{kStreakTextures[2]}, std::nullopt, std::nullopt};
    effects.particles = {splash};
    file.sections.push_back(effectSection(effects));
    for (uint32_t id : kStreakTextures) {
        Pcd9Texture t;
        t.width = 4;
        t.height = 16;
        t.pixels = pcd9PatternPixels(t, uint8_t(id));
        file.sections.push_back(textureSection(id, writePcd9(t)));
    }
    return file;
}

DrmFile sampleReedDrm() {
    BendObjectRecord reed;
    PhysicsSegmentRecord stem;
    stem.boxes.push_back({.size = {10.0f, 10.0f, 80.0f}, .position = {0.0f, 0.0f, 80.0f}});
    PhysicsModelRecord model;
    model.segments = {stem};
    // A green stalk over the box.
    nameRenderResource(model, kReedLook);
    reed.object.models = {model};
    // Mass, bend gain and curve, spring frequency and damping, push
    // strength, radius and reach, wind response.
    reed.records = {{.params = {1.0f, 1.0f, 0.5f, 3.0f, 0.3f, 5.0f, 100.0f, 10.0f, 1.0f}, .segment = 0}};
    DrmFile file = bendObjectDrm(reed);
    for (DrmSection& s : propSections(kReedLook, {{{-10, -10, 0}, {10, 10, 160}}}, {80, 140, 60}))
        file.sections.push_back(std::move(s));
    return file;
}

UnitCollisionRecord sampleWeatherCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    CollisionMeshRecord mesh;
    // The loader moves the collision by the unit origin, not the intros:
    // the floors are written less the origin so that they lie under the
    // pool and the "player" intro.
    const float ox = sample::kWeatherOrigin[0], oy = sample::kWeatherOrigin[1], oz = sample::kWeatherOrigin[2];
    const auto quad = [&](float x0, float y0, float x1, float y1, float z) {
        const uint32_t b = uint32_t(mesh.vertices.size());
        x0 -= ox, x1 -= ox, y0 -= oy, y1 -= oy, z -= oz;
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
    // The basin's walls from each floor up to the ground, and the step down
    // from the shallow end to the deep end, each facing the water: a wall
    // from (x0, y0) to (x1, y1) faces to its right.
    const auto wall = [&](float x0, float y0, float x1, float y1, float low, float high) {
        const uint32_t b = uint32_t(mesh.vertices.size());
        x0 -= ox, x1 -= ox, y0 -= oy, y1 -= oy, low -= oz, high -= oz;
        mesh.vertices.insert(mesh.vertices.end(), {{x0, y0, low}, {x1, y1, low}, {x1, y1, high}, {x0, y0, high}});
        mesh.faces.push_back(CollisionFaceRecord{{b, b + 1, b + 2}, 0, 0x01});
        mesh.faces.push_back(CollisionFaceRecord{{b, b + 2, b + 3}, 0, 0x01});
    };
    const float shallow = sample::kShallowFloor, deep = sample::kDeepFloor;
    wall(-h, -h, -h, h, shallow, 0); // west, facing east
    wall(h, h, h, -h, deep, 0);      // east, facing west
    wall(0, -h, -h, -h, shallow, 0); // south, facing north
    wall(h, -h, 0, -h, deep, 0);
    wall(-h, h, 0, h, shallow, 0); // north, facing south
    wall(0, h, h, h, deep, 0);
    wall(0, h, 0, -h, deep, shallow); // the step, facing the deep end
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
    // The pool is drawn by its surface and the ground; the volume, the flow
    // marks and the triggers only carry their data and scripts.
    addNeverDrawnObject(install, kWaterVolumeObjectId, "watervolume", kWaterVolumeBaseId);
    addNeverDrawnObject(install, kFlowMarkObjectId, "sample_flowmark", kFlowMarkBaseId);
    addNeverDrawnObject(install, kPoisonTriggerObjectId, "sample_poison_triggervolume", kPoisonBaseId);
    addNeverDrawnObject(install, kDrainTriggerObjectId, "sample_drain_triggervolume", kDrainBaseId);
    install.bigfile.push_back({sample::kRainFile, writeDrm(sampleRainDrm())});
    appendObjectListEntry(install, kRainObjectId, "rainfx");
    install.bigfile.push_back({std::string("pc-w\\") + sample::kReedName + ".drm", writeDrm(sampleReedDrm())});
    appendObjectListEntry(install, sample::kReedObjectId, sample::kReedName);
}

} // namespace qz::testkit
