#include "scene/DrmScene.h"

#include "LoadedFiles.h"
#include "scene/DrmList.h"
#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "support/scene/ModelFile.h"
#include "support/scene/Sm3.h"
#include "support/scene/VertexFormat.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qz::scene {
namespace {

namespace role = testkit::vertex_role;
namespace sm3 = testkit::sm3;
using testkit::DrmSection;
using testkit::ModelBatch;
using testkit::ModelDtp;
using testkit::ModelFile;
using testkit::ModelGroup;
using testkit::RenderModel;
using testkit::StoredLayout;
using testkit::StoredVertices;
using testkit::formatErrorOf;
using Strings = std::vector<std::string>;

constexpr const char* kPath = "pc-w\\model.drm";
constexpr uint32_t kModelId = 500;
constexpr uint32_t kTerrainId = 450;
constexpr uint64_t kVertexKey = 0xA1A1A1A1A1A1A1A1ull;
constexpr uint64_t kPixelKey = 0xB2B2B2B2B2B2B2B2ull;

/// Section files written into one archive, opened as an archive set.
class Install {
public:
    explicit Install(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
        std::vector<testkit::ArchiveRecord> records;
        for (const auto& [name, bytes] : files) records.push_back({name, bytes});
        testkit::writeArchive(dir_ / "bigfile.000", std::move(records));
        set_ = std::make_unique<vrx::BigfileSet>(dir_.path(), 1);
    }
    SceneData load(std::string_view path) const { return loadDrmScene(*set_, path); }

private:
    testkit::TempDir dir_;
    std::unique_ptr<vrx::BigfileSet> set_;
};

SceneData loadModel(const ModelFile& model) {
    return Install({{kPath, testkit::writeModelFile(model)}}).load(kPath);
}

/// The ignored-section warning of kPath for `count` sections of `type`.
std::string report(const char* type, unsigned count) {
    return std::string(kPath) + ": " + std::to_string(count) + " " + type + " section(s) not used by the scene loader";
}

// --- the model file --------------------------------------------------------

const StoredLayout kSkinned{.stride = 28,
                            .elements = {{role::kPosition, 0, 2},
                                         {role::kTexCoord0, 12, 1},
                                         {role::kBlendIndices, 20, 8},
                                         {role::kBlendWeights, 24, 8}}};
const StoredLayout kRigid{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}};
const StoredLayout kPositionOnly{.stride = 12, .elements = {{role::kPosition, 0, 2}}};

/// Three vertices at (i, 2i, 0) with texture coordinates (i / 2, 1); skinned
/// ones name palette entries {i % 2, 1 - i % 2} with weights {200, 55}.
std::vector<uint8_t> triangle(bool skinned) {
    StoredVertices v(skinned ? kSkinned : kRigid, 3);
    for (unsigned i = 0; i < 3; ++i) {
        v.put(i, role::kPosition, testkit::f32s({float(i), float(2 * i), 0}));
        v.put(i, role::kTexCoord0, testkit::f32s({float(i) / 2, 1}));
        if (skinned) {
            v.put(i, role::kBlendIndices, testkit::u8s({uint8_t(i % 2), uint8_t(1 - i % 2), 0, 0}));
            v.put(i, role::kBlendWeights, testkit::u8s({200, 55, 0, 0}));
        }
    }
    return v.bytes;
}

/// A render model of one triangle per batch: batch 0 skinned through the
/// palette {2, 0} when `skinned`, else rigid; batch 1 rigid with the texture
/// table's first entry as its first further texture. Both draw with
/// material slot 0.
RenderModel model(bool skinned = true) {
    RenderModel m;
    m.flags = testkit::render_resource::kPaletteFlag;
    m.indices = {0, 1, 2, 0, 2, 1};
    m.batches = {ModelBatch{.lodNear = 1, .lodFar = 50, .groupCount = 1,
                            .palette = skinned ? std::vector<uint32_t>{2, 0} : std::vector<uint32_t>{},
                            .layout = skinned ? kSkinned : kRigid, .vertices = triangle(skinned),
                            .vertexCount = 3},
                 ModelBatch{.lodNear = 1, .lodFar = 50, .groupCount = 1, .layout = kRigid,
                            .vertices = triangle(false), .vertexCount = 3}};
    m.groups = {ModelGroup{.firstIndex = 0, .triangles = 1, .value = 0x17},
                ModelGroup{.firstIndex = 3, .triangles = 1, .textureSlots = {0, -1, 5, -1}}};
    m.materials = std::vector<uint32_t>{40};
    m.textures = std::vector<uint32_t>{71};
    return m;
}

/// One vertex buffer of three vertices drawn by one group with material 40.
testkit::Terrain terrain() {
    testkit::Terrain t;
    t.formats = {kPositionOnly};
    StoredVertices v(kPositionOnly, 3);
    for (unsigned i = 0; i < 3; ++i) v.put(i, role::kPosition, testkit::f32s({0, float(i), 0}));
    t.buffers = {{.format = 0, .vertexCount = 3, .vertices = v.bytes}};
    t.groups = {testkit::TerrainGroup{.material = 0, .buffer = 0}};
    t.indices = {0, 1, 2};
    t.cells = {testkit::TerrainCell{.centre = {0, 0, 0}, .half = {1, 1, 1}, .chunkList = 0}};
    t.chunkLists = {{{.group = 0, .count = 3, .first = 0}}};
    t.materials = std::vector<uint32_t>{40};
    return t;
}

std::vector<uint8_t> vertexProgram() {
    sm3::Stream s(false);
    s.dcl(sm3::kUsagePosition, 0, {.type = sm3::kInput});
    s.dcl(sm3::kUsagePosition, 0, {.type = sm3::kOutput});
    s.op({.opcode = sm3::kM4x4, .dst = sm3::Dst{.type = sm3::kOutput},
          .sources = {{.type = sm3::kInput}, {.type = sm3::kConst}}});
    return s.end().bytes();
}

std::vector<uint8_t> pixelProgram() {
    sm3::Stream s(true);
    s.op({.opcode = sm3::kMov, .dst = sm3::Dst{.type = sm3::kColorOut}, .sources = {{.type = sm3::kConst}}});
    return s.end().bytes();
}

testkit::Pcd9Texture patterned(uint32_t format, uint16_t size, unsigned levels, uint8_t seed) {
    testkit::Pcd9Texture t;
    t.format = format;
    t.width = t.height = size;
    t.levelCount = levels;
    t.pixels = testkit::pcd9PatternPixels(t, seed);
    return t;
}

testkit::Pcd9Texture dxtTexture() { return patterned(testkit::pcd9::kDxt1, 8, 2, 3); }
testkit::Pcd9Texture rgbaTexture() { return patterned(testkit::pcd9::kA8R8G8B8, 2, 1, 5); }

testkit::ShaderLibRecord program(uint64_t key, std::vector<uint8_t> code) {
    testkit::ShaderLibRecord r;
    r.key = key;
    r.code = std::move(code);
    return r;
}

/// The model DTP `sectionId` of a chain over render resource `resource`.
ModelDtp chain(uint32_t sectionId, uint32_t resource, std::vector<testkit::ChainSegment> segments) {
    ModelDtp dtp;
    dtp.sectionId = sectionId;
    dtp.resourceId = resource;
    dtp.segments = std::move(segments);
    return dtp;
}

/// Material 40: vertex library 30 (program in slot 32), pixel library 31
/// (program in slot 6), stages naming textures 70 (param 1) and 71.
testkit::ModelMaterial material() {
    testkit::MaterialSection m;
    m.id = 40;
    m.pixelLibrary = 31;
    m.vertexLibrary = 30;
    m.flags = 0x80;
    m.group1First = m.group2First = 2;
    m.stages = {{.texture = 70, .param = 1, .kind = 1, .sampler = 0},
                {.texture = 71, .param = 0, .kind = 2, .sampler = 1}};
    m.pixelConstants = {1, 2, 3, 4};
    return {.section = m};
}

/// The whole file: textures 70 (DXT1, two levels) and 71 (A8R8G8B8), shader
/// libraries 30 and 31, material 40, the chain of DTP 600 over model 500
/// (three segments), model 500, terrain 450 and one animation section.
ModelFile wholeModel() {
    ModelFile f;
    f.textures = {{70, dxtTexture()}, {71, rgbaTexture()}};
    std::vector<std::optional<testkit::ShaderLibRecord>> vertexSlots(33), pixelSlots(7);
    vertexSlots[32] = program(kVertexKey, vertexProgram());
    pixelSlots[6] = program(kPixelKey, pixelProgram());
    f.shaderLibs = {{30, 0, vertexSlots}, {31, 1, pixelSlots}};
    f.materials = {material()};
    f.chains = {chain(600, kModelId, {{{0, 0, 0}, -1}, {{0, 1, 0}, 0}, {{0, 0, 2}, 1}})};
    f.models = {{kModelId, model()}};
    f.terrains = {{kTerrainId, terrain()}};
    testkit::AnimSection clip;
    clip.frameCount = 2;
    clip.bones.resize(1);
    clip.bones[0].channels[0] = testkit::AnimChannel::constant(0.5f);
    f.animations = {{800, clip}};
    return f;
}

const Strings kWholeReport = {report("animation", 1), report("dtpdata", 1)};

Strings meshNames(const SceneData& scene) {
    Strings names;
    for (const Mesh& m : scene.meshes) names.push_back(m.name);
    return names;
}

const Strings kWholeMeshes = {std::string(kPath) + "#section 450 terrain vb 0",
                              std::string(kPath) + "#section 500 batch 0",
                              std::string(kPath) + "#section 500 batch 1"};

TEST(DrmScene, WholeModelFile) {
    const SceneData scene = loadModel(wholeModel());
    EXPECT_EQ(scene.warnings, kWholeReport);
    EXPECT_FALSE(scene.environment.present);
    EXPECT_TRUE(scene.environment.lights.empty());
    EXPECT_EQ(scene.environment.splits, (std::array<float, 4>{0.015625f, 0.0625f, 0.25f, 1.0f}));

    // Meshes by render resource id, then batch.
    ASSERT_EQ(meshNames(scene), kWholeMeshes);
    const Mesh& ground = scene.meshes[0];
    EXPECT_EQ(ground.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(ground.skeleton, -1);
    EXPECT_EQ(ground.subMeshes.at(0).material, 40u);
    EXPECT_EQ(ground.subMeshes.at(0).texture, 70u);

    const Mesh& skinned = scene.meshes[1];
    ASSERT_EQ(skinned.vertices.size(), 3u);
    EXPECT_EQ(skinned.vertices[2].position, glm::vec3(2, 4, 0));
    EXPECT_EQ(skinned.vertices[1].uv, glm::vec2(0.5f, 1));
    EXPECT_EQ(skinned.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(skinned.lodFar, 50);
    ASSERT_EQ(skinned.subMeshes.size(), 1u);
    const SubMesh& sub = skinned.subMeshes[0];
    EXPECT_EQ(sub.material, 40u);
    EXPECT_EQ(sub.texture, 70u); // the stage with param 1
    EXPECT_EQ(sub.twoSided, 1);
    EXPECT_EQ(sub.castsShadow, 1);
    EXPECT_EQ(sub.groupByte, 0x17);
    // Palette {2, 0}: vertex 0 names entries {0, 1}, vertex 1 names {1, 0}.
    ASSERT_EQ(skinned.skinWeights.size(), 3u);
    EXPECT_EQ(skinned.skinWeights[0].bones, (std::array<uint16_t, 4>{2, 0, 2, 2}));
    EXPECT_EQ(skinned.skinWeights[1].bones, (std::array<uint16_t, 4>{0, 2, 2, 2}));
    EXPECT_EQ(skinned.skinWeights[1].weights, (std::array<uint8_t, 4>{200, 55, 0, 0}));
    EXPECT_EQ(skinned.skeleton, 0);

    const Mesh& rigid = scene.meshes[2];
    EXPECT_TRUE(rigid.skinWeights.empty());
    EXPECT_EQ(rigid.skeleton, -1);
    EXPECT_EQ(rigid.subMeshes.at(0).extraTextures, (std::array<uint32_t, 4>{71, 0, 0, 0}));

    ASSERT_EQ(scene.skeletons.size(), 1u);
    EXPECT_EQ(scene.skeletons[0].id, kModelId);
    EXPECT_EQ(scene.skeletons[0].name, "dtp section 600");
    ASSERT_EQ(scene.skeletons[0].bones.size(), 3u);
    EXPECT_EQ(scene.skeletons[0].bones[2].parent, 1);
    EXPECT_EQ(scene.skeletons[0].bones[2].offset, glm::vec3(0, 0, 2));

    ASSERT_EQ(scene.materials.size(), 1u);
    const Material& m = scene.materials[0];
    EXPECT_EQ(m.id, 40u);
    EXPECT_EQ(m.vertexShader, kVertexKey);
    EXPECT_EQ(m.pixelShader, kPixelKey);
    EXPECT_EQ(m.pixelConstants, (std::vector<uint32_t>{1, 2, 3, 4}));
    ASSERT_EQ(m.stages.size(), 2u);
    EXPECT_EQ(m.stages[1].texture, 71u);

    ASSERT_EQ(scene.programs.size(), 2u);
    EXPECT_EQ(scene.programs[0].key, kVertexKey);
    EXPECT_EQ(scene.programs[0].bytecode, vertexProgram());
    EXPECT_EQ(scene.programs[1].key, kPixelKey);
    EXPECT_EQ(scene.programs[1].kind & 0xFF, 1u);
    EXPECT_EQ(scene.programs[1].bytecode, pixelProgram());

    ASSERT_EQ(scene.textures.size(), 2u);
    const Texture& dxt = scene.textures[0];
    EXPECT_EQ(dxt.id, 70u);
    EXPECT_EQ(dxt.name, "pc-w\\model.drm#texture 70");
    EXPECT_EQ(dxt.format, texture_format::kDxt1);
    ASSERT_EQ(dxt.levels.size(), 2u);
    EXPECT_EQ(dxt.levels[1].width, 4u);
    EXPECT_EQ(dxt.levels[1].data, testkit::pcd9Slice(dxtTexture(), 0, 1));
    EXPECT_EQ(scene.textures[1].name, "pc-w\\model.drm#texture 71");
    EXPECT_EQ(scene.textures[1].format, texture_format::kBgra8);
    EXPECT_EQ(scene.textures[1].levels.at(0).data, rgbaTexture().pixels);
}

TEST(DrmScene, BadRecordsBecomeWarningsAndTheRestSurvives) {
    const auto section = [](const char* tail) { return std::string(kPath) + "#section " + tail; };
    const auto brokenModel = [](uint32_t id, const std::function<void(RenderModel&)>& damage) {
        return [id, damage](ModelFile& f) {
            RenderModel m = model();
            damage(m);
            f.models.push_back({id, m});
        };
    };
    struct Case {
        const char* what;
        std::function<void(ModelFile&)> change;
        Strings warnings;
        size_t textures = 2;
    };
    const std::vector<Case> cases = {
        {"model without its header pointer", brokenModel(501, [](RenderModel& m) { m.headerPointer = false; }),
         {section("501: no Mesh header"), kWholeReport[0], kWholeReport[1]}},
        {"index past the batch's vertices", brokenModel(502, [](RenderModel& m) { m.indices[4] = 3; }),
         {section("502: index out of vertex range"), kWholeReport[0], kWholeReport[1]}},
        {"batch without texture coordinates or material textures",
         brokenModel(503,
                     [](RenderModel& m) {
                         m.batches.resize(1);
                         m.groups.resize(1);
                         m.batches[0] = ModelBatch{.groupCount = 1, .layout = kPositionOnly,
                                                   .vertices = std::vector<uint8_t>(36), .vertexCount = 3};
                         m.materials = std::vector<uint32_t>{};
                     }),
         {section("503 batch 0: skipped (no texcoords, no material textures)"), kWholeReport[0], kWholeReport[1]}},
        {"render resource of another type",
         [](ModelFile& f) {
             f.others.push_back(DrmSection{.type = 12, .subtype = 7, .id = 504, .data = std::vector<uint8_t>(16)});
         },
         {section("504: unsupported render resource type 7"), kWholeReport[0], kWholeReport[1]}},
        {"terrain group on a missing vertex buffer",
         [](ModelFile& f) {
             testkit::Terrain t = terrain();
             t.groups[0].buffer = 1;
             f.terrains.push_back({505, t});
         },
         {section("505: terrain group vertex buffer out of range"), kWholeReport[0], kWholeReport[1]}},
        {"chain without segments",
         [](ModelFile& f) { f.chains.push_back(chain(601, kModelId, {})); },
         {"dtp section 601: segment count 0", kWholeReport[0], report("dtpdata", 2)}},
        {"shader library that does not parse",
         [](ModelFile& f) { f.shaderLibs[1] = {31, 5, {}}; },
         {kWholeReport[0], kWholeReport[1], "shader lib 31: unknown shader lib kind 5"}},
        {"texture that does not decode",
         [](ModelFile& f) { f.textures[1].texture.format = 22; },
         {kWholeReport[0], kWholeReport[1], "pc-w\\model.drm#texture 71: unknown PCD9 format 22"},
         1},
        {"texture that is not there",
         [](ModelFile& f) { f.textures.pop_back(); },
         {kWholeReport[0], kWholeReport[1], "texture 71 not found in loaded DRMs"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFile f = wholeModel();
        c.change(f);
        const SceneData scene = loadModel(f);
        EXPECT_EQ(scene.warnings, c.warnings);
        EXPECT_EQ(meshNames(scene), kWholeMeshes);
        EXPECT_EQ(scene.meshes.at(1).skeleton, 0);
        EXPECT_EQ(scene.skeletons.size(), 1u);
        EXPECT_EQ(scene.materials.size(), 1u);
        EXPECT_EQ(scene.textures.size(), c.textures);
    }
}

TEST(DrmScene, FailuresThatEndTheLoad) {
    ModelFile badMaterial = wholeModel();
    badMaterial.materials[0].section.pixelCount = 1000;
    testkit::DrmFile oldVersion = testkit::composeModelFile(wholeModel());
    oldVersion.version = 18;
    const Install install({{kPath, testkit::writeModelFile(wholeModel())},
                           {"pc-w\\material.drm", testkit::writeModelFile(badMaterial)},
                           {"pc-w\\old.drm", testkit::writeDrm(oldVersion)}});
    EXPECT_EQ(formatErrorOf([&] { install.load("pc-w\\absent.drm"); }), "not in bigfile: pc-w\\absent.drm");
    EXPECT_EQ(formatErrorOf([&] { install.load("pc-w\\old.drm"); }), "DRM version 18 (expected 19)");
    EXPECT_EQ(formatErrorOf([&] { install.load("pc-w\\material.drm"); }), "range past section end");
    EXPECT_EQ(formatErrorOf([&] { install.load(kPath); }), "no error");
}

TEST(DrmScene, FileWithoutRenderResourcesReportsItsSections) {
    const auto bare = [](uint8_t type, uint32_t id) {
        return DrmSection{.type = type, .id = id, .data = std::vector<uint8_t>(8)};
    };
    const char* path = "pc-w\\box.drm";
    const Install install(
        {{path, testkit::writeDrm(test::fileOf({bare(7, 1), bare(0, 2), bare(11, 3), bare(7, 4)}))}});
    const SceneData scene = install.load(path);
    EXPECT_TRUE(scene.meshes.empty());
    EXPECT_TRUE(scene.materials.empty());
    EXPECT_TRUE(scene.textures.empty());
    EXPECT_TRUE(scene.skeletons.empty());
    EXPECT_EQ(scene.warnings, (Strings{"pc-w\\box.drm: 1 general section(s) not used by the scene loader",
                                       "pc-w\\box.drm: 2 dtpdata section(s) not used by the scene loader",
                                       "pc-w\\box.drm: 1 object section(s) not used by the scene loader"}));
}

TEST(DrmScene, IgnoredSectionReportSkipsOnlyTheConsumedTypes) {
    std::vector<DrmSection> sections;
    for (uint8_t type : {20, 5, 13, 9, 12, 21, 10, 13, 1, 12})
        sections.push_back(DrmSection{.type = type, .id = type, .data = std::vector<uint8_t>(4)});
    const DrmList files = test::loadFiles({{"pc-w\\parts.drm", test::fileOf(sections)}});
    SceneData scene;
    scene.warnings = {"earlier"};
    reportIgnoredSections(scene, *files.begin());
    EXPECT_EQ(scene.warnings, (Strings{"earlier", "pc-w\\parts.drm: 1 empty section(s) not used by the scene loader",
                                       "pc-w\\parts.drm: 2 pdamap section(s) not used by the scene loader",
                                       "pc-w\\parts.drm: 1 unknown section(s) not used by the scene loader",
                                       "pc-w\\parts.drm: 1 unknown section(s) not used by the scene loader"}));
}

TEST(DrmScene, SkinnedMeshesBindToTheLastChainOfTheirResource) {
    struct Case {
        const char* what;
        bool skinned;
        std::vector<uint32_t> chainResources; ///< one chain per entry, DTP ids 600, 601, ...
        int32_t skeleton;
    };
    const std::vector<Case> cases = {
        {"skinned without a chain", true, {}, -1},
        {"skinned with only another resource's chain", true, {kModelId + 1}, -1},
        {"skinned with its chain", true, {kModelId + 1, kModelId}, 1},
        {"skinned with two chains of its resource", true, {kModelId, kModelId + 1, kModelId}, 2},
        {"rigid with a chain of its resource", false, {kModelId}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFile f;
        f.models = {{kModelId, model(c.skinned)}};
        for (uint32_t resource : c.chainResources)
            f.chains.push_back(
                chain(600 + uint32_t(f.chains.size()), resource, {{{0, 0, 0}, -1}, {{1, 0, 0}, 0}, {{2, 0, 0}, 1}}));
        const SceneData scene = loadModel(f);
        ASSERT_EQ(scene.meshes.size(), 2u);
        EXPECT_EQ(scene.skeletons.size(), c.chainResources.size());
        EXPECT_EQ(scene.meshes[0].skinWeights.empty(), !c.skinned);
        EXPECT_EQ(scene.meshes[0].skeleton, c.skeleton);
        EXPECT_EQ(scene.meshes[1].skeleton, -1); // the rigid batch
    }
}

TEST(DrmScene, MaterialsInADependencyAreNotLoaded) {
    ModelFile shared = wholeModel();
    shared.models.clear();
    shared.terrains.clear();
    ModelFile own;
    own.dependencies = {"pc-w\\shared.drm"};
    RenderModel m = model(false);
    m.textures = std::vector<uint32_t>{71, 72};
    m.groups[0].textureSlots = {1, 0, -1, -1};
    own.models = {{kModelId, m}};
    const Install install(
        {{kPath, testkit::writeModelFile(own)}, {"pc-w\\shared.drm", testkit::writeModelFile(shared)}});
    const SceneData scene = install.load(kPath);
    ASSERT_EQ(scene.meshes.size(), 2u);
    EXPECT_EQ(scene.meshes[0].subMeshes.at(0).material, 0u);
    EXPECT_EQ(scene.meshes[0].subMeshes.at(0).texture, 0u);
    EXPECT_TRUE(scene.materials.empty());
    EXPECT_TRUE(scene.programs.empty());
    EXPECT_TRUE(scene.textures.empty());
    EXPECT_EQ(scene.warnings, (Strings{"texture 71 not found in loaded DRMs", "texture 72 not found in loaded DRMs"}));
}

// --- vertex ranges named again and again ---------------------------------

/// Points the 4-byte fields at `first`, `first + stride`, ... (`count` of
/// them) at the value of the first one.
void shareField(DrmSection& section, size_t first, size_t stride, unsigned count) {
    testkit::Bytes data(std::move(section.data));
    uint32_t value = 0;
    std::memcpy(&value, data.data().data() + first, 4);
    for (unsigned k = 1; k < count; ++k) data.putU32(first + stride * k, value);
    section.data = std::move(data).data();
}

/// Render model `id` of `batches` batches whose records all name the stored
/// vertices of batch 0 (200 vertices); only batch 0 has a primitive group.
DrmSection sharedVerticesModel(uint32_t id, unsigned batches) {
    RenderModel m;
    m.indices = {0, 1, 2};
    m.groups = {ModelGroup{.firstIndex = 0, .triangles = 1}};
    for (unsigned b = 0; b < batches; ++b)
        m.batches.push_back(ModelBatch{.groupCount = b == 0 ? 1u : 0u, .layout = kRigid,
                                       .vertices = b == 0 ? StoredVertices(kRigid, 200).bytes : std::vector<uint8_t>{},
                                       .vertexCount = 200});
    testkit::ModelImage image = testkit::writeRenderModel(id, m);
    shareField(image.section, image.batchTable + 20, 52, batches);
    return image.section;
}

/// Terrain `id` of `buffers` vertex buffers whose records all name the
/// stored vertices of buffer 0 (200 vertices); only buffer 0 is drawn.
DrmSection sharedVerticesTerrain(uint32_t id, unsigned buffers) {
    testkit::Terrain t = terrain();
    t.buffers[0].vertexCount = 200;
    t.buffers[0].vertices = StoredVertices(kPositionOnly, 200).bytes;
    for (unsigned b = 1; b < buffers; ++b) t.buffers.push_back({.format = 0, .vertexCount = 200});
    testkit::TerrainImage image = testkit::writeTerrain(id, t);
    shareField(image.section, image.buffers, 16, buffers);
    return image.section;
}

TEST(DrmScene, VertexRangesMayBeNamedOverAndOver) {
    // Batches (or terrain buffers) that share one stored vertex range each
    // decode it; every batch is a mesh, every buffer with indices one too.
    struct Case {
        const char* what;
        DrmSection section;
        size_t meshes;
    };
    const std::vector<Case> cases = {
        {"four batches on one range", sharedVerticesModel(510, 4), 4},
        {"64 batches on one range", sharedVerticesModel(510, 64), 64},
        {"four terrain buffers on one range", sharedVerticesTerrain(511, 4), 1},
        {"64 terrain buffers on one range", sharedVerticesTerrain(511, 64), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SceneData scene =
            Install({{kPath, testkit::writeDrm(test::fileOf({c.section}))}}).load(kPath);
        EXPECT_EQ(scene.meshes.size(), c.meshes);
        EXPECT_TRUE(scene.warnings.empty()) << scene.warnings.front();
        for (const Mesh& m : scene.meshes) EXPECT_EQ(m.vertices.size(), 200u);
    }
}

/// Everything of a scene that loading fills in, as comparable bytes.
std::string fingerprint(const SceneData& s) {
    std::string out;
    const auto raw = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    const auto text = [&out](const std::string& t) { out += t + '\n'; };
    for (const Mesh& m : s.meshes) {
        text(m.name);
        raw(m.vertices.data(), m.vertices.size() * sizeof(Vertex));
        raw(m.indices.data(), m.indices.size() * sizeof(uint32_t));
        for (const SubMesh& sub : m.subMeshes)
            text(std::to_string(sub.firstIndex) + " " + std::to_string(sub.indexCount) + " " +
                 std::to_string(sub.texture) + " " + std::to_string(sub.material) + " " +
                 std::to_string(sub.extraTextures[0]) + " " + std::to_string(sub.castsShadow));
        for (const SkinWeight& w : m.skinWeights) raw(&w, sizeof w);
        text(std::to_string(m.skeleton));
    }
    for (const Texture& t : s.textures) {
        text(t.name);
        for (const TextureLevel& l : t.levels) raw(l.data.data(), l.data.size());
    }
    for (const Skeleton& k : s.skeletons)
        for (const Bone& b : k.bones) raw(&b, sizeof b);
    for (const Material& m : s.materials)
        text(std::to_string(m.id) + " " + std::to_string(m.vertexShader) + " " + std::to_string(m.pixelShader));
    for (const ShaderProgram& p : s.programs) raw(p.bytecode.data(), p.bytecode.size());
    for (const std::string& w : s.warnings) text(w);
    return out;
}

TEST(DrmScene, EveryLoadReadsTheFileAgain) {
    const Install install({{kPath, testkit::writeModelFile(wholeModel())}});
    SceneData first = install.load(kPath);
    const std::string before = fingerprint(first);
    first.meshes.clear();
    first.textures.at(0).levels.clear();
    const SceneData second = install.load(kPath);
    EXPECT_EQ(fingerprint(second), before);
    EXPECT_EQ(second.meshes.size(), 3u);

    // The same name in another install holds another file: nothing is kept from the first.
    ModelFile other = wholeModel();
    other.models[0].model.batches.pop_back();
    other.models[0].model.groups.pop_back();
    const SceneData changed = loadModel(other);
    EXPECT_EQ(changed.meshes.size(), 2u);
    EXPECT_NE(fingerprint(changed), before);
}

} // namespace
} // namespace qz::scene
