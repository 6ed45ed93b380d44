#include "support/sample/SampleSinking.h"

#include "support/archive/Bytes.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/cine/CineStream.h"
#include "support/game/WorldUnits.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/sample/SampleGround.h"
#include "support/sample/SampleUnit.h"
#include "support/script/ScriptAssembler.h"
#include "support/script/ScriptModel.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>

namespace qz::testkit {
namespace {

namespace sa = script;

constexpr uint32_t kCinematicClass = 960; ///< "sample_sinking_cine": names table entry 0
constexpr uint32_t kTriggerClass = 961;   ///< "sample_sinking_trigger"
constexpr int kTriggerIndex = 0;          ///< its position among the sample unit's classes
constexpr int16_t kInsideHandler = 70;    ///< the player inside a trigger volume
constexpr int16_t kSetOffHandler = 57;    ///< a call of it on a cinematic object sets the cinematic off
constexpr int kSetOffAt = 1;              ///< its place among the trigger's functions
constexpr uint16_t kObjectField = 12;     ///< the trigger's reference to the cinematic object
constexpr uint32_t kCinematicProperty = 3521;
constexpr uint32_t kIntroDataId = 900;
constexpr uint32_t kTriggerDataId = 9300; ///< the trigger's box, in the sample unit
/// The object bases of the three objects' files.
constexpr uint32_t kCinematicObjectBaseId = 9310, kTriggerBaseId = 9311, kMarkerBaseId = 9312;

// Channels: the marker, the player actor (one bone), the runner (four
// bones and a light), two cameras.
constexpr uint32_t kPlayerChannel = 9;
constexpr uint32_t kPlayerRoot = kPlayerChannel + 3;
constexpr uint32_t kRunnerChannel = kPlayerChannel + 3 + 14;
constexpr uint32_t kRunnerLight = kRunnerChannel + 3 + 14 * 4;
constexpr uint32_t kCameras[2] = {kRunnerLight + 10, kRunnerLight + 10 + 16};
constexpr uint32_t kCameraFlags = 10;
constexpr uint32_t kCut = 1, kActive = 4, kDepthOfField = 64;

std::string unitPath(const char* name) { return std::string("pc-w\\") + name + ".drm"; }

CineStreamSpec sinkingStream() {
    CineStreamSpec s;
    CineHeaderSpec& h = s.header;
    h.header4 = 1;
    h.unit = sample::kSinkingUnit;
    h.markers = {{1, uint32_t(sample::kSinkingMarkerUid), 0}};
    CineActorSpec player;
    player.introUid = 0xFFFFFFFFu;
    player.channel = kPlayerChannel;
    player.bones = {cineBoneFloats({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})};
    player.lightChannel = kPlayerChannel + 3 + 14;
    CineActorSpec runner;
    runner.introUid = uint32_t(sample::kRunnerUid);
    runner.channel = kRunnerChannel;
    for (int b = 0; b < 4; ++b) runner.bones.push_back(cineBoneFloats({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    runner.lightChannel = kRunnerLight;
    runner.lights = {{1, 0, {}, 0}};
    h.actors = {player, runner};
    h.cameras = {kCameras[0], kCameras[1]};
    const uint32_t channels = cineChannelCount(h);
    const float last = float(sample::kSinkingFrames - 1);
    for (int f = 0; f < sample::kSinkingFrames; ++f) {
        std::vector<float> v(channels, 0.0f);
        for (unsigned c : {0u, 1u, 2u}) {
            v[c] = 1.0f;               // marker scale
            v[kPlayerRoot + c] = 1.0f; // the player's root scale
            for (int b = 0; b < 4; ++b) v[kRunnerChannel + 3 + 14 * b + c] = 1.0f;
        }
        v[kPlayerRoot + 5] = sample::kSinkingHeading;
        v[kPlayerRoot + 6] = sample::kSinkingWalk * float(f) / last; // walks along x, to 300 at the last frame
        for (int k = 0; k < 2; ++k) {
            const uint32_t camera = kCameras[k];
            for (unsigned c : {0u, 1u, 2u}) v[camera + c] = 1.0f;
            v[camera + 3] = 1.3f;                  // tilted up from looking down
            v[camera + 6] = 300.0f * float(k);     // the second stands 300 further along the walk
            v[camera + 7] = -600.0f;
            v[camera + 8] = 200.0f;
            v[camera + 9] = sample::kSinkingFov;
            v[camera + 11] = sample::kSinkingFocus;
            v[camera + 12] = sample::kSinkingAperture;
            v[camera + 13] = sample::kSinkingFocal;
        }
        const bool second = f >= sample::kSinkingCutFrame;
        v[kCameras[0] + kCameraFlags] = f == sample::kSinkingCutFrame ? float(kCut) : second ? 0.0f : float(kActive | kDepthOfField);
        v[kCameras[1] + kCameraFlags] = second ? float(kActive | kDepthOfField) : 0.0f;
        s.values.push_back(floatBits(v));
    }
    s.runHeaders[kPlayerRoot + 6] = {0x10000000u | uint32_t(sample::kSinkingFrames)};
    s.texts[0] = mulSubtitleText({{0, "The ship is going down."}, {1, "Le navire coule."}});
    return s;
}

std::vector<uint8_t> sinkingMul() {
    const CineStreamSpec spec = sinkingStream();
    const std::vector<uint8_t> stream = writeCineStream(spec);
    const size_t header = writeCineHeader(spec.header).size();
    const std::vector<MulPacketSpec> cine = mulSplitPackets(1, stream, {header + 16, stream.size() / 2});
    const std::vector<std::vector<uint8_t>> blocks = {
        imaEncode(ImaCoding::Mul, sineSamples(sample::kSinkingSoundSamples, 220, 22050, 6000))};
    const std::vector<MulPacketSpec> sound = mulSoundPackets(blocks, 16);
    std::vector<MulPacketSpec> packets;
    for (size_t i = 0; i < std::max(cine.size(), sound.size()); ++i) {
        if (i < cine.size()) packets.push_back(cine[i]);
        if (i < sound.size()) packets.push_back(sound[i]);
    }
    MulHeaderSpec h;
    h.sampleRate = 22050;
    h.numSamples = sample::kSinkingSoundSamples;
    h.channels = 1;
    h.cinematic = 1;
    h.mediaLength = float(sample::kSinkingSoundSamples);
    return writeMul(h, packets);
}

/// "cinematic_object": its property names entry 0 of the unit's table.
sa::ClassDef cinematicClass() {
    sa::ClassDef c;
    c.id = kCinematicClass;
    c.name = "sample_sinking_cine";
    c.fields = {sa::member(1, 8, sa::inPlace(0), kCinematicProperty)};
    return c;
}

/// The trigger: with the player inside, it calls the cinematic object's
/// handler 57, which sets the cinematic off.
sa::ClassDef triggerClass() {
    sa::ClassDef c;
    c.id = kTriggerClass;
    c.name = "sample_sinking_trigger";
    c.fields = {sa::member(3, kObjectField, sa::inPlace(uint32_t(sample::kSinkingObjectUid)), 51)};
    c.functions = {sa::handler(kInsideHandler, {sa::op(0x10, kObjectField), sa::op(0x69),
                                                sa::pointer(sa::function(kSetOffAt, kTriggerIndex)), sa::op(0x7B)}),
                   sa::handler(kSetOffHandler, {sa::op(0x7B)})};
    return c;
}

IntroRecord introAt(unsigned object, int32_t uid, glm::vec3 at, uint32_t classId = 0) {
    IntroRecord r;
    r.objectId = uint16_t(object);
    r.uid = uid;
    r.position = at;
    r.value124 = classId;
    return r;
}

/// Where a cinematic unit's set stands: the sinking's around its marker,
/// the others' around the origin; the "player" intros' uids and the sets'
/// ground ids (terrain, materials and textures, the sun: 7 ids each).
struct CinematicSet {
    const char* unit;
    glm::vec3 at;
    int32_t playerUid;
    uint32_t groundId;
};
constexpr CinematicSet kSets[] = {
    {sample::kCinematicUnitNames[0], {sample::kSinkingMarker[0], sample::kSinkingMarker[1], sample::kSinkingMarker[2]},
     933, 9790},
    {sample::kCinematicUnitNames[1], {0.0f, 0.0f, 0.0f}, 934, 9800},
    {sample::kCinematicUnitNames[2], {0.0f, 0.0f, 0.0f}, 935, 9810}};

/// The set's floor, 4000 x 4000 around its place (the unit has no origin).
UnitCollisionRecord setCollision(const CinematicSet& set) {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = squareFloor(set.at, 2000.0f)}};
    return c;
}

/// Gives a cinematic unit its set: the floor drawn as the tour's grounds
/// are, under the tour's sky, and a "player" intro on it, where a game
/// started in the unit begins. (The world loads a cinematic unit for its
/// cinematic table and objects; a player only stands in one by --level.)
void addSet(LevelUnitRecord& u, const CinematicSet& set) {
    u.introsA.push_back(introAt(sample::kPlayerObjectId, set.playerUid, set.at));
    addCollisionGround(u, setCollision(set), groundLook(set.groundId, {120, 110, 100}, {95, 85, 80}));
}

/// The unit written with its set's collision.
std::vector<uint8_t> writeSetUnit(ComposedLevelUnit& unit, const CinematicSet& set) {
    addUnitCollision(unit, setCollision(set));
    return writeDrm(unit.file);
}

std::vector<uint8_t> sinkingUnit() {
    LevelUnitRecord u;
    u.settings = LevelSettingsRecord{};
    DrmSection data;
    data.type = 7;
    data.id = kIntroDataId;
    data.data.resize(4);
    const glm::vec3 marker(sample::kSinkingMarker[0], sample::kSinkingMarker[1], sample::kSinkingMarker[2]);
    u.introsA = {introAt(sample::kCinematicObjectId, sample::kSinkingObjectUid, marker, kCinematicClass)};
    sa::Assembly scripts = sa::assemble({cinematicClass()}, {DrmSection{}, DrmSection{}});
    u.sections.push_back(std::move(data));
    for (size_t i = 2; i < scripts.file.sections.size(); ++i) u.sections.push_back(std::move(scripts.file.sections[i]));
    addSet(u, kSets[0]);
    ComposedLevelUnit unit = composeLevelUnit(u);
    addCinematicTable(unit, {sample::kSinkingName});
    return writeSetUnit(unit, kSets[0]);
}

} // namespace

CollisionMeshRecord sinkingFloor(const float (&unitOrigin)[3]) {
    const glm::vec3 end(sample::kSinkingMarker[0] + sample::kSinkingWalk, sample::kSinkingMarker[1],
                        sample::kSinkingMarker[2]);
    return squareFloor(end - glm::vec3(unitOrigin[0], unitOrigin[1], unitOrigin[2]), 250.0f);
}

void addSinkingIntros(LevelUnitRecord& unit) {
    // The composer's own sections come first: section 0, then the nav graph's
    // and the irradiance's when the unit has them.
    const uint32_t dataIndex =
        1 + uint32_t(unit.navGraph.has_value()) + uint32_t(unit.irradiance.has_value()) + uint32_t(unit.sections.size());
    sa::IntroData box;
    box.shape = 1;
    box.extents = glm::vec3(sample::kSinkingTriggerHalf, sample::kSinkingTriggerHalf, sample::kSinkingTriggerHalfHeight);
    DrmSection data;
    data.type = 7;
    data.id = kTriggerDataId;
    Bytes bytes;
    bytes.u32(0); // no record starts at offset 0
    const uint32_t boxAt = uint32_t(bytes.size());
    bytes.raw(sa::introDataBytes(box));
    data.data = std::move(bytes).data();
    unit.sections.push_back(std::move(data));
    const size_t scriptsAt = dataIndex + 1;
    sa::Assembly scripts = sa::assemble({triggerClass()}, std::vector<DrmSection>(scriptsAt));
    for (size_t i = scriptsAt; i < scripts.file.sections.size(); ++i) unit.sections.push_back(std::move(scripts.file.sections[i]));
    const glm::vec3 at(sample::kSinkingTrigger[0], sample::kSinkingTrigger[1],
                       sample::kSinkingTrigger[2] + sample::kTriggerPointRaise);
    IntroRecord volume = introAt(sample::kSinkingTriggerId, sample::kSinkingTriggerUid, at, kTriggerClass);
    volume.dtp = Place{dataIndex, boxAt};
    unit.introsA.push_back(volume);
    const glm::vec3 marker(sample::kSinkingMarker[0], sample::kSinkingMarker[1], sample::kSinkingMarker[2]);
    unit.introsA.push_back(introAt(sample::kSinkingMarkerId, sample::kSinkingMarkerUid, marker));
}

void addSampleSinking(SampleInstall& install) {
    install.bigfile.push_back({sample::kSinking, sinkingMul()});
    install.bigfile.push_back({unitPath(sample::kSinkingUnit), sinkingUnit()});
    // The other two cinematic units: their sets alone.
    for (const CinematicSet& set : std::span(kSets).subspan(1)) {
        LevelUnitRecord u;
        addSet(u, set);
        ComposedLevelUnit unit = composeLevelUnit(u);
        install.bigfile.push_back({unitPath(set.unit), writeSetUnit(unit, set)});
    }
    // The cinematic object, the trigger volume and the area marker only
    // carry a script or a place: never drawn.
    addNeverDrawnObject(install, sample::kCinematicObjectId, "cinematic_object", kCinematicObjectBaseId);
    addNeverDrawnObject(install, sample::kSinkingTriggerId, "sample_sinking_triggervolume", kTriggerBaseId);
    addNeverDrawnObject(install, sample::kSinkingMarkerId, "sample_sinking_marker", kMarkerBaseId);
}

} // namespace qz::testkit
