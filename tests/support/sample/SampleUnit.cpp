// The sample install's level unit and its gate object.
#include "support/sample/SampleUnit.h"

#include "support/sample/FxSample.h"
#include "support/sample/SampleGround.h"
#include "support/sample/SampleSinking.h"

#include "support/scene/LightRecord.h"
#include "support/scene/LitPrograms.h"
#include "support/scene/ModelFile.h"
#include "support/scene/PropModel.h"
#include "support/archive/ObjectData.h"
#include "support/level/UberObject.h"
#include "support/level/UnitCollision.h"
#include "support/scene/VertexFormat.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace qz::testkit {
namespace {

namespace role = vertex_role;

/// The neighbour's terrain (its materials and textures from 5011, as the
/// sample unit's are from 5001).
constexpr uint32_t kNextTerrainId = 5010;
constexpr uint32_t kRockMaterialId = 5101;
constexpr uint32_t kRockTextureId = 5102;
constexpr uint32_t kSunId = 5300;
constexpr uint32_t kLampLightId = 5301;
constexpr uint32_t kGateBaseId = 4100;
constexpr uint32_t kGateModelDtpIds[2] = {4200, 4201};
constexpr uint32_t kGateMaterialId = 4400;
constexpr uint32_t kGateTextureId = 4401;
/// The gate's frame and door lie this far over the ground, the door over the frame.
constexpr float kGateLift[2] = {0.02f, 0.04f};
constexpr uint16_t kEmptyObjectId = 65530;
/// The object the game spawns the player at: an intro of an object named
/// "player" (no section file of its own).
/// A checkpoint: where the game restarts the player (no section file of
/// its own).
constexpr uint16_t kCheckpointObjectId = 6;

const StoredLayout kQuadLayout{
    .stride = 32, .elements = {{role::kPosition, 0, 2}, {role::kNormal, 12, 2}, {role::kTexCoord0, 24, 1}}};

/// The four corners (x, y) of an axis-aligned quad at height `z`, facing up.
std::vector<uint8_t> quadVertices(float x0, float y0, float x1, float y1, float z) {
    StoredVertices v(kQuadLayout, 4);
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (unsigned i = 0; i < 4; ++i) {
        v.put(i, role::kPosition, f32s({corners[i][0], corners[i][1], z}));
        v.put(i, role::kNormal, f32s({0.0f, 0.0f, 1.0f}));
        v.put(i, role::kTexCoord0, f32s({float(i == 1 || i == 2), float(i >= 2)}));
    }
    return v.bytes;
}

} // namespace

RenderModel quadModel(float size, uint32_t material, float lodFar, float height) {
    RenderModel m;
    m.indices = {0, 1, 2, 0, 2, 3};
    m.batches = {ModelBatch{.lodNear = 0, .lodFar = lodFar, .groupCount = 1, .layout = kQuadLayout,
                            .vertices = quadVertices(-size, -size, size, size, height), .vertexCount = 4}};
    m.groups = {ModelGroup{.firstIndex = 0, .triangles = 2, .value = 0, .materialSlot = 0}};
    m.materials = std::vector<uint32_t>{material};
    m.textures = std::vector<uint32_t>{};
    return m;
}

PortalRecord streamPortal(const std::string& unit, uint16_t number, uint16_t partner, glm::vec3 low, glm::vec3 high) {
    PortalRecord p;
    p.unitName = unit;
    p.value128 = number;
    p.value130 = partner;
    p.boxLow = low;
    p.boxHigh = high;
    const glm::vec3 size = high - low;
    const int across = size.x <= size.y && size.x <= size.z ? 0 : size.y <= size.z ? 1 : 2;
    const int u = across == 0 ? 1 : 0, v = across == 2 ? 1 : 2;
    const float mid = (low[across] + high[across]) / 2.0f;
    const float us[4] = {low[u], high[u], high[u], low[u]}, vs[4] = {low[v], low[v], high[v], high[v]};
    for (int k = 0; k < 4; ++k) {
        p.corners[size_t(k)][across] = mid;
        p.corners[size_t(k)][u] = us[k];
        p.corners[size_t(k)][v] = vs[k];
    }
    p.normal[across] = 1.0f;
    return p;
}

DrmSection imfModelDtp(uint32_t dtpId, uint32_t resource) {
    DrmSection s;
    s.type = 7;
    s.id = dtpId;
    s.data = std::vector<uint8_t>(8, 0);
    for (int k = 0; k < 4; ++k) s.data[4 + k] = uint8_t(resource >> (8 * k));
    return s;
}

namespace {

/// The sample unit's collision: the shared ground and a floor under the
/// "player" intro, so that the player stands where it spawns (the unit
/// origin moves the collision, not the intros).
UnitCollisionRecord sampleUnitCollisionWithSpawnFloor() {
    UnitCollisionRecord c = sampleUnitCollision();
    const glm::vec3 spawn(sample::kPlayerSpawn[0], sample::kPlayerSpawn[1], sample::kPlayerSpawn[2]);
    const glm::vec3 origin(sample::kUnitOrigin[0], sample::kUnitOrigin[1], sample::kUnitOrigin[2]);
    c.groups.push_back(TerrainGroupRecord{.model = 0, .mesh = squareFloor(spawn - origin, 200.0f)});
    // Where the sinking cinematic leaves the player.
    c.groups.push_back(TerrainGroupRecord{.model = 0, .mesh = sinkingFloor(sample::kUnitOrigin)});
    return c;
}

/// A unit's ground drawn from `collision` as the tour's are (terrain
/// `terrainId`, the lit programs with it), listed among its cell render
/// resources.
void addGround(LevelUnitRecord& unit, const UnitCollisionRecord& collision, uint32_t terrainId) {
    const GroundLook look = groundLook(terrainId, {150, 165, 125}, {155, 135, 115});
    for (DrmSection& s : collisionGround(collision, unit.unitOrigin, look)) unit.sections.push_back(std::move(s));
    unit.cellResources = std::vector<CellResourceEntry>{{terrainId}};
}

/// The rock model with its material and texture (the ground's sections
/// carry the lit programs).
std::vector<DrmSection> rockSections() {
    ModelFile f;
    f.textures = {ModelTexture{kRockTextureId, groundTexture(GroundKind::Wall, {135, 130, 125}, kRockTextureId)}};
    f.materials = {groundMaterial(kRockMaterialId, kRockTextureId)};
    f.models = {ModelResource{sample::kUnitRockId, quadModel(1.0f, kRockMaterialId, 500.0f, sample::kUnitRockLift)}};
    return composeModelFile(f).sections;
}

DrmSection rockDtp() { return imfModelDtp(sample::kUnitRockDtpId, sample::kUnitRockId); }

LightRecord lightRecord(uint32_t kind, std::array<uint8_t, 3> colour, float intensity) {
    LightRecord r;
    r.kind = kind;
    r.radius = 15.0f;
    r.intensity = intensity;
    r.colour = colour;
    for (size_t i = 0; i < r.ramp.size(); ++i) r.ramp[i] = 1.0f - float(i) / 254.0f;
    r.cookieParams = {1.0f, 0.5f, 0.25f, 0.0f};
    return r;
}

IntroRecord introOf(uint16_t object, int32_t uid, glm::vec3 position, float turn = 0.0f) {
    IntroRecord r;
    r.objectId = object;
    r.uid = uid;
    r.position = position;
    r.rotation = {0.0f, 0.0f, turn};
    return r;
}

LevelSettingsRecord unitSettings() {
    LevelSettingsRecord s;
    s.fogColour = {120, 130, 140};
    s.waterFogColour = {20, 60, 80};
    s.value56 = 800.0f;
    s.fogFar = 600.0f;
    s.fogNear = 50.0f;
    s.scaledColour = {255, 240, 220};
    s.colourScale = 0.5f;
    s.splits = {0.02f, 0.08f, 0.3f, 1.0f};
    return s;
}

/// The gate's section file: two quad models, a material, and an uber
/// description of two sections (section 0 draws model 0 and may switch to
/// model 1, section 1 draws model 1).
DrmFile gateFile() {
    ObjectData gate;
    gate.objectId = sample::kGateId;
    gate.baseId = kGateBaseId;
    gate.models = {{kGateModelDtpIds[0], sample::kGateModelIds[0]}, {kGateModelDtpIds[1], sample::kGateModelIds[1]}};
    DrmFile file = objectDrm(gate);

    UberObjectRecord uber;
    UberSectionRecord frame;
    frame.model = 0;
    UberStateRecord closed;
    closed.entries = {UberEntryRecord{.kind = 1, .value = 1, .pointers = {}}};
    frame.states = {closed};
    UberSectionRecord door;
    door.model = 1;
    door.states = {UberStateRecord{}};
    uber.sections = {frame, door};
    addUberObject(file, uber);

    // Iron-grey plates drawn with the lit programs, which the file carries.
    ModelFile look;
    look.textures = {ModelTexture{kGateTextureId, groundTexture(GroundKind::Wall, {110, 115, 125}, kGateTextureId)}};
    look.shaderLibs = lit::libraries();
    look.materials = {groundMaterial(kGateMaterialId, kGateTextureId)};
    look.models = {ModelResource{sample::kGateModelIds[0], quadModel(2.0f, kGateMaterialId, 500.0f, kGateLift[0])},
                   ModelResource{sample::kGateModelIds[1], quadModel(1.5f, kGateMaterialId, 500.0f, kGateLift[1])}};
    for (DrmSection& s : composeModelFile(look).sections) file.sections.push_back(std::move(s));
    return file;
}

} // namespace

LevelUnitRecord sampleUnit() {
    LevelUnitRecord u;
    u.unitOrigin = {sample::kUnitOrigin[0], sample::kUnitOrigin[1], sample::kUnitOrigin[2]};
    u.generalWord44 = 44;
    u.settings = unitSettings();

    LightInstanceRecord sun;
    sun.lightId = kSunId;
    sun.axisZ = {0.3f, 0.2f, -0.9f};
    sun.useSunValues = 1;
    sun.sunValue96 = 0.001f;
    sun.sunValue100 = 2.0f;
    LightInstanceRecord lamp;
    lamp.lightId = kLampLightId;
    lamp.position = {4.0f, 3.0f, 2.5f};
    lamp.useRadius = 1;
    lamp.radius = 9.0f;
    u.lights = {sun, lamp};

    u.introsA = {introOf(sample::kRunnerId, sample::kRunnerUid, {2, 0, 0}),
                 introOf(sample::kCrateId, sample::kCrateUid, {-3, 1, 0}, 0.5f),
                 introOf(sample::kGateId, sample::kGateUid, {0, 8, 0}),
                 introOf(kEmptyObjectId, 14, {0, 0, 0}),
                 introOf(sample::kPlayerObjectId, sample::kPlayerUid, {sample::kPlayerSpawn[0], sample::kPlayerSpawn[1],
                                                              sample::kPlayerSpawn[2]}, sample::kSpawnTurn)};
    addFxIntros(u.introsA);
    IntroRecord dormant = introOf(sample::kCrateId, sample::kDormantCrateUid, {5, 5, 0});
    dormant.flags[2] = 0x02;
    u.introsB = {dormant};

    ImfRecord rock;
    rock.transform = glm::mat4(1.0f);
    rock.transform[3] = {6.0f, -4.0f, 0.0f, 1.0f};
    rock.name = sample::kUnitRockName;
    rock.modelDtpId = sample::kUnitRockDtpId;
    u.imfs = {rock};

    PortalRecord portal;
    portal.unitName = sample::kUnitNeighbour;
    portal.value128 = 1; // pairs with sample_next's portal 2
    portal.value130 = 2;
    portal.boxLow = {19, -5, 0};
    portal.boxHigh = {21, 5, 4};
    portal.corners = {glm::vec3{20, -5, 0}, glm::vec3{20, 5, 0}, glm::vec3{20, 5, 4}, glm::vec3{20, -5, 4}};
    portal.normal = {1, 0, 0};
    u.portals = {portal};

    addGround(u, sampleUnitCollisionWithSpawnFloor(), sample::kUnitTerrainId);
    for (DrmSection& s : rockSections()) u.sections.push_back(std::move(s));
    u.sections.push_back(rockDtp());
    u.sections.push_back(lightSection(lightRecord(2, {255, 240, 200}, 1.5f), kSunId));
    u.sections.push_back(lightSection(lightRecord(0, {255, 128, 64}, 2.0f), kLampLightId));
    addSinkingIntros(u);
    return u;
}

LevelUnitRecord sampleNextUnit() {
    LevelUnitRecord u = sampleUnit();
    u.introsA = {introOf(kCheckpointObjectId, sample::kNextCheckpointUid,
                         {sample::kNextCheckpoint[0], sample::kNextCheckpoint[1], sample::kNextCheckpoint[2]})};
    u.introsB.clear();
    u.imfs.clear();
    u.lights.clear();
    PortalRecord back = u.portals.front();
    back.unitName = "sample_unit";
    back.value128 = 2;
    back.value130 = 1;
    // On its west edge: paired with the sample unit's east portal, it lies
    // 40 units east of the sample unit.
    back.boxLow = {-21, -5, 0};
    back.boxHigh = {-19, 5, 4};
    back.corners = {glm::vec3{-20, -5, 0}, glm::vec3{-20, 5, 0}, glm::vec3{-20, 5, 4}, glm::vec3{-20, -5, 4}};
    back.normal = {-1, 0, 0};
    u.portals = {back};
    u.sections.clear();
    addGround(u, sampleUnitCollision(), kNextTerrainId);
    return u;
}

/// Appends "<id>,<name>" to the object list record of `install` and raises
/// the entry count of its header line.
void appendObjectListEntry(SampleInstall& install, unsigned id, const std::string& name) {
    const auto record = std::find_if(install.bigfile.begin(), install.bigfile.end(),
                                     [](const ArchiveRecord& r) { return r.name == sample::kObjectList; });
    if (record == install.bigfile.end()) throw std::logic_error("testkit: the sample install has no object list");
    std::string text(record->data.begin(), record->data.end());
    const size_t headerEnd = text.find("\r\n");
    const unsigned count = unsigned(std::stoul(text.substr(0, headerEnd)));
    // Two sample files naming one object id would make the later one's
    // placements load the earlier one's object.
    const std::string entry = "\r\n" + std::to_string(id) + ",";
    if (text.find(entry) != std::string::npos)
        throw std::logic_error("testkit: object id " + std::to_string(id) + " is already in the sample object list");
    text = std::to_string(count + 1) + text.substr(headerEnd) + std::to_string(id) + "," + name + "\r\n";
    record->data.assign(text.begin(), text.end());
}

void addNeverDrawnObject(SampleInstall& install, unsigned id, const std::string& name, uint32_t baseId) {
    appendObjectListEntry(install, id, name);
    ObjectData object;
    object.objectId = id;
    object.baseId = baseId;
    object.flags = kObjectNeverDrawn;
    install.bigfile.push_back({"pc-w\\" + name + ".drm", writeDrm(objectDrm(object))});
}

void addSampleUnit(SampleInstall& install) {
    ComposedLevelUnit unit = composeLevelUnit(sampleUnit());
    addUnitCollision(unit, sampleUnitCollisionWithSpawnFloor());
    install.bigfile.push_back({sample::kUnit, writeDrm(unit.file)});
    ComposedLevelUnit next = composeLevelUnit(sampleNextUnit());
    addUnitCollision(next, sampleUnitCollision());
    install.bigfile.push_back({sample::kNextUnit, writeDrm(next.file)});
    appendObjectListEntry(install, sample::kPlayerObjectId, "player");
    appendObjectListEntry(install, kCheckpointObjectId, "checkpoint");
    install.bigfile.push_back({sample::kGate, writeDrm(gateFile())});
    appendObjectListEntry(install, sample::kGateId, "Sample_Gate");
}

} // namespace qz::testkit
