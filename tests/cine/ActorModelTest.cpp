#include "cine/ActorScene.h"
#include "cine/GlobalAnimInfo.h"

#include "support/CineAnimInfo.h"
#include "support/Drm.h"
#include "support/FxFilter.h"
#include "support/LightRecord.h"

#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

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
