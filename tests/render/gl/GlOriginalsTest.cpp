#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "render/translated/MaterialBlock.h"
#include "render/translated/ShaderBlocks.h"
#include "render/translated/ShaderTranslate.h"
#include "support/scene/Sm3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace qz::render {
namespace {

namespace kit = qz::testkit::sm3;
using scene::Material;
using scene::Mesh;
using scene::SceneData;
using scene::TextureStage;
using test::sm3Dst;
using test::sm3Src;

// --- pure arithmetic -------------------------------------------------------

TEST(GlOriginalsLayout, BlockSpacingIsTheNextMultipleOfTheAlignment) {
    struct Case {
        uint64_t size;
        int64_t alignment;
        uint64_t expected;
    } const cases[] = {
        {1296, 16, 1296}, {1296, 256, 1536}, {1296, 64, 1344}, {1296, 1, 1296}, {1296, 0, 1296},
        {1296, -4, 1296}, {256, 256, 256},   {256, 16, 256},   {256, 512, 512}, {1297, 16, 1312},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlRenderer::alignedBlockSize(c.size, c.alignment), c.expected)
            << c.size << " aligned to " << c.alignment;
}

// --- shader byte code ------------------------------------------------------

struct PixelSpec {
    std::vector<std::pair<uint16_t, uint8_t>> samplers; ///< register, texture type
    bool cookies = false;    ///< s12 and s13 are named as the light cookies
    bool irradiance = false; ///< reads c70
    bool depthScale = false; ///< reads c77
    uint16_t inputTexcoord = 0;
};

/// ps_3_0 declaring `spec`'s samplers, writing a constant colour.
std::vector<uint8_t> pixelProgram(const PixelSpec& spec) {
    kit::Stream s(true);
    if (spec.cookies) {
        kit::Ctab table;
        table.target = "ps_3_0";
        table.constants.push_back({.name = "ModulationMapSamplers", .registerSet = 3, .registerIndex = 12,
                                   .registerCount = 2});
        s.ctab(table);
    }
    s.dcl(kit::kUsageTexcoord, spec.inputTexcoord, sm3Dst(kit::kInput, 0));
    for (auto [number, type] : spec.samplers) s.dclSampler(number, type);
    s.op({.opcode = kit::kMov, .dst = sm3Dst(kit::kTemp, 0), .sources = {sm3Src(kit::kInput, 0)}});
    if (spec.irradiance)
        s.op({.opcode = kit::kAdd, .dst = sm3Dst(kit::kTemp, 0),
              .sources = {sm3Src(kit::kTemp, 0), sm3Src(kit::kConst, 70)}});
    if (spec.depthScale)
        s.op({.opcode = kit::kAdd, .dst = sm3Dst(kit::kTemp, 0),
              .sources = {sm3Src(kit::kTemp, 0), sm3Src(kit::kConst, 77)}});
    s.op({.opcode = kit::kMov, .dst = sm3Dst(kit::kColorOut, 0), .sources = {sm3Src(kit::kTemp, 0)}});
    return s.end().bytes();
}

scene::ShaderProgram program(uint64_t key, bool pixel, std::vector<uint8_t> code) {
    return {key, pixel ? 1u : 0u, std::move(code)};
}

Material material(uint32_t id, uint64_t vs, uint64_t ps, std::vector<TextureStage> stages = {}) {
    Material m;
    m.id = id;
    m.vertexShader = vs;
    m.pixelShader = ps;
    m.stages = std::move(stages);
    m.alphaMode = 1;
    m.alphaRef = 128;
    for (uint32_t i = 0; i < 8; ++i) m.vertexConstants.push_back(std::bit_cast<uint32_t>(float(id + i)));
    for (uint32_t i = 0; i < 8; ++i) m.pixelConstants.push_back(std::bit_cast<uint32_t>(float(id) * 2 + i));
    return m;
}

TextureStage stage(uint8_t sampler, uint8_t source, uint8_t kind, uint32_t texture = 0) {
    TextureStage s;
    s.sampler = sampler;
    s.group = source;
    s.kind = kind;
    s.texture = texture;
    return s;
}

scene::Texture texture(uint32_t id, bool cube = false) { return test::solidTexture(id, {200, 200, 200, 200}, 1, cube); }

/// The unit square at height `z` with one submesh per material id, each
/// over all six indices.
Mesh quad(std::vector<uint32_t> materials, float z = 0.0f, uint64_t uid = 0) {
    Mesh m = test::floorSquare("quad", {0.5f, 0.5f}, 0.5f, z);
    m.uid = uid;
    m.subMeshes.clear();
    for (uint32_t id : materials) {
        scene::SubMesh s;
        s.indexCount = 6;
        s.material = id;
        m.subMeshes.push_back(s);
    }
    return m;
}

constexpr uint64_t kVs = 0x10, kPs = 0x20, kPsCookie = 0x21, kPsPlain = 0x22;

/// Counts glLinkProgram calls while alive, through libepoxy's entry pointer
/// (already resolved to the driver's function: init linked its programs).
class LinkCounter {
public:
    LinkCounter() : saved_(epoxy_glLinkProgram) {
        real_ = saved_;
        count_ = 0;
        epoxy_glLinkProgram = &counted;
    }
    ~LinkCounter() { epoxy_glLinkProgram = saved_; }
    int count() const { return count_; }

private:
    static void EPOXY_CALLSPEC counted(GLuint program) {
        ++count_;
        real_(program);
    }
    decltype(epoxy_glLinkProgram) saved_;
    static inline decltype(epoxy_glLinkProgram) real_ = nullptr;
    static inline int count_ = 0;
};

// --- bindings --------------------------------------------------------------

TEST(GlOriginalsBindings, StageTexturesFollowKindsMaterialsAndSlots) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    scene.programs.push_back(program(kVs, false, test::passThroughVertexProgram(0)));
    scene.programs.push_back(program(
        kPsCookie, true,
        pixelProgram({.samplers = {{0, 2}, {1, 2}, {3, 3}, {4, 3}, {5, 2}, {11, 2}, {12, 2}, {15, 2}},
                      .cookies = true})));
    for (uint32_t id : {21u, 22u, 24u, 25u}) scene.textures.push_back(texture(id));
    scene.textures.push_back(texture(23, true));
    scene.textures.push_back(texture(26, true));
    scene.textures.back().uid = 7026; // its second upload comes from the texture cache
    // The sun's cookie is the stage-11 texture when a material names none;
    // the level setting word beside it (the base filter's id) is not a
    // texture id, even when a texture of that id exists.
    scene.environment.sunTextureId = 24;
    scene.environment.settingsTarget = 22;

    scene.materials.push_back(material(100, kVs, kPsCookie,
                                       {
                                           stage(0, 2, 2, 21),  // slot 2 is empty: own id 21
                                           stage(0, 2, 1, 22),  // a later record for stage 0 is ignored
                                           stage(1, 2, 1, 22),  // slot 1 holds 25
                                           stage(3, 2, 1, 22),  // 2D texture for a cube stage: black cube
                                           stage(4, 0, 0, 26),  // cube texture for a cube stage
                                           stage(5, 0, 0, 23),  // cube texture for a 2D stage: white
                                           stage(12, 0, 0, 21), // cookie stage: always the cookie array
                                           stage(15, 0, 0, 99), // not in the scene: the light ramp stays
                                       }));
    // The same programs with stage 11 named by the material.
    scene.materials.push_back(material(101, kVs, kPsCookie, {stage(11, 0, 0, 25)}));
    Mesh m = quad({100, 101, 555});
    m.subMeshes[0].extraTextures = {25, 0, 0, 0};
    scene.meshes.push_back(m);

    const original::ProgramSet set = original::translatePrograms(scene, false);
    ASSERT_EQ(set.programs.size(), 1u) << (set.notes.empty() ? "" : set.notes.front());
    const sm3::ProgramInfo& info = set.programs[0].pixel.info;
    ASSERT_EQ(info.samplerTypes[3], 3);
    ASSERT_EQ(info.samplerTypes[12], 5);
    ASSERT_EQ(info.samplerTypes[13], 0) << "s13 is not declared";

    const std::vector<std::string> warnings = r->uploadScene(scene);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    const GlResources& gl = *r->resources();
    ASSERT_EQ(gl.originalPrograms.size(), 1u);
    ASSERT_NE(gl.originalPrograms[0], 0u);
    ASSERT_EQ(gl.meshes.size(), 1u);
    const GlMesh& g = gl.meshes[0];
    EXPECT_EQ(g.programs, (std::vector<int32_t>{0, 0, -1}));

    const auto id = [&](uint32_t textureId) { return gl.texturesById.at(textureId); };
    StageTextures first{};
    first[0] = id(21);
    first[1] = id(25);
    first[3] = gl.blackCubeTexture.get();
    first[4] = id(26);
    first[5] = gl.whiteTexture.get();
    first[11] = id(24);
    first[12] = gl.cookieTexture.get();
    first[15] = gl.lightRampTexture.get();
    EXPECT_EQ(g.stageTextures.at(0), first);
    StageTextures second = first;
    second[0] = gl.whiteTexture.get();
    second[1] = gl.whiteTexture.get();
    second[4] = gl.blackCubeTexture.get();
    second[11] = id(25);
    EXPECT_EQ(g.stageTextures.at(1), second);
    EXPECT_EQ(g.stageTextures.at(2), StageTextures{}) << "no program: no textures";

    // Again: key-less textures get new names, the cached cube keeps its kind.
    r->uploadScene(scene);
    const GlMesh& again = gl.meshes.at(0);
    first[0] = id(21), first[1] = id(25), first[4] = id(26), first[11] = id(24);
    second[11] = id(25);
    EXPECT_EQ(again.stageTextures.at(0), first);
    EXPECT_EQ(again.stageTextures.at(1), second);
}

TEST(GlOriginalsBindings, MaterialBlocksSlotsAndMasks) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    scene.programs.push_back(program(kVs, false, test::passThroughVertexProgram(0)));
    scene.programs.push_back(program(kPs, true, pixelProgram({.samplers = {{0, 2}, {2, 2}}, .irradiance = true,
                                                              .depthScale = true})));
    scene.programs.push_back(program(kPsPlain, true, pixelProgram({.samplers = {{0, 2}}})));
    scene.materials.push_back(material(1, kVs, kPs,
                                       {
                                           stage(7, 1, 5),  // the reflection
                                           stage(9, 1, 9),  // the colour copy
                                           stage(2, 2, 3),  // empty slot 3 stands for the depth copy
                                           stage(16, 1, 5), // beyond stage 15: ignored
                                       }));
    scene.materials.push_back(material(2, kVs, kPsPlain));
    scene.materials.push_back(material(3, kVs, 0)); // no pixel program: generic shading
    scene.materials.push_back(material(4, 0, 0, {stage(3, 1, 5)}));

    Mesh reflective = quad({1, 2, 3}, 4.0f);
    reflective.lightBoxes.resize(3);
    scene.meshes.push_back(reflective);
    scene.meshes.push_back(quad({4}, 9.0f)); // reflection stage, no program
    scene.meshes.push_back(quad({2}, 1.0f));

    const std::vector<std::string> warnings = r->uploadScene(scene);
    EXPECT_EQ(warnings, (std::vector<std::string>{"material 3: generic shading (no composite programs)",
                                                  "material 4: generic shading (no composite programs)"}));
    const GlResources& gl = *r->resources();
    ASSERT_EQ(gl.meshes.size(), 3u);
    const GlMesh& a = gl.meshes[0];
    const GlMesh& b = gl.meshes[1];
    const GlMesh& c = gl.meshes[2];
    const uint64_t B = GlRenderer::alignedBlockSize(1296, gl.uboAlignment);
    ASSERT_EQ(a.programs, (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(a.materialOffsets, (std::vector<uint64_t>{0, B, 0}));
    EXPECT_EQ(c.materialOffsets, (std::vector<uint64_t>{2 * B}));
    EXPECT_EQ(b.programs, (std::vector<int32_t>{-1}));

    // The buffer holds materialConstants of each drawn submesh, zero padded.
    GLint64 size = 0;
    glGetNamedBufferParameteri64v(gl.materialBuffer.get(), GL_BUFFER_SIZE, &size);
    ASSERT_EQ(uint64_t(size), 3 * B);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    glGetNamedBufferSubData(gl.materialBuffer.get(), 0, size, bytes.data());
    const std::pair<const Material*, const scene::SubMesh*> drawn[] = {
        {&scene.materials[0], &a.submeshes[0]}, {&scene.materials[1], &a.submeshes[1]},
        {&scene.materials[1], &c.submeshes[0]}};
    for (size_t i = 0; i < 3; ++i) {
        QzMaterial expected{};
        original::materialConstants(expected, *drawn[i].first, *drawn[i].second);
        EXPECT_EQ(std::memcmp(bytes.data() + i * B, &expected, sizeof expected), 0) << i;
        for (uint64_t k = i * B + sizeof(QzMaterial); k < (i + 1) * B; ++k) ASSERT_EQ(bytes[k], 0) << k;
    }

    // Object slots: two per mesh, then the box groups.
    EXPECT_EQ(a.firstGroupSlot, 6u);
    EXPECT_EQ(b.firstGroupSlot, 9u);
    EXPECT_EQ(c.firstGroupSlot, 9u);
    glGetNamedBufferParameteri64v(gl.objectBuffer.get(), GL_BUFFER_SIZE, &size);
    EXPECT_EQ(uint64_t(size), 9 * GlRenderer::alignedBlockSize(256, gl.uboAlignment));
    GLint flags = 0;
    glGetNamedBufferParameteriv(gl.objectBuffer.get(), GL_BUFFER_STORAGE_FLAGS, &flags);
    EXPECT_EQ(flags, GL_DYNAMIC_STORAGE_BIT);

    // Masks and flags.
    EXPECT_EQ(a.reflectionMasks, (std::vector<uint32_t>{1u << 7, 0, 0}));
    EXPECT_EQ(a.sceneCopyMasks, (std::vector<uint32_t>{(1u << 9) | (1u << 18), 0, 0}))
        << "program 0 reads c77, so the empty slot 3 is the depth copy";
    EXPECT_EQ(a.hasReflectionStage, (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_EQ(b.hasReflectionStage, (std::vector<uint8_t>{1}));
    EXPECT_EQ(a.usesIrradiance, 1);
    EXPECT_EQ(c.usesIrradiance, 0);
    EXPECT_EQ(a.reflectionHeight, 4.0f);
    EXPECT_EQ(b.reflectionHeight, 9.0f) << "computed with or without a program";
    EXPECT_TRUE(std::isnan(c.reflectionHeight));
    EXPECT_EQ(a.stageTextures[0][7], 0u) << "unit 7 is not a sampler of the program";

    // A scene without programs leaves no buffers and no slots.
    SceneData plain;
    plain.meshes.push_back(quad({2}));
    r->uploadScene(plain);
    EXPECT_EQ(gl.materialBuffer.get(), 0u);
    EXPECT_EQ(gl.objectBuffer.get(), 0u);
    EXPECT_TRUE(gl.originalPrograms.empty());
    EXPECT_TRUE(gl.originalProgramCache.empty());
}

TEST(GlOriginalsPrograms, IdenticalTextsShareOneLinkedProgramAcrossUploads) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    // Two program pairs under different keys whose byte code is the same.
    scene.programs.push_back(program(kVs, false, test::passThroughVertexProgram(0)));
    scene.programs.push_back(program(kVs + 1, false, test::passThroughVertexProgram(0)));
    scene.programs.push_back(program(kPs, true, pixelProgram({.samplers = {{0, 2}}})));
    scene.materials.push_back(material(1, kVs, kPs));
    scene.materials.push_back(material(2, kVs + 1, kPs));
    scene.meshes.push_back(quad({1, 2}, 0.0f, 61));

    const GlResources& gl = *r->resources();
    uint32_t linked = 0;
    {
        LinkCounter links;
        EXPECT_TRUE(r->uploadScene(scene).empty());
        EXPECT_EQ(links.count(), 1);
        ASSERT_EQ(gl.originalPrograms.size(), 2u);
        linked = gl.originalPrograms[0];
        EXPECT_NE(linked, 0u);
        EXPECT_EQ(gl.originalPrograms[1], linked);
        EXPECT_EQ(gl.originalProgramCache.size(), 1u);
        EXPECT_EQ(gl.meshes.at(0).programs, (std::vector<int32_t>{0, 1}));
    }
    {
        LinkCounter links;
        r->uploadScene(scene);
        EXPECT_EQ(links.count(), 0) << "a cached pair is not linked again";
        EXPECT_EQ(gl.originalPrograms, (std::vector<uint32_t>{linked, linked}));
        EXPECT_EQ(gl.originalProgramCache.begin()->second.generation, r->uploadGeneration());
        // The reused mesh record is bound again for the new upload.
        EXPECT_EQ(gl.meshes.at(0).programs, (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(gl.meshes.at(0).materialOffsets.size(), 2u);
        EXPECT_NE(gl.materialBuffer.get(), 0u);
    }
    r->uploadScene(SceneData{});
    EXPECT_TRUE(gl.originalProgramCache.empty());
    EXPECT_FALSE(glIsProgram(linked));
}

TEST(GlOriginalsPrograms, LinkFailureIsReportedAtEveryUploadWithoutRelinking) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    // The pixel program reads texture coordinate 5, which the vertex
    // program never writes: the pair does not link.
    scene.programs.push_back(program(0xABCDEF0123, false, test::passThroughVertexProgram(0)));
    scene.programs.push_back(program(0x5, true, pixelProgram({.samplers = {{0, 2}}, .inputTexcoord = 5})));
    scene.materials.push_back(material(1, 0xABCDEF0123, 0x5));
    scene.meshes.push_back(quad({1}));

    std::vector<std::string> first, second;
    {
        LinkCounter links;
        first = r->uploadScene(scene);
        EXPECT_EQ(links.count(), 1);
    }
    {
        LinkCounter links;
        second = r->uploadScene(scene);
        EXPECT_EQ(links.count(), 0);
    }
    ASSERT_EQ(first.size(), 1u);
    const std::string prefix = "original program vs 000000abcdef0123 ps 0000000000000005: ";
    EXPECT_EQ(first[0].rfind(prefix, 0), 0u) << first[0];
    const std::string log = first[0].substr(prefix.size());
    EXPECT_TRUE(log.rfind("program link failed: ", 0) == 0) << log;
    EXPECT_EQ(second, first);
    const GlResources& gl = *r->resources();
    EXPECT_EQ(gl.originalPrograms, std::vector<uint32_t>{0});
    EXPECT_EQ(gl.meshes.at(0).programs, std::vector<int32_t>{-1});
    EXPECT_EQ(gl.materialBuffer.get(), 0u);
    EXPECT_EQ(gl.originalProgramCache.size(), 1u);
}

} // namespace
} // namespace qz::render
