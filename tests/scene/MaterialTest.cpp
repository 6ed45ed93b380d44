#include "scene/Materials.h"

#include "LoadedFiles.h"
#include "support/scene/Material.h"
#include "support/scene/ShaderLib.h"
#include "support/scene/Sm3.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qz::scene {
namespace {

using test::fileOf;
using test::loadFiles;
using testkit::DrmSection;
using testkit::MaterialSection;
using testkit::MaterialStage;
namespace sm3 = testkit::sm3;

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vrx::FormatError& e) {
        return e.what();
    }
    return "no error";
}

/// The section as a parsed file's section (the Drm must outlive it).
struct OneSection {
    vrx::Drm drm;
    explicit OneSection(DrmSection s) : drm(vrx::parseDrm(testkit::writeDrm(fileOf({std::move(s)})))) {}
    const vrx::Drm::Section& section() const { return drm.sections.at(0); }
};

MaterialSection material(uint32_t id) {
    MaterialSection m;
    m.id = id;
    return m;
}

MaterialSection withLibraries(uint32_t id, uint32_t vertexLibrary, uint32_t pixelLibrary) {
    MaterialSection m = material(id);
    m.vertexLibrary = vertexLibrary;
    m.pixelLibrary = pixelLibrary;
    return m;
}

DrmSection section(const MaterialSection& m) { return testkit::materialSection(m); }

// --- parseMaterial ---------------------------------------------------------

TEST(ParseMaterial, ReadsEveryField) {
    MaterialSection m = withLibraries(77, 20, 21);
    m.alphaMode = 0x12345605;
    m.flags = 0x880;
    m.alphaRef = 200;
    m.group2Count = 1;
    m.group1First = 2;
    m.group2First = 5;
    for (uint32_t i = 0; i < 6; ++i)
        m.stages.push_back({100 + i, 3 * i, uint8_t(i + 1), uint8_t(15 - i), uint16_t(0xF000 + i)});
    m.pixelConstants = {1, 2, 3, 4, 5, 6, 7, 8};
    m.vertexConstants = {0x3F800000, 9, 10, 11};
    const OneSection s(section(m));

    uint32_t libraries[2] = {0, 0};
    const Material out = parseMaterial(s.section(), libraries);
    EXPECT_EQ(libraries[0], 20u);
    EXPECT_EQ(libraries[1], 21u);
    EXPECT_EQ(out.id, 77u);
    EXPECT_EQ(out.alphaMode, 0x05);
    EXPECT_EQ(out.alphaRef, 200);
    EXPECT_EQ(out.flags, 0x880u);
    EXPECT_EQ(out.pixelConstants, m.pixelConstants);
    EXPECT_EQ(out.vertexConstants, m.vertexConstants);
    EXPECT_EQ(out.vertexShader, 0u);
    EXPECT_EQ(out.pixelShader, 0u);
    EXPECT_EQ(out.indexedVertexColor, 0);
    ASSERT_EQ(out.stages.size(), 6u);
    const uint8_t groups[6] = {0, 0, 1, 1, 1, 2};
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.stages[i].texture, 100 + i);
        EXPECT_EQ(out.stages[i].param, 3 * i);
        EXPECT_EQ(out.stages[i].kind, i + 1);
        EXPECT_EQ(out.stages[i].sampler, 15 - i);
        EXPECT_EQ(out.stages[i].extra, 0xF000 + i);
        EXPECT_EQ(out.stages[i].group, groups[i]);
    }
    // Without the library words the rest is the same.
    EXPECT_EQ(parseMaterial(s.section(), nullptr).stages.size(), 6u);
}

TEST(ParseMaterial, ShorterThan116BytesHoldsOnlyItsId) {
    MaterialSection m = withLibraries(5, 20, 21);
    m.alphaRef = 9;
    DrmSection cut = section(m);
    cut.data.resize(115);
    uint32_t libraries[2] = {0xAAAA, 0xBBBB};
    const Material out = parseMaterial(OneSection(cut).section(), libraries);
    EXPECT_EQ(out.id, 5u);
    EXPECT_EQ(out.alphaRef, 0);
    EXPECT_EQ(out.alphaMode, 0);
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(libraries[0], 0xAAAAu);
    EXPECT_EQ(libraries[1], 0xBBBBu);

    cut.data.resize(116);
    EXPECT_EQ(parseMaterial(OneSection(cut).section(), libraries).alphaRef, 9);
    EXPECT_EQ(libraries[0], 20u);
}

TEST(ParseMaterial, ArraysThatAreNotRead) {
    enum Array { kStages, kPixel, kVertex };
    struct Case {
        const char* what;
        std::function<void(MaterialSection&)> edit;
        Array empty;
    };
    const Case cases[] = {
        {"no stage pointer", [](MaterialSection& m) { m.stagePointer = false; }, kStages},
        {"C below B", [](MaterialSection& m) { m.group1First = 3; m.group2First = 2; m.group2Count = 200; }, kStages},
        {"pixel count without pointer", [](MaterialSection& m) { m.pixelPointer = false; m.pixelCount = 1000; }, kPixel},
        {"pixel pointer with count 0", [](MaterialSection& m) { m.pixelCount = 0; }, kPixel},
        {"vertex count without pointer", [](MaterialSection& m) { m.vertexPointer = false; m.vertexCount = 1000; },
         kVertex},
        {"vertex pointer with count 0", [](MaterialSection& m) { m.vertexCount = 0; }, kVertex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaterialSection m = material(1);
        m.group2Count = 1;
        m.group2First = 1;
        m.stages = {{5, 0, 0, 0, 0}, {6, 0, 0, 0, 0}};
        m.pixelConstants = {1, 2, 3, 4};
        m.vertexConstants = {5, 6, 7, 8};
        c.edit(m);
        const Material out = parseMaterial(OneSection(section(m)).section(), nullptr);
        EXPECT_EQ(out.stages.size(), c.empty == kStages ? 0u : 2u);
        EXPECT_EQ(out.pixelConstants.size(), c.empty == kPixel ? 0u : 4u);
        EXPECT_EQ(out.vertexConstants.size(), c.empty == kVertex ? 0u : 4u);
    }
}

TEST(ParseMaterial, ArraysPastTheEndThrow) {
    // Stages, then pixel constants, then vertex constants end the data.
    const auto cutBy = [](MaterialSection m, size_t bytes) {
        DrmSection s = section(m);
        s.data.resize(s.data.size() - bytes);
        return s;
    };
    MaterialSection pixelLast = material(1);
    pixelLast.pixelConstants = {1, 2, 3, 4, 5, 6, 7, 8};
    MaterialSection vertexLast = material(1);
    vertexLast.vertexConstants = {1, 2, 3, 4};
    MaterialSection stagesLast = material(1);
    stagesLast.group2Count = 1;
    stagesLast.group2First = 1;
    stagesLast.stages = {{5, 0, 0, 0, 0}, {6, 0, 0, 0, 0}};
    MaterialSection hugePixel = material(1);
    hugePixel.pixelCount = 0xFFFFFFFFu;
    MaterialSection hugeVertex = material(1);
    hugeVertex.vertexCount = 0xFFFF;
    MaterialSection hugeStages = material(1);
    hugeStages.group2Count = 255;
    hugeStages.group1First = 255;
    hugeStages.group2First = 255;
    DrmSection pointerPastEnd = section(vertexLast);
    pointerPastEnd.localPointers.back().second = 1u << 30;

    struct Case {
        const char* what;
        DrmSection section;
    };
    const Case cases[] = {
        {"pixel constants one byte short", cutBy(pixelLast, 1)},
        {"vertex constants one byte short", cutBy(vertexLast, 1)},
        {"stages one byte short", cutBy(stagesLast, 1)},
        {"pixel count 2^32 - 1", section(hugePixel)},
        {"vertex count 65535", section(hugeVertex)},
        {"510 stages", section(hugeStages)},
        {"pointer past the data", pointerPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OneSection s(c.section);
        EXPECT_EQ(errorOf([&] { parseMaterial(s.section(), nullptr); }), "range past section end");
    }
    // Exactly fitting arrays are read.
    EXPECT_EQ(parseMaterial(OneSection(section(pixelLast)).section(), nullptr).pixelConstants.size(), 8u);
}

// --- resolveMaterials ------------------------------------------------------

/// A scene of one mesh whose sub-meshes use `ids` as their materials.
SceneData sceneUsing(const std::vector<uint32_t>& ids) {
    SceneData scene;
    Mesh mesh;
    for (uint32_t id : ids) {
        SubMesh sub;
        sub.material = id;
        mesh.subMeshes.push_back(sub);
    }
    scene.meshes.push_back(mesh);
    return scene;
}

std::vector<uint32_t> materialIds(const SceneData& scene) {
    std::vector<uint32_t> out;
    for (const Material& m : scene.materials) out.push_back(m.id);
    return out;
}

testkit::ShaderLibRecord program(uint64_t key, std::vector<uint8_t> code) {
    testkit::ShaderLibRecord r;
    r.key = key;
    r.code = std::move(code);
    return r;
}

/// A shader library section whose programs sit in the given slots.
DrmSection library(uint32_t id, uint32_t kind, const std::map<uint32_t, testkit::ShaderLibRecord>& slots) {
    std::vector<std::optional<testkit::ShaderLibRecord>> table(slots.empty() ? 0 : slots.rbegin()->first + 1);
    for (const auto& [slot, record] : slots) table[slot] = record;
    return testkit::shaderLibSection(id, testkit::writeShaderLib(kind, table));
}

TEST(ResolveMaterials, OneMaterialPerUsedIdAndEachProgramOnce) {
    // Library 20: slots 32 and 160 (32 wins); 21: slot 0 only; 22 (kind 1): slots 6 and 0 (6 wins).
    MaterialSection seven = withLibraries(7, 20, 21);
    seven.alphaRef = 70;
    const DrmList files = loadFiles({{"pc-w\\model.drm",
                                      fileOf({section(seven), section(withLibraries(3, 20, 22)),
                                              library(20, 0, {{160, program(0xB, {2})}, {32, program(0xA, {1, 1})}}),
                                              library(21, 0, {{0, program(0xC, {3})}}),
                                              library(22, 1, {{0, program(0xE, {5})}, {6, program(0xD, {4})}})})}});
    SceneData scene = sceneUsing({7, 3, 0, 7, 3});
    resolveMaterials(scene, files);

    EXPECT_TRUE(scene.warnings.empty());
    EXPECT_EQ(materialIds(scene), (std::vector<uint32_t>{3, 7}));
    EXPECT_EQ(scene.materials[0].vertexShader, 0xAu);
    EXPECT_EQ(scene.materials[0].pixelShader, 0xDu);
    EXPECT_EQ(scene.materials[1].vertexShader, 0xAu);
    EXPECT_EQ(scene.materials[1].pixelShader, 0xCu);
    EXPECT_EQ(scene.materials[1].alphaRef, 70);

    ASSERT_EQ(scene.programs.size(), 3u);
    const uint64_t keys[3] = {0xA, 0xD, 0xC};
    const uint64_t kinds[3] = {0, 1, 0};
    const std::vector<uint8_t> codes[3] = {{1, 1}, {4}, {3}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene.programs[i].key, keys[i]);
        EXPECT_EQ(scene.programs[i].kind, kinds[i]);
        EXPECT_EQ(scene.programs[i].bytecode, codes[i]);
    }
}

TEST(ResolveMaterials, ProgramsAreDeduplicatedByKey) {
    // Libraries 20 and 30 both hold key 0xA; the scene already holds key 0xC.
    const DrmList files = loadFiles({{"pc-w\\a.drm",
                                      fileOf({section(withLibraries(1, 20, 21)), section(withLibraries(2, 30, 21)),
                                              library(20, 0, {{32, program(0xA, {1})}}),
                                              library(30, 1, {{32, program(0xA, {9, 9})}}),
                                              library(21, 0, {{0, program(0xC, {3})}})})}});
    SceneData scene = sceneUsing({1, 2});
    scene.programs.push_back({0xC, 7, {42}});
    resolveMaterials(scene, files);

    ASSERT_EQ(scene.programs.size(), 2u);
    EXPECT_EQ(scene.programs[0].bytecode, std::vector<uint8_t>{42});
    EXPECT_EQ(scene.programs[1].key, 0xAu);
    EXPECT_EQ(scene.programs[1].bytecode, std::vector<uint8_t>{1});
    for (const Material& m : scene.materials) {
        EXPECT_EQ(m.vertexShader, 0xAu);
        EXPECT_EQ(m.pixelShader, 0xCu);
    }
}

TEST(ResolveMaterials, FirstSectionInListOrderWins) {
    MaterialSection first = material(7);
    first.alphaRef = 1;
    MaterialSection secondInFile = material(7);
    secondInFile.alphaRef = 2;
    MaterialSection eight = material(8);
    eight.alphaRef = 8;
    // The later copy of 7 would throw if it were parsed.
    DrmSection brokenRecord = section([] {
        MaterialSection m = material(7);
        m.pixelCount = 0xFFFFFFFFu;
        return m;
    }());
    DrmSection textureSeven = testkit::shaderLibSection(7, {});
    textureSeven.type = 5;
    const DrmList files = loadFiles({{"pc-w\\a.drm", fileOf({textureSeven, section(first), section(secondInFile)})},
                                     {"pc-w\\b.drm", fileOf({brokenRecord, section(eight)})}});
    SceneData scene = sceneUsing({8, 7});
    resolveMaterials(scene, files);
    EXPECT_EQ(materialIds(scene), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(scene.materials[0].alphaRef, 1);
    EXPECT_EQ(scene.materials[1].alphaRef, 8);
}

TEST(ResolveMaterials, MissingMaterialsAreSkippedAndIdsSortUnsigned) {
    const DrmList files =
        loadFiles({{"pc-w\\a.drm", fileOf({section(material(0x80000001u)), section(material(5))})}});
    SceneData scene = sceneUsing({0x80000001u, 9, 5});
    resolveMaterials(scene, files);
    EXPECT_TRUE(scene.warnings.empty());
    EXPECT_EQ(materialIds(scene), (std::vector<uint32_t>{5, 0x80000001u}));
}

TEST(ResolveMaterials, MalformedMaterialEndsTheCall) {
    MaterialSection bad = material(4);
    bad.vertexCount = 3;
    const DrmList files = loadFiles({{"pc-w\\a.drm", fileOf({section(bad)})}});
    SceneData scene = sceneUsing({4});
    EXPECT_EQ(errorOf([&] { resolveMaterials(scene, files); }), "range past section end");
}

TEST(ResolveMaterials, LibraryProblems) {
    const DrmSection goodPixel = library(21, 0, {{0, program(0xC, {3})}});
    struct Case {
        const char* what;
        uint32_t vertexLibrary;
        std::vector<DrmSection> libraries;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"library does not parse", 20, {testkit::shaderLibSection(20, {5, 0, 0, 0})},
         {"shader lib 20: unknown shader lib kind 5"}},
        {"no preferred slot", 20, {library(20, 0, {{0, program(0xA, {1})}, {33, program(0xB, {1})}})}, {}},
        {"no such library", 20, {library(25, 0, {{32, program(0xA, {1})}})}, {}},
        {"library id 0", 0, {library(0, 0, {{32, program(0xA, {1})}})}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DrmSection> sections = c.libraries;
        sections.push_back(section(withLibraries(1, c.vertexLibrary, 21)));
        sections.push_back(goodPixel);
        const DrmList files = loadFiles({{"pc-w\\a.drm", fileOf(sections)}});
        SceneData scene = sceneUsing({1});
        resolveMaterials(scene, files);
        EXPECT_EQ(scene.warnings, c.warnings);
        ASSERT_EQ(scene.materials.size(), 1u);
        EXPECT_EQ(scene.materials[0].vertexShader, 0u);
        EXPECT_EQ(scene.materials[0].indexedVertexColor, 0);
        EXPECT_EQ(scene.materials[0].pixelShader, 0xCu);
        ASSERT_EQ(scene.programs.size(), 1u);
        EXPECT_EQ(scene.programs[0].key, 0xCu);
    }
}

// --- indexed vertex colour ------------------------------------------------

sm3::Dst output(uint16_t number) {
    sm3::Dst d;
    d.type = sm3::kOutput;
    d.number = number;
    return d;
}

sm3::Src reg(uint8_t type, uint16_t number, bool relative = false) {
    sm3::Src s;
    s.type = type;
    s.number = number;
    if (relative) s.relative = sm3::Address{};
    return s;
}

sm3::Op op(uint16_t opcode, const sm3::Dst& dst, std::vector<sm3::Src> sources) {
    sm3::Op o;
    o.opcode = opcode;
    o.dst = dst;
    o.sources = std::move(sources);
    return o;
}

/// A vs_3_0 program declaring its position input and the outputs
/// `declared` (usage, register), then `body`.
std::vector<uint8_t> vertexProgram(const std::vector<std::pair<uint8_t, uint16_t>>& declared,
                                   const std::vector<sm3::Op>& body) {
    sm3::Stream s(false);
    sm3::Dst input;
    input.type = sm3::kInput;
    s.dcl(sm3::kUsagePosition, 0, input);
    for (const auto& [usage, number] : declared) s.dcl(usage, 0, output(number));
    for (const sm3::Op& o : body) s.op(o);
    return s.end().bytes();
}

/// indexedVertexColor of a material whose vertex library holds a program in
/// slot 32 and the given programs in their slots.
uint8_t indexedColourOf(std::map<uint32_t, testkit::ShaderLibRecord> slots) {
    slots.emplace(32, program(0xA, {1, 2, 3, 4}));
    const DrmList files =
        loadFiles({{"pc-w\\a.drm", fileOf({section(withLibraries(1, 20, 0)), library(20, 0, slots)})}});
    SceneData scene = sceneUsing({1});
    resolveMaterials(scene, files);
    EXPECT_TRUE(scene.warnings.empty());
    EXPECT_EQ(scene.materials.at(0).vertexShader, 0xAu);
    return scene.materials.at(0).indexedVertexColor;
}

TEST(IndexedVertexColor, ColourOutputWrittenFromRegister88Indexed) {
    const auto colour = [](uint16_t n) { return std::pair<uint8_t, uint16_t>{sm3::kUsageColor, n}; };
    const auto texcoord = [](uint16_t n) { return std::pair<uint8_t, uint16_t>{sm3::kUsageTexcoord, n}; };
    const sm3::Op indexedToO3 = op(sm3::kMov, output(3), {reg(sm3::kConst, 88, true)});
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        uint8_t expected;
    };
    const Case cases[] = {
        {"mov o3, c88[a0]", vertexProgram({colour(3)}, {indexedToO3}), 1},
        {"second source", vertexProgram({colour(3)}, {op(sm3::kMad, output(3),
                                                         {reg(sm3::kInput, 0), reg(sm3::kConst, 88, true),
                                                          reg(sm3::kConst, 1)})}), 1},
        {"after other writes", vertexProgram({colour(3)}, {op(sm3::kMov, output(3), {reg(sm3::kConst, 4)}),
                                                            op(sm3::kMov, output(0), {reg(sm3::kInput, 0)}),
                                                            indexedToO3}), 1},
        {"not relative", vertexProgram({colour(3)}, {op(sm3::kMov, output(3), {reg(sm3::kConst, 88)})}), 0},
        {"register 87", vertexProgram({colour(3)}, {op(sm3::kMov, output(3), {reg(sm3::kConst, 87, true)})}), 0},
        {"another output", vertexProgram({colour(2), texcoord(3)}, {indexedToO3}), 0},
        {"last colour declaration wins", vertexProgram({colour(3), colour(2)}, {indexedToO3}), 0},
        {"last colour declaration o3", vertexProgram({colour(2), colour(3)}, {indexedToO3}), 1},
        {"no colour output", vertexProgram({texcoord(3)}, {indexedToO3}), 0},
        {"written to a temp", vertexProgram({colour(3)}, {op(sm3::kMov, [] {
                                                             sm3::Dst d;
                                                             d.number = 3;
                                                             return d;
                                                         }(), {reg(sm3::kConst, 88, true)})}), 0},
        {"not a shader", {1, 2, 3}, 0},
        {"truncated stream", [&] {
             std::vector<uint8_t> code = vertexProgram({colour(3)}, {indexedToO3});
             code.resize(code.size() - 8);
             return code;
         }(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(indexedColourOf({{33, program(0xB, c.code)}}), c.expected);
    }
}

TEST(IndexedVertexColor, Slot33ThenSlot161) {
    const std::vector<uint8_t> indexed = vertexProgram(
        {{sm3::kUsageColor, 3}}, {op(sm3::kMov, output(3), {reg(sm3::kConst, 88, true)})});
    const std::vector<uint8_t> plain = vertexProgram({{sm3::kUsageColor, 3}}, {});
    EXPECT_EQ(indexedColourOf({{161, program(0xB, indexed)}}), 1);
    EXPECT_EQ(indexedColourOf({{33, program(0xB, plain)}, {161, program(0xC, indexed)}}), 0);
    EXPECT_EQ(indexedColourOf({{34, program(0xB, indexed)}}), 0);
}

TEST(IndexedVertexColor, NotTestedWithoutAVertexProgram) {
    const std::vector<uint8_t> indexed = vertexProgram(
        {{sm3::kUsageColor, 3}}, {op(sm3::kMov, output(3), {reg(sm3::kConst, 88, true)})});
    const DrmList files = loadFiles(
        {{"pc-w\\a.drm", fileOf({section(withLibraries(1, 20, 0)), library(20, 0, {{33, program(0xB, indexed)}})})}});
    SceneData scene = sceneUsing({1});
    resolveMaterials(scene, files);
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].vertexShader, 0u);
    EXPECT_EQ(scene.materials[0].indexedVertexColor, 0);
    EXPECT_TRUE(scene.programs.empty());
}

} // namespace
} // namespace qz::scene
