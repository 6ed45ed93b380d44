#include "cine/ActorScene.h"
#include "cine/GlobalAnimInfo.h"

#include "support/archive/Archive.h"
#include "support/cine/CineAnimInfo.h"
#include "support/anim/Chain.h"
#include "support/archive/Drm.h"
#include "support/archive/ErrorText.h"
#include "support/fx/FxFilter.h"
#include "support/scene/LightRecord.h"
#include "support/scene/ModelFile.h"
#include "support/archive/ObjectData.h"
#include "support/scene/RenderResource.h"
#include "support/scene/VertexFormat.h"

#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qz::app {
namespace {

scene::Skeleton skeleton(uint32_t id, size_t bones) {
    scene::Skeleton s;
    s.id = id;
    s.bones.resize(bones);
    return s;
}

/// A scene of meshes named by their index, bound to the given skeletons.
scene::SceneData sceneOf(std::vector<scene::Skeleton> skeletons, const std::vector<int32_t>& meshSkeletons) {
    scene::SceneData s;
    s.skeletons = std::move(skeletons);
    for (size_t i = 0; i < meshSkeletons.size(); ++i) {
        scene::Mesh m;
        m.skeleton = meshSkeletons[i];
        m.name = std::to_string(i);
        s.meshes.push_back(std::move(m));
    }
    return s;
}

std::vector<uint32_t> meshIds(const scene::SceneData& s) {
    std::vector<uint32_t> out;
    for (const scene::Mesh& m : s.meshes) out.push_back(uint32_t(std::stoul(m.name)));
    return out;
}

TEST(ActorModel, KeepsTheMeshesOfOneSkeletonsModel) {
    // Skeletons: 0 model 10 with 4 bones, 1 model 20 with 6 bones, 2 model 30
    // with 6 bones that no mesh uses. Meshes: 0 and 3 on skeleton 0, 1 on 1,
    // 2 without skeleton.
    const std::vector<scene::Skeleton> skeletons = {skeleton(10, 4), skeleton(20, 6), skeleton(30, 6)};
    const std::vector<int32_t> meshes = {0, 1, -1, 0};
    struct Case {
        const char* name;
        uint32_t model;
        unsigned bones;
        std::vector<uint32_t> kept;
    };
    const Case cases[] = {
        {"enough bones", 10, 4, {0, 3}},
        {"too few bones: the model with exactly that many", 10, 6, {1}},
        {"too few, no skeleton of that count in use", 10, 5, {0, 3}},
        {"zero bones never switch", 10, 0, {0, 3}},
        {"another model", 20, 2, {1}},
        {"no mesh of the model: meshes without skeleton", 99, 4, {2}},
        {"model 0 of an object without models", 0, 4, {2}},
    };
    for (const Case& c : cases) {
        scene::SceneData s = sceneOf(skeletons, meshes);
        keepActorModel(s, c.model, c.bones);
        EXPECT_EQ(c.kept, meshIds(s)) << c.name;
        EXPECT_EQ(3u, s.skeletons.size()) << c.name;
    }
    // The unused skeleton of 6 bones (model 30) is passed over for 20.
    scene::SceneData s = sceneOf({skeleton(10, 4), skeleton(30, 6), skeleton(20, 6)}, {0, 2});
    keepActorModel(s, 10, 6);
    EXPECT_EQ(std::vector<uint32_t>{1}, meshIds(s));
    scene::SceneData none = sceneOf({skeleton(10, 4)}, {0});
    keepActorModel(none, 99, 4);
    EXPECT_TRUE(none.meshes.empty());
}

namespace role = testkit::vertex_role;

/// Three vertices at (model, i, 0) with texture coordinates (0, 0); skinned ones name palette entries 0 and
/// 1 with weights 200 and 55.
std::vector<uint8_t> actorTriangle(const testkit::StoredLayout& layout, uint32_t model, bool skinned) {
    testkit::StoredVertices v(layout, 3);
    for (unsigned i = 0; i < 3; ++i) {
        v.put(i, role::kPosition, testkit::f32s({float(model), float(i), 0}));
        if (skinned) {
            v.put(i, role::kBlendIndices, testkit::u8s({0, 1, 0, 0}));
            v.put(i, role::kBlendWeights, testkit::u8s({200, 55, 0, 0}));
        }
    }
    return v.bytes;
}

/// Render model `model` (vertices with texture coordinates, which the scene
/// loader needs to keep a batch): one skinned batch (bone palette {0, 1}) and one
/// rigid batch, one triangle each.
testkit::RenderModel actorModel(uint32_t model) {
    const testkit::StoredLayout skinned{.stride = 28,
                                        .elements = {{role::kPosition, 0, 2},
                                                     {role::kTexCoord0, 12, 1},
                                                     {role::kBlendIndices, 20, 8},
                                                     {role::kBlendWeights, 24, 8}}};
    const testkit::StoredLayout rigid{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}};
    testkit::RenderModel m;
    m.flags = testkit::render_resource::kPaletteFlag;
    m.indices = {0, 1, 2, 0, 1, 2};
    m.batches = {testkit::ModelBatch{.lodNear = 0, .lodFar = 50, .groupCount = 1, .palette = {0, 1},
                                     .layout = skinned, .vertices = actorTriangle(skinned, model, true),
                                     .vertexCount = 3},
                 testkit::ModelBatch{.lodNear = 0, .lodFar = 50, .groupCount = 1, .layout = rigid,
                                     .vertices = actorTriangle(rigid, model, false), .vertexCount = 3}};
    m.groups = {testkit::ModelGroup{.firstIndex = 0, .triangles = 1}, testkit::ModelGroup{.firstIndex = 3, .triangles = 1}};
    return m;
}

/// "pc-w\actor.drm": the chain of model 500 (DTP 600, 2 bones) and of model
/// 501 (DTP 601, 4 bones), render models 500 and 501, and the object's
/// section file with `flags` and a model list naming the given DTPs (a DTP
/// that no section carries resolves to model id 0), in an archive.
class ActorFile {
public:
    ActorFile(uint32_t flags, const std::vector<uint32_t>& modelDtps) {
        testkit::ModelFile file;
        file.chains = {testkit::ModelDtp{.sectionId = 600, .resourceId = 500,
                                         .segments = {{{0, 0, 0}, -1}, {{0, 1, 0}, 0}}},
                       testkit::ModelDtp{.sectionId = 601, .resourceId = 501,
                                         .segments = {{{0, 0, 0}, -1}, {{0, 1, 0}, 0}, {{0, 1, 0}, 1}, {{1, 0, 0}, 1}}}};
        file.models = {{500, actorModel(500)}, {501, actorModel(501)}};
        testkit::ObjectData object;
        object.flags = flags;
        for (uint32_t dtp : modelDtps)
            object.models.push_back({.dtpId = dtp, .renderResourceId = dtp == 600 ? 500u : 501u, .withDtp = false});
        file.others = testkit::objectDrm(object).sections;
        testkit::writeArchive(dir_ / "bigfile.000", {{"pc-w\\actor.drm", testkit::writeModelFile(file)}});
        archives_ = std::make_unique<vrx::BigfileSet>(dir_.path(), 1);
    }
    const vrx::BigfileSet& archives() const { return *archives_; }

private:
    testkit::TempDir dir_;
    std::unique_ptr<vrx::BigfileSet> archives_;
};

/// The scene's meshes as "<model> skinned" or "<model> rigid", the model
/// read back from the first vertex.
std::vector<std::string> meshModels(const scene::SceneData& s) {
    std::vector<std::string> out;
    for (const scene::Mesh& m : s.meshes)
        out.push_back(std::to_string(int(m.vertices.at(0).position.x)) + (m.skinWeights.empty() ? " rigid" : " skinned"));
    return out;
}

TEST(ActorScene, ChoosesTheModelOfARealObjectFile) {
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<uint32_t> modelDtps;
        unsigned bones;
        std::vector<std::string> meshes;
    };
    const Case cases[] = {
        {"the object's model has enough bones", 0, {600}, 2, {"500 skinned"}},
        {"too few bones: the model with exactly that many", 0, {600}, 4, {"501 skinned"}},
        {"too few bones and no skeleton of that count: still the object's model", 0, {600}, 3, {"500 skinned"}},
        {"the first model id that is not 0", 0, {999, 601}, 2, {"501 skinned"}},
        {"no model: the meshes without skeleton", 0, {}, 2, {"500 rigid", "501 rigid"}},
        {"flag bit 30: not drawn", 0x40000000, {600}, 2, {}},
        {"other flags change nothing", 0xBFFFFFFF, {600}, 2, {"500 skinned"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActorFile file(c.flags, c.modelDtps);
        const scene::SceneData scene = loadCinematicActorScene(file.archives(), "actor", c.bones);
        EXPECT_EQ(c.meshes, meshModels(scene)) << testing::PrintToString(scene.warnings);
        ASSERT_EQ(2u, scene.skeletons.size()); // the chains stay whatever is drawn
        EXPECT_EQ(2u, scene.skeletons[0].bones.size());
        EXPECT_EQ(4u, scene.skeletons[1].bones.size());
        for (const scene::Mesh& m : scene.meshes) {
            if (!m.skinWeights.empty()) {
                EXPECT_EQ(uint32_t(m.vertices[0].position.x), scene.skeletons.at(size_t(m.skeleton)).id);
            }
        }
    }
}

TEST(ActorScene, MissingObjectFile) {
    const ActorFile file(0, {600});
    EXPECT_EQ("not in bigfile: pc-w\\nobody.drm",
              testkit::formatErrorOf([&] { loadCinematicActorScene(file.archives(), "nobody", 2); }));
}

vrx::Drm animInfo(const testkit::GlobalAnimInfoSpec& spec) { return vrx::parseDrm(testkit::writeDrm(testkit::globalAnimInfoDrm(spec))); }

testkit::LightRecord light(uint32_t kind, float radius) {
    testkit::LightRecord l;
    l.kind = kind;
    l.radius = radius;
    l.intensity = 1.0f;
    l.colour = {255, 128, 0};
    return l;
}

TEST(GlobalAnimInfo, LightTableAndFilter) {
    testkit::GlobalAnimInfoSpec spec;
    spec.lightIds[0] = 600;
    spec.lightIds[3] = 601;
    spec.lightIds[4] = 0xFFFFFFFF;
    spec.lightIds[5] = 777; // names no section
    spec.lightIds[6] = 602; // a light of an unknown kind
    spec.filterId = 610;
    spec.sections = {testkit::lightSection(light(0, 8.0f), 600), testkit::lightSection(light(1, 16.0f), 601),
                     testkit::lightSection(light(9, 1.0f), 602),
                     testkit::filterResourceSection(testkit::patternedFilterResource(), 610)};
    const GlobalAnimInfo info(animInfo(spec));
    for (size_t k = 0; k < GlobalAnimInfo::kLightCount; ++k) EXPECT_EQ(k == 0 || k == 3, info.lights[k].has_value()) << k;
    EXPECT_EQ(8.0f, info.lights[0]->radius);
    EXPECT_EQ(1, info.lights[3]->kind);
    EXPECT_EQ(16.0f, info.lights[3]->radius);
    EXPECT_NE(nullptr, info.filter);
}

TEST(GlobalAnimInfo, ShortRecordAndMissingPieces) {
    testkit::GlobalAnimInfoSpec spec;
    spec.lightIds.fill(600);
    spec.filterId = 610;
    spec.recordBytes = 60; // entry k needs 24 + 4k bytes: 0 to 9
    spec.sections = {testkit::lightSection(light(0, 2.0f), 600),
                     testkit::filterResourceSection(testkit::patternedFilterResource(), 610)};
    const GlobalAnimInfo info(animInfo(spec));
    for (size_t k = 0; k < GlobalAnimInfo::kLightCount; ++k) EXPECT_EQ(k <= 9, info.lights[k].has_value()) << k;
    EXPECT_EQ(nullptr, info.filter);

    spec.recordBytes = 108;
    spec.recordPointer = false;
    const GlobalAnimInfo none(animInfo(spec));
    for (const auto& l : none.lights) EXPECT_FALSE(l.has_value());
    EXPECT_EQ(nullptr, none.filter);

    // A light section too short for the record: the light reader's error.
    spec.recordPointer = true;
    testkit::LightRecord cut = light(0, 1.0f);
    cut.size = 100;
    spec.sections = {testkit::lightSection(cut, 600)};
    spec.filterId = 0;
    EXPECT_THROW(GlobalAnimInfo{animInfo(spec)}, vrx::FormatError);
}

} // namespace
} // namespace qz::app
