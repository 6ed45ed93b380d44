#include "scene/DrmList.h"
#include "scene/Materials.h"

#include "LoadedFiles.h"
#include "support/scene/Material.h"
#include "support/scene/Pcd9.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::scene {
namespace {

using test::fileOf;
using test::loadFiles;
using testkit::DrmSection;

/// A 2 x 2 BGRA texture section whose first pixel byte is `marker`.
DrmSection texture(uint32_t id, uint8_t marker) {
    testkit::Pcd9Texture t;
    t.width = 2;
    t.height = 2;
    t.pixels = testkit::pcd9PatternPixels(t);
    t.pixels[0] = marker;
    return testkit::textureSection(id, testkit::writePcd9(t));
}

DrmSection ofType(uint8_t type, uint32_t id) {
    DrmSection s;
    s.type = type;
    s.id = id;
    s.data = {uint8_t(id), uint8_t(type)};
    return s;
}

// --- the list --------------------------------------------------------------

TEST(DrmList, LoadsInOrderAndKeepsEntriesInPlace) {
    testkit::TempDir dir;
    std::vector<testkit::ArchiveRecord> records(2);
    records[0].name = "pc-w\\a.drm";
    records[0].data = testkit::writeDrm(fileOf({ofType(7, 1)}));
    records[1].name = "pc-w\\bad.drm";
    records[1].data = {1, 2, 3, 4};
    testkit::writeArchive(dir / "bigfile.000", records);
    const vrx::BigfileSet archives(dir.path(), 1);

    DrmList list;
    const vrx::Drm* first = list.load(archives, "pc-w\\a.drm");
    ASSERT_NE(first, nullptr);
    const vrx::Drm::Section* firstSection = &first->sections.at(0);
    EXPECT_EQ(list.load(archives, "pc-w\\missing.drm"), nullptr);
    EXPECT_THROW(list.load(archives, "pc-w\\bad.drm"), vrx::FormatError);
    EXPECT_EQ(list.size(), 1u);

    // The same path again is a second entry; earlier entries never move.
    for (int i = 0; i < 40; ++i) ASSERT_NE(list.load(archives, "PC-W\\A.DRM"), nullptr);
    EXPECT_EQ(list.size(), 41u);
    EXPECT_EQ(&list.begin()->drm(), first);
    EXPECT_EQ(&list.begin()->drm().sections.at(0), firstSection);
    EXPECT_EQ(list.begin()->path, "pc-w\\a.drm");
    EXPECT_EQ((list.begin() + 1)->path, "PC-W\\A.DRM");
    EXPECT_NE(&(list.begin() + 1)->drm(), first);
}

TEST(DrmList, FindSearchesEntriesThenSections) {
    DrmSection laterInA = ofType(10, 5);
    laterInA.data = {0xAA};
    const DrmList list = loadFiles({{"pc-w\\a.drm", fileOf({ofType(5, 5), ofType(10, 5), laterInA})},
                                    {"pc-w\\b.drm", fileOf({ofType(10, 6), ofType(9, 5)})}});
    struct Case {
        uint8_t type;
        uint32_t id;
        const char* path; ///< null: not found
        size_t section;
    };
    const Case cases[] = {
        {10, 5, "pc-w\\a.drm", 1}, {5, 5, "pc-w\\a.drm", 0}, {9, 5, "pc-w\\b.drm", 1},
        {10, 6, "pc-w\\b.drm", 0}, {5, 6, nullptr, 0},       {11, 5, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.id));
        const DrmList::Found found = list.find(c.type, c.id);
        if (!c.path) {
            EXPECT_EQ(found.entry, nullptr);
            EXPECT_EQ(found.section, nullptr);
            continue;
        }
        ASSERT_NE(found.entry, nullptr);
        EXPECT_EQ(found.entry->path, c.path);
        EXPECT_EQ(found.section, &found.entry->drm().sections.at(c.section));
    }
}

// --- texture resolution ------------------------------------------------------

std::vector<uint32_t> textureIds(const SceneData& scene) {
    std::vector<uint32_t> out;
    for (const Texture& t : scene.textures) out.push_back(t.id);
    return out;
}

TEST(ResolveTextures, EveryReferenceOnceFromTheFirstFileHoldingIt) {
    SceneData scene;
    Mesh mesh;
    SubMesh sub;
    sub.texture = 40;
    sub.extraTextures = {0, 41, 0, 40};
    mesh.subMeshes.push_back(sub);
    scene.meshes.push_back(mesh);
    Material m;
    m.stages.push_back({});
    m.stages.back().texture = 42;
    m.stages.push_back({});
    m.stages.back().texture = 41;
    scene.materials.push_back(m);
    scene.environment.sunTextureId = 43;
    scene.environment.lights.resize(2);
    scene.environment.lights[0].cookie = 44;
    scene.environment.lights[1].cookie = 0x80000000u;

    const DrmList files = loadFiles(
        {{"pc-w\\a.drm", fileOf({texture(44, 1), texture(0x80000000u, 2), texture(40, 3), texture(40, 30)})},
         {"pc-w\\b.drm", fileOf({texture(41, 4), texture(42, 5), texture(43, 6), texture(44, 60)})}});
    resolveTextures(scene, files);

    EXPECT_TRUE(scene.warnings.empty());
    EXPECT_EQ(textureIds(scene), (std::vector<uint32_t>{40, 41, 42, 43, 44, 0x80000000u}));
    const char* names[] = {"pc-w\\a.drm#texture 40", "pc-w\\b.drm#texture 41",
                           "pc-w\\b.drm#texture 42", "pc-w\\b.drm#texture 43",
                           "pc-w\\a.drm#texture 44", "pc-w\\a.drm#texture 2147483648"};
    const uint8_t markers[] = {3, 4, 5, 6, 1, 2};
    for (size_t i = 0; i < scene.textures.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene.textures[i].name, names[i]);
        EXPECT_EQ(scene.textures[i].levels.at(0).data.at(0), markers[i]);
    }
}

TEST(ResolveTextures, HeldTexturesAreNotLoadedAgain) {
    SceneData scene;
    Mesh mesh;
    SubMesh sub;
    sub.texture = 12;
    mesh.subMeshes.push_back(sub);
    scene.meshes.push_back(mesh);
    Material m;
    m.stages.push_back({});
    m.stages.back().texture = 12;
    scene.materials.push_back(m);
    Texture held;
    held.id = 12;
    held.name = "already";
    scene.textures.push_back(held);

    resolveTextures(scene, loadFiles({{"pc-w\\a.drm", fileOf({texture(12, 1)})}}));
    EXPECT_TRUE(scene.warnings.empty());
    ASSERT_EQ(scene.textures.size(), 1u);
    EXPECT_EQ(scene.textures[0].name, "already");
}

TEST(ResolveTextures, MissingAndUndecodableTexturesWarnOnce) {
    SceneData scene;
    Mesh mesh;
    for (uint32_t id : {9u, 0xFFFFFFFFu, 7u, 9u, 0xFFFFFFFFu}) {
        SubMesh sub;
        sub.texture = id;
        sub.extraTextures[2] = id;
        mesh.subMeshes.push_back(sub);
    }
    scene.meshes.push_back(mesh);
    DrmSection notPcd9 = texture(9, 0);
    notPcd9.data[0] = 'X';
    const DrmList files = loadFiles({{"pc-w\\a.drm", fileOf({notPcd9, texture(7, 1), texture(9, 2)})}});
    resolveTextures(scene, files);

    EXPECT_EQ(scene.warnings, (std::vector<std::string>{"pc-w\\a.drm#texture 9: not a PCD9 texture",
                                                         "texture 4294967295 not found in loaded DRMs"}));
    EXPECT_EQ(textureIds(scene), std::vector<uint32_t>{7});
}

TEST(ResolveTextures, AfterMaterialsTheirStagesAreLoaded) {
    testkit::MaterialSection material;
    material.id = 3;
    material.group2Count = 1;
    material.stages = {{21, 0, 0, 0, 0}};

    SceneData scene;
    Mesh mesh;
    SubMesh sub;
    sub.material = 3;
    mesh.subMeshes.push_back(sub);
    scene.meshes.push_back(mesh);
    const DrmList files = loadFiles({{"pc-w\\a.drm", fileOf({testkit::materialSection(material), texture(21, 9)})}});
    resolveMaterials(scene, files);
    resolveTextures(scene, files);
    EXPECT_TRUE(scene.warnings.empty());
    EXPECT_EQ(textureIds(scene), std::vector<uint32_t>{21});
}

} // namespace
} // namespace qz::scene
