#include "scene/UnitScene.h"

#include "scene/UnitLevel.h"
#include "formats/level/UnitCollision.h"
#include "support/scene/Material.h"

#include "support/archive/Archive.h"
#include "support/level/Births.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/archive/ObjectData.h"
#include "support/scene/RenderResource.h"
#include "support/sample/FxSample.h"
#include "support/sample/SampleCourse.h"
#include "support/sample/SampleEnemies.h"
#include "support/sample/SampleObjects.h"
#include "support/sample/SampleRange.h"
#include "support/sample/SampleTrack.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleUnit.h"
#include "support/sample/SampleWeather.h"
#include "support/level/UberObject.h"
#include "support/scene/VertexFormat.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <bit>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::scene {
namespace {

namespace role = testkit::vertex_role;
using testkit::ArchiveRecord;
using testkit::DrmFile;
using testkit::DrmSection;
using testkit::IntroRecord;
using testkit::LevelUnitRecord;
using testkit::formatErrorOf;

constexpr const char* kUnitPath = "pc-w\\unit_a.drm";
constexpr const char* kObjectList = "\\cr8\\pc-w\\objectlist.txt";
const testkit::StoredLayout kPositionUv{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}};

/// A render model of one triangle; group texture slots 0 and 1 name the
/// texture table {901, 902}.
DrmSection triangleModel(uint32_t id) {
    testkit::StoredVertices v(kPositionUv, 3);
    for (unsigned i = 0; i < 3; ++i) {
        v.put(i, role::kPosition, testkit::f32s({float(i), float(i == 2), 0}));
        v.put(i, role::kTexCoord0, testkit::f32s({float(i), 0}));
    }
    testkit::RenderModel m;
    m.indices = {0, 1, 2};
    m.batches = {testkit::ModelBatch{.groupCount = 1, .layout = kPositionUv, .vertices = v.bytes, .vertexCount = 3}};
    m.groups = {testkit::ModelGroup{.triangles = 1, .textureSlots = {0, 1, -1, -1}}};
    m.textures = std::vector<uint32_t>{901, 902};
    return testkit::writeRenderModel(id, m).section;
}

/// A dtpdata section whose u32 at 4 names render resource `resource`.
DrmSection imfModelDtp(uint32_t id, uint32_t resource) {
    DrmSection s;
    s.type = 7;
    s.id = id;
    s.data = {0, 0, 0, 0, uint8_t(resource), uint8_t(resource >> 8), uint8_t(resource >> 16), uint8_t(resource >> 24)};
    return s;
}

ArchiveRecord drmRecord(std::string path, const DrmFile& file) { return {std::move(path), testkit::writeDrm(file)}; }

ArchiveRecord unitRecord(const LevelUnitRecord& unit, std::string path = kUnitPath) {
    return drmRecord(std::move(path), testkit::composeLevelUnit(unit).file);
}

ArchiveRecord objectList(const std::vector<std::pair<unsigned, std::string>>& entries) {
    const std::string text = testkit::writeObjectList(entries);
    return {kObjectList, std::vector<uint8_t>(text.begin(), text.end())};
}

/// An object file with one model per entry of `models` (render resource ids;
/// model DTPs 200, 201, ...) and a triangle model section for each id of
/// `drawn`.
DrmFile objectFile(unsigned id, const std::vector<uint32_t>& models, const std::vector<uint32_t>& drawn,
                   uint32_t flags = 0) {
    testkit::ObjectData o;
    o.objectId = id;
    o.flags = flags;
    for (size_t k = 0; k < models.size(); ++k) o.models.push_back({uint32_t(200 + k), models[k]});
    DrmFile file = testkit::objectDrm(o);
    for (uint32_t r : drawn) file.sections.push_back(triangleModel(r));
    return file;
}

SceneData build(const std::vector<ArchiveRecord>& records, const char* path = kUnitPath) {
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000", records);
    const vrx::BigfileSet archives(dir.path(), 1);
    return buildUnitScene(archives, path);
}

/// The part of each mesh name after the file path and section label.
std::vector<std::string> names(const SceneData& scene) {
    std::vector<std::string> out;
    for (const Mesh& m : scene.meshes) out.push_back(m.name);
    return out;
}

/// The warnings of the unit scene itself: neither the ignored-section report
/// nor the texture look-ups of the material resolution.
std::vector<std::string> warningsBesidesReport(const SceneData& scene) {
    std::vector<std::string> out;
    for (const std::string& w : scene.warnings)
        if (!w.ends_with("not used by the scene loader") && !w.ends_with("not found in loaded DRMs")) out.push_back(w);
    return out;
}

IntroRecord intro(uint16_t object, int32_t uid, uint8_t flags2 = 0) {
    IntroRecord r;
    r.objectId = object;
    r.uid = uid;
    r.position = {float(uid), 0, 0};
    r.flags[2] = flags2;
    return r;
}

TEST(UnitScene, BuildsTheSampleUnit) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet archives(dir.path(), 1);
    const SceneData scene = buildUnitScene(archives, testkit::sample::kUnit);

    const std::string unit = testkit::sample::kUnit;
    const std::string runner = std::string(testkit::sample::kRunner) + "#section 3001 batch ";
    const std::string crate = std::string(testkit::sample::kCrate) + "#section 4001 batch 0";
    const std::string gate = std::string(testkit::sample::kGate) + "#section ";
    const std::vector<std::string> expected = {
        unit + "#section 5000 batch 0",
        unit + "#section 5500 batch 0 @imf rock_01",
        runner + "0 @intro 11",
        runner + "1 @intro 11",
        runner + "2 @intro 11",
        crate + " @intro 12",
        gate + "4300 batch 0 @intro 13",
        gate + "4301 batch 0 @intro 13 @section 1",
        gate + "4301 batch 0 @intro 13 @section 0 @model 1",
        std::string(testkit::sample::kTorch) + "#section 8401 batch 0 @intro " + std::to_string(testkit::sample::kTorchUid),
        std::string(testkit::sample::kTreasure) + "#section 8411 batch 0 @intro " + std::to_string(testkit::sample::kTreasureUid),
        crate + " @dormant @intro 21",
    };
    std::vector<std::string> got = names(scene);
    // Terrain meshes are named by light set; compare the terrain by prefix.
    ASSERT_EQ(got.size(), expected.size()) << ::testing::PrintToString(got);
    EXPECT_TRUE(got[0].starts_with(unit + "#section 5000")) << got[0];
    for (size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]);

    // The terrain is a cell resource of the unit; the rock stands at its placement.
    for (const SubMesh& sub : scene.meshes[0].subMeshes) {
        EXPECT_EQ(sub.layer, 1);
        EXPECT_EQ(sub.castsShadow, 0);
    }
    EXPECT_EQ(scene.meshes[1].transform[3], glm::vec4(6, -4, 0, 1));
    EXPECT_EQ(scene.meshes[2].transform[3], glm::vec4(2, 0, 0, 1));

    EXPECT_TRUE(scene.environment.present);
    EXPECT_TRUE(scene.environment.hasSun);
    EXPECT_EQ(scene.environment.sunOrigin, glm::vec3(100, 200, 0));
    ASSERT_EQ(scene.environment.lights.size(), 1u);
    EXPECT_EQ(scene.environment.lights[0].position, glm::vec3(4, 3, 2.5f));
    EXPECT_EQ(scene.environment.lights[0].radius, 9.0f);

    // The "player" intro only marks the spawn, the cinematic's trigger and
    // area marker a box and a place: their objects are never drawn (no
    // warning).
    EXPECT_EQ(warningsBesidesReport(scene), std::vector<std::string>{});
    const auto hasTexture = [&](uint32_t id) {
        return std::any_of(scene.textures.begin(), scene.textures.end(), [id](const Texture& t) { return t.id == id; });
    };
    EXPECT_TRUE(hasTexture(5004)) << "the terrain's floor texture";
    EXPECT_TRUE(std::any_of(scene.materials.begin(), scene.materials.end(),
                            [](const Material& m) { return m.id == 4400; }))
        << "the gate's material, found in the object file";
}

// The enhanced water pass draws the ripple field on meshes named
// "watersurface" only: the sample pool's surface must be one, lying on the
// volume's top over its whole box.
TEST(UnitScene, TheSamplePoolHasAWaterSurfaceOverItsVolume) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet archives(dir.path(), 1);
    const SceneData scene = buildUnitScene(archives, testkit::sample::kWeatherUnit);
    std::vector<const Mesh*> surfaces;
    for (const Mesh& m : scene.meshes)
        if (m.name.find("watersurface") != std::string::npos) surfaces.push_back(&m);
    ASSERT_EQ(surfaces.size(), 1u);
    const Mesh& surface = *surfaces[0];
    ASSERT_FALSE(surface.vertices.empty());
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const Vertex& v : surface.vertices) {
        const glm::vec3 p(surface.transform * glm::vec4(v.position, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    namespace s = testkit::sample;
    const glm::vec3 top(s::kPoolCentre[0], s::kPoolCentre[1], s::kPoolCentre[2] + s::kPoolHalf[2]);
    EXPECT_EQ(lo, top - glm::vec3(s::kPoolHalf[0], s::kPoolHalf[1], 0.0f));
    EXPECT_EQ(hi, top + glm::vec3(s::kPoolHalf[0], s::kPoolHalf[1], 0.0f));
    EXPECT_TRUE(surface.inLodRange(5000.0f)); // seen from anywhere in the unit
}

TEST(UnitScene, OverAParsedUnitFileReadsNoUnitFromTheArchives) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet archives(dir.path(), 1);
    const SceneData read = buildUnitScene(archives, testkit::sample::kUnit);

    // The archives hold no file of this name: over the records the unit's
    // load read, the scene is the handed file's.
    const std::string path = "pc-w\\handed.drm";
    const auto file = std::make_shared<const vrx::Drm>(vrx::parseDrm(*archives.read(testkit::sample::kUnit)));
    const auto level = std::make_shared<const formats::Level>(loadUnitLevel(*file));
    const auto list = std::make_shared<const formats::ObjectNames>(*formats::readObjectList(archives));
    std::vector<std::string> birthWarnings;
    const std::vector<formats::Birth> births = formats::loadBirths(archives, level->intros, *list, birthWarnings);
    const SceneData loaded = buildUnitScene(archives, path, file, level, list, {births, birthWarnings});
    std::vector<std::string> expected = names(read);
    const std::string unit = testkit::sample::kUnit;
    for (std::string& name : expected)
        if (name.starts_with(unit)) name.replace(0, unit.size(), path);
    EXPECT_EQ(names(loaded), expected);
    EXPECT_EQ(loaded.textures.size(), read.textures.size());
    EXPECT_EQ(loaded.materials.size(), read.materials.size());
    EXPECT_EQ(loaded.environment.lights.size(), read.environment.lights.size());
    std::vector<std::string> expectedWarnings = read.warnings;
    for (std::string& line : expectedWarnings)
        if (line.starts_with(unit)) line.replace(0, unit.size(), path);
    EXPECT_EQ(loaded.warnings, expectedWarnings);

    EXPECT_THROW(buildUnitScene(archives, path, file, nullptr, list, {}), std::invalid_argument);
    EXPECT_THROW(buildUnitScene(archives, path, nullptr, level, list, {}), std::invalid_argument);

    // Without the object list, no placed object.
    const SceneData unnamed = buildUnitScene(archives, path, file, level, nullptr, {});
    EXPECT_LT(unnamed.meshes.size(), loaded.meshes.size());
    EXPECT_EQ(std::count(unnamed.warnings.begin(), unnamed.warnings.end(),
                         std::string(formats::kObjectListPath) + " not in bigfile: intros not placed"),
              1);
}

TEST(UnitScene, MissingOrMalformedUnitFails) {
    EXPECT_EQ(formatErrorOf([] { build({objectList({})}, "pc-w\\nope.drm"); }), "not in bigfile: pc-w\\nope.drm");
    DrmFile notALevel;
    notALevel.sections.resize(1);
    notALevel.sections[0].type = 7;
    EXPECT_EQ(formatErrorOf([&] { build({drmRecord(kUnitPath, notALevel)}); }),
              "unit DRM: section 0 is not a general (level) section");
}

TEST(UnitScene, UnitGeometryAndImfPlacements) {
    LevelUnitRecord unit;
    unit.cellResources = std::vector<testkit::CellResourceEntry>{{12}};
    testkit::ImfRecord plain, retextured, lost, lostAgain, noModel;
    plain.transform[3] = {1, 2, 3, 1};
    plain.name = "plain";
    plain.modelDtpId = 500;
    retextured.name = "retextured";
    retextured.modelDtpId = 500;
    retextured.textures = {55, 0, 66, 0};
    lost.modelDtpId = lostAgain.modelDtpId = 600; // no such DTP
    noModel.modelDtpId = 601;                     // a DTP whose resource the unit lacks
    unit.imfs = {plain, lost, retextured, noModel, lostAgain};
    unit.sections = {triangleModel(12), triangleModel(11), triangleModel(10), imfModelDtp(500, 11),
                     imfModelDtp(601, 77)};
    const SceneData scene = build({unitRecord(unit), objectList({})});

    const std::string u = kUnitPath;
    ASSERT_EQ(scene.meshes.size(), 4u) << ::testing::PrintToString(scene.warnings);
    EXPECT_EQ(names(scene), (std::vector<std::string>{u + "#section 10 batch 0", u + "#section 12 batch 0",
                                                      u + "#section 11 batch 0 @imf plain",
                                                      u + "#section 11 batch 0 @imf retextured"}));
    EXPECT_EQ(scene.meshes[0].subMeshes[0].layer, 0);
    EXPECT_EQ(scene.meshes[1].subMeshes[0].layer, 1);
    EXPECT_EQ(scene.meshes[1].subMeshes[0].castsShadow, 0);
    EXPECT_EQ(scene.meshes[2].transform[3], glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(scene.meshes[2].subMeshes[0].extraTextures, (std::array<uint32_t, 4>{901, 902, 0, 0}));
    EXPECT_EQ(scene.meshes[3].subMeshes[0].extraTextures, (std::array<uint32_t, 4>{55, 902, 66, 0}));
    EXPECT_EQ(warningsBesidesReport(scene),
              (std::vector<std::string>{u + ": 2 IMF placement(s) of DTP 600 without a decoded render model",
                                        u + ": 1 IMF placement(s) of DTP 601 without a decoded render model"}));
}

TEST(UnitScene, StreamGroupsJoinTheSceneOrWarn) {
    LevelUnitRecord unit;
    unit.streamGroups = {{"sg_ok", 0}, {"sg_missing", 0}, {"sg_broken", 0}};
    unit.sections = {triangleModel(10)};
    DrmFile group;
    group.sections = {triangleModel(10), triangleModel(20)};
    group.sections.push_back(imfModelDtp(1, 1));
    const SceneData scene = build({unitRecord(unit), objectList({}),
                                   drmRecord("pc-w\\streamgroups\\sg_ok.drm", group),
                                   {"pc-w\\streamgroups\\sg_broken.drm", {1, 2, 3}}});

    EXPECT_EQ(names(scene), (std::vector<std::string>{std::string(kUnitPath) + "#section 10 batch 0",
                                                      "pc-w\\streamgroups\\sg_ok.drm#section 20 batch 0"}))
        << "the unit keeps resource 10; the group adds 20";
    const std::vector<std::string> warnings = scene.warnings;
    const auto has = [&](const std::string& w) { return std::find(warnings.begin(), warnings.end(), w) != warnings.end(); };
    EXPECT_TRUE(has("stream group not in bigfile: pc-w\\streamgroups\\sg_missing.drm"));
    EXPECT_TRUE(has("pc-w\\streamgroups\\sg_broken.drm: truncated read at offset 0"));
    EXPECT_TRUE(has("pc-w\\streamgroups\\sg_ok.drm: 1 dtpdata section(s) not used by the scene loader"));
}

/// Objects of every kind the object steps tell apart, and the warnings and
/// meshes of their intros.
TEST(UnitScene, PlacesIntrosByObjectRecord) {
    testkit::UberObjectRecord uber;
    testkit::UberStateRecord state;
    state.entries = {{.kind = 1, .value = 0x102, .pointers = {}},  // model 2
                     {.kind = 1, .value = 0, .pointers = {}},      // its own model: not an alternative
                     {.kind = 2, .value = 1, .pointers = {}}};     // another kind
    testkit::UberSectionRecord s0, s1, s2;
    s0.model = 0;
    s0.states = {state};
    s1.model = 0;
    s2.model = 1;
    uber.sections = {s0, s1, s2};
    DrmFile sections = objectFile(7, {70, 71, 72}, {70, 71, 72});
    testkit::addUberObject(sections, uber);

    testkit::UberObjectRecord dead;
    testkit::UberSectionRecord undrawable;
    undrawable.model = 5;
    dead.sections = {undrawable};
    DrmFile deadFile = objectFile(9, {90}, {90});
    testkit::addUberObject(deadFile, dead);

    LevelUnitRecord unit;
    unit.introsA = {intro(1, 5), intro(2, 1), intro(1, -6, 0x80), intro(3, 2), intro(1, 8, 0x10), intro(2, 3),
                    intro(4, 4), intro(65530, 9), intro(5, 10), intro(6, 11), intro(7, 12), intro(8, 13),
                    intro(9, 14)};
    unit.introsB = {intro(2, 15, 0x02), intro(1, 16, 0x02)};
    const SceneData scene = build({unitRecord(unit),
                                   objectList({{1, "cube"}, {2, "ghost"}, {4, "hidden"}, {5, "nomodel"},
                                               {6, "empty"}, {7, "sections"}, {8, "broken"}, {9, "dead"}}),
                                   drmRecord("pc-w\\cube.drm", objectFile(1, {10}, {10})),
                                   drmRecord("pc-w\\hidden.drm", objectFile(4, {40}, {40}, 0x40000000)),
                                   drmRecord("pc-w\\nomodel.drm", objectFile(5, {}, {})),
                                   drmRecord("pc-w\\empty.drm", objectFile(6, {60}, {})),
                                   drmRecord("pc-w\\sections.drm", sections),
                                   {"pc-w\\broken.drm", {19, 0, 0, 0}},
                                   drmRecord("pc-w\\dead.drm", deadFile)});

    const std::string s = "pc-w\\sections.drm#section ";
    EXPECT_EQ(names(scene), (std::vector<std::string>{
                                "pc-w\\cube.drm#section 10 batch 0 @intro 5",
                                "pc-w\\cube.drm#section 10 batch 0 @dormant @intro -6",
                                s + "70 batch 0 @intro 12",
                                s + "70 batch 0 @intro 12 @section 1",
                                s + "71 batch 0 @intro 12 @section 2",
                                s + "72 batch 0 @intro 12 @section 0 @model 2",
                                "pc-w\\cube.drm#section 10 batch 0 @dormant @intro 16",
                            }));
    ASSERT_FALSE(scene.meshes.empty());
    EXPECT_EQ(scene.meshes[0].transform[3], glm::vec4(5, 0, 0, 1));
    const std::string u = kUnitPath;
    ASSERT_EQ(warningsBesidesReport(scene).size(), 6u) << ::testing::PrintToString(scene.warnings);
    const std::vector<std::string> w = warningsBesidesReport(scene);
    EXPECT_EQ(w[0], u + ": object 2 (ghost), 3 intro(s) not drawn: pc-w\\ghost.drm not in bigfile");
    EXPECT_EQ(w[1], u + ": object 3, 1 intro(s) not drawn: object id not in objectlist.txt");
    EXPECT_EQ(w[2], u + ": object 5 (nomodel), 1 intro(s) not drawn: object has no render model");
    EXPECT_EQ(w[3], u + ": object 6 (empty), 1 intro(s) not drawn: model has no drawable batches");
    EXPECT_EQ(w[4], u + ": object 8 (broken), 1 intro(s) not drawn: pc-w\\broken.drm: truncated read at offset 4");
    EXPECT_EQ(w[5], u + ": object 9 (dead), 1 intro(s) not drawn: no uber section has a drawable model");
}

TEST(UnitScene, WithoutObjectListDrawsNoIntros) {
    LevelUnitRecord unit;
    unit.introsA = {intro(1, 5)};
    unit.sections = {triangleModel(10)};
    const SceneData scene = build({unitRecord(unit), drmRecord("pc-w\\cube.drm", objectFile(1, {10}, {10}))});
    EXPECT_EQ(names(scene), std::vector<std::string>{std::string(kUnitPath) + "#section 10 batch 0"});
    EXPECT_EQ(warningsBesidesReport(scene),
              std::vector<std::string>{"\\cr8\\pc-w\\objectlist.txt not in bigfile: intros not placed"});
}

TEST(UnitScene, BirthsArePlacedDormantAfterTheIntros) {
    DrmFile breakable = objectFile(20, {0}, {});
    testkit::addUberObject(breakable, testkit::birthPoints({{1, 255, -1}, {1, 255, -1}}));
    LevelUnitRecord unit;
    unit.introsA = {intro(20, 7), intro(1, 3)};
    const SceneData scene = build({unitRecord(unit), objectList({{1, "cube"}, {20, "box_pt_weightbreak_reward"}}),
                                   drmRecord("pc-w\\cube.drm", objectFile(1, {10}, {10})),
                                   drmRecord("pc-w\\box_pt_weightbreak_reward.drm", breakable)});
    const std::string cube = "pc-w\\cube.drm#section 10 batch 0";
    EXPECT_EQ(names(scene), (std::vector<std::string>{
                                cube + " @intro 3",
                                cube + " @dormant @intro " + std::to_string(0x20000000 | 7),
                                cube + " @dormant @intro " + std::to_string(1 << 24 | 0x20000000 | 7),
                            }));
}

// The game hands the births its unit load read: the scene places those and
// reports their warnings, and reads none of the object files again.
TEST(UnitScene, OverTheLoadedBirthsPlacesThoseAndReadsNone) {
    DrmFile breakable = objectFile(20, {0}, {});
    testkit::addUberObject(breakable, testkit::birthPoints({{1, 255, -1}, {1, 255, -1}}));
    LevelUnitRecord record;
    record.introsA = {intro(20, 7), intro(1, 3)};
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000",
                          {unitRecord(record), objectList({{1, "cube"}, {20, "box_pt_weightbreak_reward"}}),
                           drmRecord("pc-w\\cube.drm", objectFile(1, {10}, {10})),
                           drmRecord("pc-w\\box_pt_weightbreak_reward.drm", breakable)});
    const vrx::BigfileSet archives(dir.path(), 1);
    const auto file = std::make_shared<const vrx::Drm>(vrx::parseDrm(*archives.read(kUnitPath)));
    const auto level = std::make_shared<const formats::Level>(loadUnitLevel(*file));
    const auto list = std::make_shared<const formats::ObjectNames>(*formats::readObjectList(archives));
    const std::string cube = "pc-w\\cube.drm#section 10 batch 0";

    const SceneData none = buildUnitScene(archives, kUnitPath, file, level, list, {});
    EXPECT_EQ(names(none), std::vector<std::string>{cube + " @intro 3"});

    std::vector<std::string> warnings;
    std::vector<formats::Birth> births = formats::loadBirths(archives, level->intros, *list, warnings);
    ASSERT_EQ(births.size(), 2u);
    births.pop_back();
    const std::vector<std::string> handed{"pc-w\\box_pt_weightbreak_reward.drm: a birth left out"};
    const SceneData one = buildUnitScene(archives, kUnitPath, file, level, list, {births, handed});
    EXPECT_EQ(names(one), (std::vector<std::string>{cube + " @intro 3",
                                                    cube + " @dormant @intro " + std::to_string(0x20000000 | 7)}));
    EXPECT_EQ(std::count(one.warnings.begin(), one.warnings.end(), handed[0]), 1);
}

std::vector<uint32_t> words(std::initializer_list<float> values) {
    std::vector<uint32_t> out;
    for (float v : values) out.push_back(std::bit_cast<uint32_t>(v));
    return out;
}

TEST(UnitLevel, WaterLooksTakeThePixelConstantsOfTheirMaterials) {
    testkit::MaterialSection water;
    water.id = 80;
    water.pixelConstants = words({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 900.0f});
    water.vertexConstants = words({9, 9, 9, 9, 9, 9, 9, 9});
    testkit::MaterialSection second;
    second.id = 81;
    second.pixelConstants = words({0.25f, 0, 0, 0});
    testkit::MaterialSection vertexOnly = water;
    vertexOnly.id = 82;
    vertexOnly.pixelConstants.clear();

    LevelUnitRecord unit;
    unit.introsB.resize(1);
    unit.introsB[0].position = {1, 2, 3};
    testkit::WaterRecord w;
    w.material = 82; // vertex constants only: not a water look
    testkit::WaterRecord used;
    used.material = 80;
    used.secondMaterial = 81;
    used.gridId = 90;
    used.originIndex = used.heightAIndex = used.heightBIndex = 0;
    unit.water = {w, used};
    unit.sections = {testkit::materialSection(water), testkit::materialSection(second),
                     testkit::materialSection(vertexOnly), testkit::waterGridSection(90, 2, {1, 2, 3, 4})};
    const formats::Level level = loadUnitLevel(vrx::parseDrm(testkit::writeLevelUnit(unit)));
    EXPECT_EQ(level.environment.waterPass, (std::array<float, 8>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 900.0f}));
    EXPECT_EQ(level.environment.waterSecondConstant, 0.25f);
    EXPECT_EQ(level.environment.waterGrid, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(level.environment.waterOrigin, glm::vec3(1, 2, 3));
}

} // namespace
} // namespace qz::scene

namespace qz::scene {
namespace {

/// A triangle by its corners rounded to a hundredth of a unit, in sorted
/// order, so that winding and corner order do not matter.
using TriangleKey = std::array<std::array<long, 3>, 3>;

TriangleKey keyOf(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    TriangleKey key;
    const glm::vec3 corners[3] = {a, b, c};
    for (size_t k = 0; k < 3; ++k)
        for (int axis = 0; axis < 3; ++axis) key[k][size_t(axis)] = std::lround(corners[k][axis] * 100.0f);
    std::sort(key.begin(), key.end());
    return key;
}

// What a player sees of a sample unit is what he stands on: the unit's
// render terrain holds exactly the triangles of its collision (after the
// collision reader's origins), every one of them, and nothing else. So for
// the tour's units, the sample unit and its neighbour, the water, sound and
// bedroom units and the cinematic units' sets.
TEST(UnitScene, TheSampleUnitsDrawTheirCollision) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet archives(dir.path(), 1);
    for (const std::string& unit : testkit::sampleLevelUnits()) {
        SCOPED_TRACE(unit);
        const SceneData scene = buildUnitScene(archives, unit);
        std::multiset<TriangleKey> drawn;
        std::set<uint32_t> materials, textures;
        for (const Mesh& m : scene.meshes) {
            if (m.name.find(" terrain vb ") == std::string::npos) continue;
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
                drawn.insert(keyOf(m.vertices[m.indices[i]].position, m.vertices[m.indices[i + 1]].position,
                                   m.vertices[m.indices[i + 2]].position));
            for (const SubMesh& s : m.subMeshes) {
                EXPECT_NE(s.texture, 0u) << m.name;
                materials.insert(s.material);
                textures.insert(s.texture);
            }
        }
        std::optional<std::vector<uint8_t>> bytes = archives.read(unit);
        ASSERT_TRUE(bytes);
        std::vector<std::string> warnings;
        const collision::CollisionMesh collision = formats::loadUnitCollision(vrx::parseDrm(std::move(*bytes)), warnings);
        std::multiset<TriangleKey> walked;
        for (const collision::CollisionFace& f : collision.faces)
            walked.insert(keyOf(collision.vertices[f.a], collision.vertices[f.b], collision.vertices[f.c]));
        EXPECT_FALSE(walked.empty());
        EXPECT_TRUE(drawn == walked) << drawn.size() << " triangles drawn, " << walked.size() << " in the collision";
        // The course has floors, walls and the pool's basin, each its own
        // look; the water unit's ground and basin have theirs.
        if (unit == testkit::sample::kCourse) EXPECT_EQ(materials.size(), 3u);
        if (unit == testkit::sample::kWeatherUnit) EXPECT_EQ(materials.size(), 2u);
        // Every texture the terrain draws is there with its whole mip chain.
        for (const uint32_t id : textures) {
            const auto t = std::find_if(scene.textures.begin(), scene.textures.end(),
                                        [id](const Texture& texture) { return texture.id == id; });
            ASSERT_NE(t, scene.textures.end()) << id;
            EXPECT_EQ(t->levels.size(), 7u) << id;
        }
    }
}

} // namespace
} // namespace qz::scene
