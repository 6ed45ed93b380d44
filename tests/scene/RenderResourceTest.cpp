#include "scene/RenderResource.h"

#include "scene/SceneReads.h"
#include "support/anim/Hair.h"
#include "support/archive/Bytes.h"
#include "support/scene/RenderResource.h"
#include "support/scene/VertexFormat.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qz::scene {
namespace {

namespace role = testkit::vertex_role;
using testkit::DrawMaterial;
using testkit::DrmSection;
using testkit::ModelBatch;
using testkit::ModelGroup;
using testkit::RenderModel;
using testkit::StoredLayout;
using testkit::StoredVertices;
using testkit::formatErrorOf;

constexpr const char* kFile = "pc-w\\box.drm";

vrx::Drm parse(std::vector<DrmSection> sections) {
    testkit::DrmFile file;
    file.sections = std::move(sections);
    return vrx::parseDrm(testkit::writeDrm(file));
}

/// A parsed file and what readRenderResources made of it.
struct Read {
    vrx::Drm drm;
    std::map<uint32_t, std::vector<Mesh>> meshes;
    std::vector<std::string> warnings;
};

Read readAll(std::vector<DrmSection> sections) {
    Read r{parse(std::move(sections)), {}, {}};
    r.meshes = readRenderResources(r.drm, r.warnings, kFile, {});
    return r;
}

const StoredLayout kPositionUv{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}};

/// A unit quad: four vertices, two triangles in two primitive groups of one
/// batch, both with material slot 0.
RenderModel quad(const StoredLayout& layout = kPositionUv) {
    StoredVertices v(layout, 4);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const bool uv = std::any_of(layout.elements.begin(), layout.elements.end(),
                                [](const testkit::StoredElement& e) { return e.role == role::kTexCoord0; });
    for (unsigned i = 0; i < 4; ++i) {
        v.put(i, role::kPosition, testkit::f32s({corners[i][0], corners[i][1], 0}));
        if (uv) v.put(i, role::kTexCoord0, testkit::f32s({corners[i][0], corners[i][1]}));
    }
    RenderModel m;
    m.indices = {0, 1, 2, 0, 2, 3};
    m.centre = {0.5f, 0.5f, 0};
    m.batches = {ModelBatch{.lodNear = 2, .lodFar = 90, .groupCount = 2, .layout = layout,
                            .vertices = v.bytes, .vertexCount = 4}};
    m.groups = {ModelGroup{.firstIndex = 0, .triangles = 1, .value = 0x1234},
                ModelGroup{.firstIndex = 3, .triangles = 1, .value = 0x1234}};
    m.materials = std::vector<uint32_t>{40};
    m.textures = std::vector<uint32_t>{100, 101};
    return m;
}

DrmSection texturedMaterial(uint32_t id = 40) {
    return testkit::drawMaterialSection(
        id, {.alphaMode = 5, .flags = 0x800, .shadowWord = 0x40000000,
             .references = {{.texture = 10, .param = 1, .sampler = 3}, {.texture = 11, .param = 1, .sampler = 2}}});
}

DrmSection model(uint32_t id, const RenderModel& m) { return testkit::writeRenderModel(id, m).section; }

// --- bounded reads -----------------------------------------------------------

TEST(SceneReadsTest, ReadsInsideAndFailsPastTheEnd) {
    const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04};
    const vrx::ByteView view{bytes.data(), bytes.size()};
    EXPECT_EQ(readU32(view, 0), 0x04030201u);
    EXPECT_EQ(readU16(view, 2), 0x0403u);
    EXPECT_EQ(readU8(view, 3), 0x04u);
    const size_t huge = std::numeric_limits<size_t>::max();
    struct Case {
        std::string message;
        std::function<void()> read;
    } cases[] = {
        {"read past section end at 1", [&] { readU32(view, 1); }},
        {"read past section end at 3", [&] { readU16(view, 3); }},
        {"read past section end at 4", [&] { readU8(view, 4); }},
        {"read past section end at " + std::to_string(huge), [&] { readU32(view, huge); }},
        {"read past section end at " + std::to_string(huge - 1), [&] { readU16(view, huge - 1); }},
        {"read past section end at 0", [&] { readU8(vrx::ByteView{}, 0); }},
    };
    for (const Case& c : cases) EXPECT_EQ(formatErrorOf(c.read), c.message);
}

TEST(SceneReadsTest, RangesAreCheckedWithoutWrapping) {
    const std::vector<uint8_t> bytes(16);
    const vrx::ByteView view{bytes.data(), bytes.size()};
    struct Case {
        uint64_t offset, count, width;
        bool fits;
    } cases[] = {
        {0, 4, 4, true},  {4, 3, 4, true},   {4, 4, 4, false},          {16, 0, 4, true},
        {17, 0, 4, false}, {0, 0xFFFFFFFF, 4, false}, {0, uint64_t(1) << 62, 4, false},
        {8, 5, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatErrorOf([&] { requireRange(view, c.offset, c.count, c.width); }),
                  c.fits ? "no error" : "range past section end")
            << c.offset << " " << c.count << " " << c.width;
}

// --- id tables and texture references ------------------------------------------

TEST(IdTableTest, ReadsTheTableAPointerNames) {
    DrmSection s;
    s.data = testkit::Bytes().zeros(8).raw(testkit::idTable({7, 0xFFFFFFFF})).u32(0xFFFFFFF0).data();
    s.localPointers = {{0, 8}, {4, 20}};
    DrmSection bare = s;
    bare.localPointers.clear();
    const vrx::Drm drm = parse({s, bare});
    EXPECT_EQ(readIdTable(drm.sections[0], 0), (std::vector<uint32_t>{7, 0xFFFFFFFF}));
    EXPECT_TRUE(readIdTable(drm.sections[0], 12).empty()) << "no pointer at the slot";
    EXPECT_TRUE(readIdTable(drm.sections[1], 0).empty()) << "no relocation block";
    EXPECT_EQ(formatErrorOf([&] { readIdTable(drm.sections[0], 4); }), "range past section end")
        << "a count of 0xFFFFFFF0 ids cannot fit";

    DrmSection past = s;
    past.localPointers = {{0, 22}};
    const vrx::Drm drm2 = parse({past});
    EXPECT_EQ(formatErrorOf([&] { readIdTable(drm2.sections[0], 0); }), "read past section end at 22");
}

TEST(TextureReferencesTest, KindFiveRecordsOfTheThirdThenTheFifthList) {
    DrawMaterial m{.references = {{.texture = 5, .param = 2, .sampler = 9, .fifthList = true},
                                  {.texture = 6, .param = 1, .sampler = 4},
                                  {.texture = 7, .param = 0, .sampler = 0}}};
    DrmSection s = testkit::drawMaterialSection(3, m);
    s.thirdList.push_back({0, 9});     // another kind: not a texture reference
    s.fifthList.insert(s.fifthList.begin(), {4, 2});
    s.localPointers = {{0, 16}};       // pointers come before the lists
    s.fourthList = {5u << 25 | 1};     // kind 5 in the fourth list is not read
    const vrx::Drm drm = parse({s});
    const std::vector<TextureReference> refs = textureReferences(drm.sections[0]);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0].texture, 6u);
    EXPECT_EQ(refs[0].param, 1u);
    EXPECT_EQ(refs[0].sampler, 4u);
    EXPECT_EQ(refs[1].texture, 7u);
    EXPECT_EQ(refs[2].texture, 5u);
    EXPECT_EQ(refs[2].param, 2u);
    EXPECT_EQ(refs[2].sampler, 9u);
}

TEST(TextureReferencesTest, MalformedBlocksAndSlots) {
    const auto block = [](std::vector<uint32_t> words) {
        testkit::Bytes b;
        for (uint32_t w : words) b.u32(w);
        return std::move(b).data();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> relocations;
        size_t dataSize;
        std::string result; // error text, or the number of references
    } cases[] = {
        {"block under 20 bytes", std::vector<uint8_t>(19, 0xFF), 64, "0"},
        {"counts only", block({0, 0, 0, 0, 0}), 64, "0"},
        {"third list runs past the block", block({0, 0, 2, 0, 0, 5u << 25}), 64, "read past section end at 24"},
        {"local pointers push the list out", block({1, 0, 1, 0, 0, 5u << 25}), 64, "read past section end at 28"},
        {"fifth list behind a fourth list", block({0, 0, 0, 1, 1, 0, 5u << 25}), 64, "1"},
        {"huge counts", block({0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 0}), 64, "read past section end at 68719476740"},
        {"texture field outside the data", block({0, 0, 1, 0, 0, 5u << 25 | 16}), 64, "read past section end at 64"},
        {"param outside the data", block({0, 0, 1, 0, 0, 5u << 25 | 14}), 64, "read past section end at 64"},
        {"sampler outside the data", block({0, 0, 1, 0, 0, 5u << 25 | 12}), 61, "read past section end at 61"},
        {"sampler is the last byte", block({0, 0, 1, 0, 0, 5u << 25 | 12}), 62, "1"},
    };
    for (const Case& c : cases) {
        DrmSection s;
        s.data.assign(c.dataSize, 0);
        s.relocationOverride = c.relocations;
        const vrx::Drm drm = parse({s});
        std::string result;
        const std::string error = formatErrorOf([&] { result = std::to_string(textureReferences(drm.sections[0]).size()); });
        EXPECT_EQ(error == "no error" ? result : error, c.result) << c.what;
    }
}

TEST(BaseTextureTest, ParamOneWithTheLowestSamplerElseParamAndSamplerZero) {
    struct Case {
        std::vector<TextureReference> refs;
        uint32_t texture;
    } cases[] = {
        {{{10, 1, 3}, {11, 1, 2}}, 11},
        {{{10, 1, 2}, {11, 1, 2}}, 10},
        {{{9, 0, 0}, {10, 1, 7}}, 10},
        {{{9, 2, 0}, {8, 0, 1}, {7, 0, 0}, {6, 0, 0}}, 7},
        {{{9, 2, 0}, {8, 0, 1}}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(baseTexture(c.refs), c.texture);
}

TEST(MaterialDrawFlagsTest, ModesFlagsAndShortData) {
    struct Case {
        uint32_t mode;
        uint32_t flags;
        uint32_t shadow;
        size_t size;
        MaterialDrawFlags expected; // blendClass, alphaTest, twoSided, castsShadow, blendFlag
    } cases[] = {
        {0, 0, 0x40000000, 80, {0, 0, 0, 1, 0}},
        {1, 0, 0, 80, {0, 0x7F, 0, 0, 0}},
        {2, 0x80, 0x40000000, 116, {1, 1, 1, 1, 1}},
        {3, 0x800, 0x40000000, 80, {1, 1, 1, 1, 1}},
        {4, 0x8, 0x40000000, 80, {1, 1, 0, 0, 0}},
        {5, 0, 0xFFFFFFFF, 80, {2, 1, 0, 0, 0}},
        {6, 0, 0, 80, {1, 0, 0, 0, 0}},
        {8, 0x880, 0, 80, {3, 0, 1, 0, 0}},
        {0x100, 0, 0x40000000, 80, {1, 0, 0, 0, 0}},
        {2, 0x80, 0x3FFFFFFF, 80, {1, 1, 1, 0, 1}},
        {2, 0x80, 0x40000000, 79, {0, 0, 0, 1, 0}},
        {2, 0x80, 0x40000000, 0, {0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const DrmSection s = testkit::drawMaterialSection(
            1, {.alphaMode = c.mode, .flags = c.flags, .shadowWord = c.shadow, .alphaRef = 0x7F, .size = c.size});
        const MaterialDrawFlags f = materialDrawFlags(s.data.data(), s.data.size());
        EXPECT_EQ(f.blendClass, c.expected.blendClass) << "mode " << c.mode;
        EXPECT_EQ(f.alphaTest, c.expected.alphaTest) << "mode " << c.mode;
        EXPECT_EQ(f.twoSided, c.expected.twoSided) << "mode " << c.mode;
        EXPECT_EQ(f.castsShadow, c.expected.castsShadow) << "mode " << c.mode << " size " << c.size;
        EXPECT_EQ(f.blendFlag, c.expected.blendFlag) << "mode " << c.mode;
    }
}

// --- render models -------------------------------------------------------------

TEST(RenderModelTest, ReadsAQuadWithItsMaterialAndTables) {
    RenderModel m = quad();
    m.groups[0].textureSlots = {1, -1, 2, 0};
    m.groups[1].textureSlots = {1, -1, 2, 0};
    const Read r = readAll({texturedMaterial(), model(3, m)});
    EXPECT_TRUE(r.warnings.empty());
    ASSERT_EQ(r.meshes.size(), 1u);
    ASSERT_EQ(r.meshes.at(3).size(), 1u);
    const Mesh& mesh = r.meshes.at(3)[0];
    EXPECT_EQ(mesh.name, "pc-w\\box.drm#section 3 batch 0");
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.vertices[2].position, glm::vec3(1, 1, 0));
    EXPECT_EQ(mesh.vertices[3].uv, glm::vec2(0, 1));
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.transform, glm::mat4(1.0f));
    EXPECT_EQ(mesh.skeleton, -1);
    EXPECT_EQ(mesh.substituteTexture, 1u);
    EXPECT_EQ(mesh.lodNear, 2.0f);
    EXPECT_EQ(mesh.lodFar, 90.0f);
    EXPECT_EQ(mesh.lodCentre, glm::vec3(0.5f, 0.5f, 0));
    EXPECT_EQ(mesh.uid, 0u);
    EXPECT_TRUE(mesh.skinWeights.empty());
    EXPECT_TRUE(mesh.extraInputs.empty());
    EXPECT_TRUE(mesh.lightBoxes.empty());

    ASSERT_EQ(mesh.subMeshes.size(), 1u) << "two adjacent groups of one material make one sub-mesh";
    const SubMesh& sub = mesh.subMeshes[0];
    EXPECT_EQ(sub.firstIndex, 0u);
    EXPECT_EQ(sub.indexCount, 6u);
    EXPECT_EQ(sub.material, 40u);
    EXPECT_EQ(sub.texture, 11u) << "param 1 with the lower sampler";
    EXPECT_EQ(sub.blendClass, 2);
    EXPECT_EQ(sub.alphaTest, 1);
    EXPECT_EQ(sub.blendFlag, 0);
    EXPECT_EQ(sub.twoSided, 1);
    EXPECT_EQ(sub.castsShadow, 0) << "mode 5 is above 3";
    EXPECT_EQ(sub.extraTextures, (std::array<uint32_t, 4>{101, 0, 0, 100})) << "negative and too large slots give 0";
    EXPECT_EQ(sub.groupByte, 0x34);
    EXPECT_EQ(sub.shadowOnly, 0);
    EXPECT_EQ(sub.layer, 0);
    EXPECT_EQ(sub.lightSet, -1);
}

TEST(RenderModelTest, SubMeshesSplitWhereGroupsDiffer) {
    struct Case {
        const char* what;
        void (*change)(RenderModel&);
        std::vector<std::pair<uint32_t, uint32_t>> ranges; // firstIndex, indexCount
    } cases[] = {
        {"identical adjacent groups", [](RenderModel&) {}, {{0, 6}}},
        {"another material slot", [](RenderModel& m) { m.groups[1].materialSlot = 1; }, {{0, 3}, {3, 3}}},
        {"a slot past the table like a material the file lacks", [](RenderModel& m) {
             m.materials = std::vector<uint32_t>{40, 41, 99};
             m.groups[0].materialSlot = 7;
             m.groups[1].materialSlot = 2;
         }, {{0, 6}}},
        {"another group byte", [](RenderModel& m) { m.groups[1].value = 0x1235; }, {{0, 3}, {3, 3}}},
        {"the same low byte", [](RenderModel& m) { m.groups[1].value = 0xFF34; }, {{0, 6}}},
        {"shadow-only group", [](RenderModel& m) { m.groups[1].flags = 1; }, {{0, 3}, {3, 3}}},
        {"shadow-only model", [](RenderModel& m) {
             m.groups[1].flags = 1;
             m.flags = testkit::render_resource::kShadowOnlyFlag;
         }, {{0, 6}}},
        {"another further texture", [](RenderModel& m) { m.groups[1].textureSlots[3] = 0; }, {{0, 3}, {3, 3}}},
        {"not adjacent in the buffer order", [](RenderModel& m) {
             m.groups[0].firstIndex = 3;
             m.groups[1].firstIndex = 0;
         }, {{0, 6}}},
    };
    for (const Case& c : cases) {
        RenderModel m = quad();
        m.materials = std::vector<uint32_t>{40, 41};
        c.change(m);
        const Read r = readAll({texturedMaterial(40), testkit::drawMaterialSection(41, {}), model(3, m)});
        ASSERT_EQ(r.meshes.at(3).size(), 1u) << c.what;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (const SubMesh& s : r.meshes.at(3)[0].subMeshes) ranges.push_back({s.firstIndex, s.indexCount});
        EXPECT_EQ(ranges, c.ranges) << c.what;
    }
}

TEST(RenderModelTest, AMissingMaterialGivesDefaultFlags) {
    RenderModel m = quad();
    m.groups[0].flags = 1;
    m.groups[1].materialSlot = 5;
    const Read r = readAll({model(3, m)});
    const Mesh& mesh = r.meshes.at(3)[0];
    ASSERT_EQ(mesh.subMeshes.size(), 2u);
    for (const SubMesh& s : mesh.subMeshes) {
        EXPECT_EQ(s.material, 0u);
        EXPECT_EQ(s.texture, 0u);
        EXPECT_EQ(s.castsShadow, 1);
        EXPECT_EQ(s.blendClass + s.alphaTest + s.twoSided + s.blendFlag, 0);
    }
    EXPECT_EQ(mesh.subMeshes[0].shadowOnly, 1);
    EXPECT_EQ(mesh.subMeshes[1].shadowOnly, 0);
}

const StoredLayout kSkinned{.stride = 20,
                            .elements = {{role::kPosition, 0, 2}, {role::kBlendIndices, 12, 8}, {role::kBlendWeights, 16, 4}}};

using Quads = std::vector<std::array<uint8_t, 4>>;

/// The quad of `layout` with the blend indices and weights it has room for.
RenderModel skinnedQuad(const Quads& bones, const Quads& weights, const StoredLayout& layout = kSkinned) {
    RenderModel m = quad(layout);
    StoredVertices v(layout, 4);
    v.bytes = m.batches[0].vertices;
    const auto has = [&](uint32_t r) {
        return std::any_of(layout.elements.begin(), layout.elements.end(),
                           [&](const testkit::StoredElement& e) { return e.role == r; });
    };
    for (unsigned i = 0; i < 4; ++i) {
        if (has(role::kBlendIndices) && !bones.empty()) v.put(i, role::kBlendIndices, {bones[i].begin(), bones[i].end()});
        if (has(role::kBlendWeights) && !weights.empty()) v.put(i, role::kBlendWeights, {weights[i].begin(), weights[i].end()});
    }
    m.batches[0].vertices = v.bytes;
    return m;
}

/// Bones and weights of vertices 0 and 2 as "b b b b | w w w w | ...".
std::string skinText(const std::vector<SkinWeight>& w) {
    std::string text;
    for (size_t v : {0, 2}) {
        for (int k = 0; k < 4; ++k) text += std::to_string(w[v].bones[k]) + (k < 3 ? " " : " | ");
        for (int k = 0; k < 4; ++k) text += std::to_string(w[v].weights[k]) + (k < 3 ? " " : v == 0 ? " | " : "");
    }
    return text;
}

TEST(RenderModelTest, SkinWeightsThroughAndWithoutPalettes) {
    const StoredLayout noWeights{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kBlendIndices, 12, 4}}};
    const StoredLayout floatIndices{.stride = 28, .elements = {{role::kPosition, 0, 2}, {role::kBlendIndices, 12, 3}}};
    const Quads bones = {{0, 1, 2, 0}, {2, 2, 2, 2}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    const Quads weights = {{200, 50, 5, 0}, {255, 0, 0, 0}, {1, 2, 3, 4}, {0, 0, 0, 0}};
    struct Case {
        const char* what;
        StoredLayout layout;
        Quads bones;
        bool flag;
        std::vector<uint32_t> palette;
        std::string result; // error text, "rigid", or skinText
    } cases[] = {
        {"palette and weights", kSkinned, bones, true, {7, 70000, 9}, "7 65535 9 7 | 200 50 5 0 | 65535 7 7 7 | 1 2 3 4"},
        {"no palette flag: bones direct", kSkinned, bones, false, {7, 8, 9}, "0 1 2 0 | 200 50 5 0 | 1 0 0 0 | 1 2 3 4"},
        {"flag with an empty palette", kSkinned, bones, true, {}, "0 1 2 0 | 200 50 5 0 | 1 0 0 0 | 1 2 3 4"},
        {"an index equal to the palette size", kSkinned, {{0, 0, 0, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
         true, {4, 5}, "skin index outside bone palette"},
        {"no weights: first bone alone", noWeights, bones, true, {7, 8, 9},
         "7 0 0 0 | 255 0 0 0 | 8 0 0 0 | 255 0 0 0"},
        {"no weights: later indices are not checked", noWeights, {{0, 200, 200, 200}, {1, 9, 9, 9}, {0, 0, 0, 0}, {1, 0, 0, 0}},
         true, {7, 8}, "7 0 0 0 | 255 0 0 0 | 7 0 0 0 | 255 0 0 0"},
        {"no weights, first index outside: rigid", noWeights, {{0, 0, 0, 0}, {3, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
         true, {7, 8, 9}, "rigid"},
        {"no weights, no palette", noWeights, bones, false, {}, "0 0 0 0 | 255 0 0 0 | 1 0 0 0 | 255 0 0 0"},
        {"indices stored as floats are no blend element", floatIndices, {}, true, {1}, "rigid"},
    };
    for (const Case& c : cases) {
        RenderModel m = skinnedQuad(c.bones, weights, c.layout);
        m.flags = c.flag ? testkit::render_resource::kPaletteFlag : 0;
        m.batches[0].palette = c.palette;
        const Read r = readAll({texturedMaterial(), model(3, m)});
        std::string result;
        if (r.meshes.at(3).empty()) {
            ASSERT_EQ(r.warnings.size(), 1u) << c.what;
            result = r.warnings[0].substr(std::string("pc-w\\box.drm#section 3: ").size());
        } else if (r.meshes.at(3)[0].skinWeights.empty()) {
            result = "rigid";
            EXPECT_EQ(r.meshes.at(3)[0].indices.size(), 6u) << "a rigid batch keeps its geometry";
        } else {
            ASSERT_EQ(r.meshes.at(3)[0].skinWeights.size(), 4u) << c.what;
            result = skinText(r.meshes.at(3)[0].skinWeights);
        }
        EXPECT_EQ(result, c.result) << c.what;
    }
}

TEST(RenderModelTest, PaletteMustFitWhenTheFlagIsSet) {
    RenderModel m = quad();
    m.flags = testkit::render_resource::kPaletteFlag;
    m.batches[0].palette = {1, 2};
    m.batches[0].paletteCount = 0x40000000;
    Read r = readAll({model(3, m)});
    EXPECT_TRUE(r.meshes.at(3).empty());
    EXPECT_EQ(r.warnings, std::vector<std::string>{"pc-w\\box.drm#section 3: range past section end"});
    m.flags = 0;
    r = readAll({model(3, m)});
    EXPECT_EQ(r.meshes.at(3).size(), 1u) << "without the flag the palette is not read";
}

TEST(RenderModelTest, ExtraInputsNeedAllThreeSupportedElements) {
    const auto layoutWith = [](uint8_t thirdType, bool third) {
        StoredLayout l{.stride = 52,
                       .elements = {{role::kPosition, 0, 2}, {role::kExtra0, 12, 3}, {role::kExtra1, 28, 8}}};
        if (third) l.elements.push_back({role::kExtra2, 32, thirdType});
        return l;
    };
    struct Case {
        const char* what;
        StoredLayout layout;
        bool filled;
    } cases[] = {
        {"all three", layoutWith(13, true), true},
        {"third unsupported", layoutWith(16, true), false},
        {"third missing", layoutWith(13, false), false},
    };
    for (const Case& c : cases) {
        RenderModel m = quad(c.layout);
        StoredVertices v(c.layout, 4);
        v.bytes = m.batches[0].vertices;
        v.put(1, role::kExtra0, testkit::f32s({1, 2, 3, 4})).put(1, role::kExtra1, {5, 6, 7, 8});
        if (c.layout.elements.size() == 4) v.put(1, role::kExtra2, testkit::i16s({32767, 0, -32767, 0}));
        m.batches[0].vertices = v.bytes;
        const Read r = readAll({texturedMaterial(), model(3, m)});
        ASSERT_EQ(r.meshes.at(3).size(), 1u) << c.what;
        const Mesh& mesh = r.meshes.at(3)[0];
        if (!c.filled) {
            EXPECT_TRUE(mesh.extraInputs.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(mesh.extraInputs.size(), 4u);
        EXPECT_EQ(mesh.extraInputs[1][0], glm::vec4(1, 2, 3, 4));
        EXPECT_EQ(mesh.extraInputs[1][1], glm::vec4(5, 6, 7, 8));
        EXPECT_NEAR(mesh.extraInputs[1][2].x, 1.0f, 1e-6f);
        EXPECT_NEAR(mesh.extraInputs[1][2].z, -1.0f, 1e-6f);
        EXPECT_EQ(mesh.extraInputs[0][0], glm::vec4(0, 0, 0, 0)) << "a stored zero w stays 0";
    }
}

TEST(RenderModelTest, BatchesWithoutTextureCoordinates) {
    const StoredLayout positionOnly{.stride = 12, .elements = {{role::kPosition, 0, 2}}};
    // Batch 0 has no texture coordinates; batch 1 reuses the quad's layout.
    RenderModel m = quad();
    RenderModel bare = quad(positionOnly);
    m.batches.insert(m.batches.begin(), bare.batches[0]);
    m.batches[0].groupCount = 1;
    m.groups.insert(m.groups.begin(), ModelGroup{.firstIndex = 0, .triangles = 1, .materialSlot = 1});
    m.materials = std::vector<uint32_t>{40, 41};

    struct Case {
        const char* what;
        DrmSection material41;
        std::vector<std::string> names;
        std::vector<std::string> warnings;
    } cases[] = {
        {"material without texture references", testkit::drawMaterialSection(41, {}),
         {"pc-w\\box.drm#section 3 batch 1"},
         {"pc-w\\box.drm#section 3 batch 0: skipped (no texcoords, no material textures)"}},
        {"material with texture references", texturedMaterial(41),
         {"pc-w\\box.drm#section 3 batch 0", "pc-w\\box.drm#section 3 batch 1"}, {}},
        {"texture references of another kind", [] {
             DrmSection s = testkit::drawMaterialSection(41, {});
             s.thirdList.push_back({0, 9});
             return s;
         }(),
         {"pc-w\\box.drm#section 3 batch 1"},
         {"pc-w\\box.drm#section 3 batch 0: skipped (no texcoords, no material textures)"}},
    };
    for (const Case& c : cases) {
        const Read r = readAll({texturedMaterial(40), c.material41, model(3, m)});
        std::vector<std::string> names;
        for (const Mesh& mesh : r.meshes.at(3)) names.push_back(mesh.name);
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
        // Batch 1 takes groups 1 and 2, whether batch 0 was kept or skipped.
        const Mesh& last = r.meshes.at(3).back();
        ASSERT_EQ(last.subMeshes.size(), 1u);
        EXPECT_EQ(last.subMeshes[0].material, 40u) << c.what;
        EXPECT_EQ(last.indices.size(), 6u) << c.what;
    }
}

TEST(RenderModelTest, EmptyAndUnsupportedBatches) {
    RenderModel noIndices = quad();
    noIndices.indices.clear();
    noIndices.groups.clear();
    noIndices.batches[0].groupCount = 0;
    RenderModel noGroups = quad();
    noGroups.groups.clear();
    noGroups.batches[0].groupCount = 0;
    const StoredLayout badPosition{.stride = 20, .elements = {{role::kPosition, 0, 17}, {role::kTexCoord0, 12, 1}}};
    RenderModel unsupported = quad(kPositionUv);
    unsupported.batches[0].layout = badPosition;
    RenderModel noVertices = quad();
    noVertices.batches[0].vertexCount = 0;
    noVertices.groups = {ModelGroup{}, ModelGroup{}};

    struct Case {
        const char* what;
        RenderModel model;
        size_t meshes;
        size_t subMeshes;
        std::vector<std::string> warnings;
    } cases[] = {
        {"index count 0", noIndices, 0, 0, {}},
        {"batch without groups", noGroups, 1, 0, {}},
        {"unsupported position type", unsupported, 0, 0,
         {"pc-w\\box.drm#section 3 batch 0: unsupported vertex format 17"}},
        {"no vertices", noVertices, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const Read r = readAll({texturedMaterial(), model(3, c.model)});
        ASSERT_EQ(r.meshes.at(3).size(), c.meshes) << c.what;
        if (c.meshes) {
            EXPECT_EQ(r.meshes.at(3)[0].subMeshes.size(), c.subMeshes) << c.what;
        }
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
    }
    RenderModel noBatches = quad();
    noBatches.batchCount = 0;
    EXPECT_TRUE(readAll({model(3, noBatches)}).meshes.at(3).empty());
}

/// Each bad model drops only its own section's meshes, with one warning.
TEST(RenderModelTest, MalformedModelsBecomeWarnings) {
    struct Case {
        const char* what;
        std::function<void(RenderModel&)> change;
        std::function<void(testkit::ModelImage&)> patch;
        std::string message;
        uint64_t fromHeader = 0; ///< when set, H + this is appended to the message
    } cases[] = {
        {"no header pointer", [](RenderModel& m) { m.headerPointer = false; }, {}, "no Mesh header"},
        {"another magic", [](RenderModel& m) { m.magic = 0x6873654E; }, {}, "no Mesh header"},
        {"header past the data", {}, [](testkit::ModelImage& i) { i.section.localPointers[0].second = 0x10000; },
         "read past section end at 65536"},
        {"two batches of two groups, total 3", [](RenderModel& m) {
             m.batches.push_back(m.batches[0]);
             m.groups.push_back(m.groups[0]);
         }, {}, "primgroup count mismatch"},
        {"index buffer past the data", [](RenderModel& m) { m.indexCount = 0x7FFFFFFF; }, {}, "range past section end"},
        {"group past the index count", [](RenderModel& m) { m.groups[1].triangles = 2; }, {}, "primgroup outside index buffer"},
        {"triangle count near 2^32", [](RenderModel& m) { m.groups[1].triangles = 0x55555556; }, {},
         "primgroup outside index buffer"},
        {"index equal to the vertex count", [](RenderModel& m) { m.indices[4] = 4; }, {}, "index out of vertex range"},
        {"vertices past the data", [](RenderModel& m) { m.batches[0].vertexCount = 0x10000000; }, {}, "range past section end"},
        {"layout past the data", {}, [](testkit::ModelImage& i) {
             testkit::Bytes b(i.section.data);
             b.putU32(i.batchTable + 36, 0x7FFF0000);
             i.section.data = std::move(b).data();
         }, "read past section end at ", 0x7FFF0000 + 8},
        {"batch table past the data", {}, [](testkit::ModelImage& i) {
             testkit::Bytes b(i.section.data);
             b.putU32(i.header + 112, 0x100000);
             i.section.data = std::move(b).data();
         }, "read past section end at ", 0x100000},
    };
    for (const Case& c : cases) {
        RenderModel m = quad();
        if (c.change) c.change(m);
        testkit::ModelImage image = testkit::writeRenderModel(3, m);
        if (c.patch) c.patch(image);
        const std::string message = c.fromHeader ? c.message + std::to_string(image.header + c.fromHeader) : c.message;
        const Read r = readAll({texturedMaterial(), model(2, quad()), image.section, model(4, quad())});
        EXPECT_TRUE(r.meshes.at(3).empty()) << c.what;
        EXPECT_EQ(r.warnings, std::vector<std::string>{"pc-w\\box.drm#section 3: " + message}) << c.what;
        EXPECT_EQ(r.meshes.at(2).size(), 1u) << c.what;
        EXPECT_EQ(r.meshes.at(4).size(), 1u) << c.what;
    }
}

// The player's file holds its hair under the id of its model: the hair
// section, read as a model, fails without taking the model's mesh with it.
TEST(RenderModelTest, AFailingSectionKeepsTheMeshesOfAnEarlierOneOfItsId) {
    RenderModel broken = quad();
    broken.magic = 0x6873654E;
    const Read r = readAll({texturedMaterial(), model(3, quad()), testkit::writeRenderModel(3, broken).section});
    EXPECT_EQ(r.meshes.at(3).size(), 1u);
    EXPECT_EQ(r.warnings, std::vector<std::string>{"pc-w\\box.drm#section 3: no Mesh header"});
}

// The hair is a section of the model's resource type under the model's id,
// with its header pointer at 12 and none at 0: it is the outfit's to read,
// and the model reader passes it over without a warning. A section of that
// shape with no model of its id before it is still a model without a header.
TEST(RenderModelTest, TheHairBesideItsModelIsPassedOver) {
    testkit::HairSection hair;
    hair.id = 3;
    testkit::HairChainRecord chain;
    chain.segments = {{0, true, 0}, {1, false, 1}};
    chain.links = {{25.0f, 1, 0}};
    hair.chains = {chain};
    const struct {
        const char* what;
        std::vector<DrmSection> sections;
        size_t meshes;
        std::vector<std::string> warnings;
    } cases[] = {
        {"hair after its model", {texturedMaterial(), model(3, quad()), testkit::hairSection(hair)}, 1, {}},
        {"hair alone", {texturedMaterial(), testkit::hairSection(hair)}, 0, {"pc-w\\box.drm#section 3: no Mesh header"}},
        {"hair before the model", {texturedMaterial(), testkit::hairSection(hair), model(3, quad())}, 1,
         {"pc-w\\box.drm#section 3: no Mesh header"}},
    };
    for (const auto& c : cases) {
        const Read r = readAll(c.sections);
        EXPECT_EQ(r.meshes.at(3).size(), c.meshes) << c.what;
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
    }
}

TEST(RenderModelTest, ABrokenMaterialFailsTheModelsThatUseIt) {
    DrmSection material = texturedMaterial();
    material.relocationOverride = testkit::Bytes().u32(0).u32(0).u32(3).u32(0).u32(0).u32(5u << 25 | 32).data();
    RenderModel other = quad();
    other.materials = std::vector<uint32_t>{41};
    const Read r = readAll({material, model(2, quad()), model(4, other)});
    EXPECT_EQ(r.warnings, std::vector<std::string>{"pc-w\\box.drm#section 2: read past section end at 24"});
    EXPECT_EQ(r.meshes.at(4).size(), 1u);
}

TEST(RenderModelTest, IndexRangesMayNameTheSameIndicesAnyNumberOfTimes) {
    // Every group draws the first triangle again: each is a range of the
    // index buffer, however many groups name it.
    for (const unsigned groups : {9u, 64u}) {
        RenderModel m = quad();
        m.groups.assign(groups, ModelGroup{.firstIndex = 0, .triangles = 1});
        m.batches[0].groupCount = groups;
        const Read r = readAll({texturedMaterial(), model(3, m)});
        EXPECT_TRUE(r.warnings.empty()) << groups;
        ASSERT_EQ(r.meshes.at(3).size(), 1u) << groups;
        EXPECT_EQ(r.meshes.at(3)[0].indices.size(), 3u * groups);
        EXPECT_EQ(r.meshes.at(3)[0].subMeshes.size(), 1u) << "each copy follows the last in the mesh";
    }
}

TEST(RenderResourcesTest, DispatchesByResourceTypeInSectionOrder) {
    DrmSection other = model(9, quad());
    other.subtype = 7;
    DrmSection notRender = model(5, quad());
    notRender.type = 11; // an object section is not a render resource
    RenderModel shifted = quad();
    shifted.batches[0].lodFar = 50;
    // Material 40 twice: the later section wins.
    const Read r = readAll({testkit::drawMaterialSection(40, {}), model(8, quad()), other, notRender,
                            texturedMaterial(40), model(1, shifted)});
    EXPECT_EQ(r.warnings, std::vector<std::string>{"pc-w\\box.drm#section 9: unsupported render resource type 7"});
    ASSERT_EQ(r.meshes.size(), 3u);
    EXPECT_TRUE(r.meshes.at(9).empty());
    EXPECT_EQ(r.meshes.count(5), 0u);
    EXPECT_EQ(r.meshes.at(1)[0].lodFar, 50.0f);
    EXPECT_EQ(r.meshes.at(8)[0].subMeshes[0].texture, 11u) << "the later material 40";
}

/// Every prefix of a good file's model data, and every single-byte change,
/// gives meshes or a warning, never a crash or an exception.
TEST(RenderResourcesTest, DamagedModelsNeverEscapeAsExceptions) {
    RenderModel m = skinnedQuad({{0, 1, 2, 0}, {2, 2, 2, 2}, {1, 0, 0, 0}, {0, 0, 0, 0}},
                                {{200, 50, 5, 0}, {255, 0, 0, 0}, {1, 2, 3, 4}, {0, 0, 0, 0}});
    m.batches[0].layout.elements.push_back({role::kExtra0, 12, 4});
    m.batches[0].layout.elements.push_back({role::kExtra1, 16, 11});
    m.batches[0].layout.elements.push_back({role::kExtra2, 12, 8});
    m.flags = testkit::render_resource::kPaletteFlag;
    m.batches[0].palette = {3, 4, 5};
    m.batches.push_back(m.batches[0]);
    m.groups.push_back(m.groups[0]);
    m.groups.push_back(m.groups[1]);
    m.batches[1].groupCount = 2;
    const DrmSection good = model(3, m);
    const DrmSection material = texturedMaterial();
    for (size_t size = 0; size < good.data.size(); ++size) {
        DrmSection cut = good;
        cut.data.resize(size);
        std::vector<std::string> warnings;
        const vrx::Drm drm = parse({material, cut});
        EXPECT_NO_THROW(readRenderResources(drm, warnings, kFile, {})) << size;
    }
    uint32_t state = 12345;
    for (int round = 0; round < 600; ++round) {
        DrmSection bad = good;
        state = state * 1103515245u + 12345u;
        const size_t at = (state >> 8) % bad.data.size();
        bad.data[at] = uint8_t(state >> 24 ^ 0xFF);
        std::vector<std::string> warnings;
        const vrx::Drm drm = parse({material, bad});
        EXPECT_NO_THROW(readRenderResources(drm, warnings, kFile, {})) << at;
    }
}

} // namespace
} // namespace qz::scene
