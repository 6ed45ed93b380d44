// Translated game shaders on the Vulkan renderer, on lavapipe: the upload
// of programs, material sets and bindings, the warm-up on worker threads,
// reuse across scene changes and the lazily made pipelines.
#include "render/vk/VkRendererTestKit.h"

#include "render/translated/MaterialBlock.h"
#include "render/translated/ShaderBlocks.h"
#include "render/translated/ShaderTranslate.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/resources/VkOriginalsPlan.h"
#include "support/scene/Sm3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace qz::render::vk::test {
namespace {

namespace kit = qz::testkit::sm3;
using scene::Material;
using scene::Mesh;
using scene::SceneData;
using scene::TextureStage;

// --- synthetic game shaders ----------------------------------------------------

kit::Dst dst(uint8_t type, uint16_t number) { return kit::Dst{.type = type, .number = number}; }
kit::Src src(uint8_t type, uint16_t number) { return kit::Src{.type = type, .number = number}; }

/// vs_3_0: position in, position and texture coordinate 0 out; with
/// `readsInput` false it reads no vertex input at all.
std::vector<uint8_t> vertexProgram(bool readsInput = true) {
    kit::Stream s(false);
    if (readsInput) s.dcl(kit::kUsagePosition, 0, dst(kit::kInput, 0));
    s.dcl(kit::kUsagePosition, 0, dst(kit::kOutput, 0));
    s.dcl(kit::kUsageTexcoord, 0, dst(kit::kOutput, 1));
    s.op({.opcode = kit::kMov, .dst = dst(kit::kOutput, 0),
          .sources = {readsInput ? src(kit::kInput, 0) : src(kit::kConst, 0)}});
    s.op({.opcode = kit::kMov, .dst = dst(kit::kOutput, 1), .sources = {src(kit::kConst, 4)}});
    return s.end().bytes();
}

struct PixelSpec {
    std::vector<std::pair<uint16_t, uint8_t>> samplers;  ///< register, texture type
    uint16_t constant = 1;     ///< the constant added: different values give different texts
    bool depthScale = false;   ///< reads c77 (empty slots 2 and 3 stand for the copies)
};

/// ps_3_0 declaring the samplers and writing texcoord 0 plus a constant.
std::vector<uint8_t> pixelProgram(PixelSpec const& spec) {
    kit::Stream s(true);
    s.dcl(kit::kUsageTexcoord, 0, dst(kit::kInput, 0));
    for (auto [number, type] : spec.samplers) s.dclSampler(number, type);
    s.op({.opcode = kit::kAdd,
          .dst = dst(kit::kTemp, 0),
          .sources = {src(kit::kInput, 0), src(kit::kConst, spec.constant)}});
    if (spec.depthScale)
        s.op({.opcode = kit::kAdd, .dst = dst(kit::kTemp, 0), .sources = {src(kit::kTemp, 0), src(kit::kConst, 77)}});
    s.op({.opcode = kit::kMov, .dst = dst(kit::kColorOut, 0), .sources = {src(kit::kTemp, 0)}});
    return s.end().bytes();
}

Material material(uint32_t id, uint64_t vs, uint64_t ps, std::vector<TextureStage> stages = {}) {
    Material m;
    m.id = id;
    m.vertexShader = vs;
    m.pixelShader = ps;
    m.stages = std::move(stages);
    for (uint32_t i = 0; i < 8; ++i) m.vertexConstants.push_back(std::bit_cast<uint32_t>(float(id + i)));
    for (uint32_t i = 0; i < 8; ++i) m.pixelConstants.push_back(std::bit_cast<uint32_t>(float(id) * 2 + i));
    return m;
}

scene::SubMesh subMesh(uint32_t materialId, uint8_t blendClass = 0) {
    scene::SubMesh s;
    s.indexCount = 6;
    s.material = materialId;
    s.blendClass = blendClass;
    return s;
}

/// A unit square at height `z` with the given submeshes, each over all six
/// indices.
Mesh quad(std::string name, std::vector<scene::SubMesh> subs, float z = 0.0f) {
    Mesh m;
    m.name = std::move(name);
    for (glm::vec2 c : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
        scene::Vertex v;
        v.position = {c.x, c.y, z};
        v.uv = c;
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    m.subMeshes = std::move(subs);
    return m;
}

scene::Texture texture(uint32_t id) {
    scene::Texture t;
    t.id = id;
    t.name = "orig#texture " + std::to_string(id);
    scene::TextureLevel level;
    level.width = 2;
    level.height = 2;
    level.data.assign(16, 0xC0);
    t.levels.push_back(std::move(level));
    return t;
}

constexpr uint64_t kVs = 0x10, kVsNoInput = 0x11, kPsScreen = 0x20, kPsPlain = 0x21, kPsBroken = 0x22, kPsEleven = 0x23;

/// Two programs: (kVs, kPsScreen) sampling s0, s1, s3 (cube) and c77, and
/// (kVs, kPsPlain). Materials: 1 (first
/// program: texture 5 on stage 0, colour copy on stage 1, reflection on
/// stage 7), 2 (second program), 3 (no pixel program). Meshes: "floor" with
/// submeshes of 1, 1, 2, 3 at height 2 and "pool watersurface" with one of
/// material 1.
SceneData translatedScene() {
    SceneData s;
    s.programs.push_back({kVs, 0, vertexProgram()});
    s.programs.push_back({kPsScreen, 1, pixelProgram({.samplers = {{0, 2}, {1, 2}, {3, 3}}, .depthScale = true})});
    s.programs.push_back({kPsPlain, 1, pixelProgram({.samplers = {{0, 2}}, .constant = 2})});
    s.textures.push_back(texture(5));
    s.materials.push_back(material(
        1, kVs, kPsScreen,
        {{.sampler = 0, .texture = 5}, {.sampler = 1, .group = 1, .kind = 9}, {.sampler = 7, .group = 1, .kind = 5}}));
    s.materials.push_back(material(2, kVs, kPsPlain));
    s.materials.push_back(material(3, kVs, 0));
    s.meshes.push_back(quad("floor", {subMesh(1), subMesh(1), subMesh(2, 1), subMesh(3)}, 2.0f));
    s.meshes.push_back(quad("pool watersurface", {subMesh(1)}, 5.0f));
    return s;
}

/// The programs of each binding of mesh `m`.
std::vector<int32_t> programsOf(VkRenderer const& r, size_t m) {
    std::vector<int32_t> out;
    for (auto const& b : TestAccess::translatedBindings_(r).at(m)) out.push_back(b.program);
    return out;
}

size_t madePipelines(VkRenderer::TranslatedProgram const& p) {
    size_t n = 0;
    for (auto const& row : p.pipelines)
        for (VkPipeline pipeline : row) n += pipeline != VK_NULL_HANDLE;
    return n;
}

// --- upload ------------------------------------------------------------------

TEST(VkRendererOriginals, UploadCompilesProgramsAndSharesMaterialSets) {
    QZ_VK_RENDERER_OR_SKIP(r);
    SceneData const scene = translatedScene();
    std::vector<std::string> const warnings = r.uploadScene(scene);
    EXPECT_EQ(warnings, std::vector<std::string>{"material 3: generic shading (no composite programs)"});

    ASSERT_EQ(TestAccess::translatedPrograms_(r).size(), 2u);
    for (auto const& p : TestAccess::translatedPrograms_(r)) {
        EXPECT_FALSE(p.vertexSpirv.empty());
        EXPECT_FALSE(p.pixelSpirv[0].empty());
        EXPECT_FALSE(p.pixelSpirv[1].empty());
        EXPECT_EQ(p.pixelSpirv[2].empty(), !TestAccess::dev_(r).rtAvailable())
            << "form 2 is compiled exactly with ray tracing";
        EXPECT_EQ(p.attributeMask, 1u) << "position only";
        EXPECT_EQ(madePipelines(p), 0u) << "no pipeline is made at upload";
    }
    EXPECT_EQ(TestAccess::translatedPrograms_(r)[0].key, (std::array<uint64_t, 2>{kVs, kPsScreen}));
    EXPECT_TRUE(TestAccess::translatedReady_(r));

    ASSERT_EQ(TestAccess::translatedBindings_(r).size(), 2u);
    EXPECT_EQ(programsOf(r, 0), (std::vector<int32_t>{0, 0, 1, -1}));
    EXPECT_EQ(programsOf(r, 1), (std::vector<int32_t>{0}));
    auto const& floor = TestAccess::translatedBindings_(r)[0];
    auto const& pool = TestAccess::translatedBindings_(r)[1];
    EXPECT_EQ(floor[0].set, floor[1].set) << "equal keys share one set";
    EXPECT_NE(floor[0].set, pool[0].set) << "a water surface has its own block";
    EXPECT_NE(floor[0].set, floor[2].set);
    EXPECT_EQ(floor[3].set, VK_NULL_HANDLE);
    EXPECT_EQ(floor[0].samplerMask, 1u << 1);
    EXPECT_EQ(floor[0].waterStageMask, 1u << 7);
    EXPECT_EQ(floor[2].samplerMask, 0u);
    ASSERT_EQ(TestAccess::materialSets_(r).size(), 3u);
    EXPECT_EQ(TestAccess::screenStageSets_(r).size(), 2u) << "each set once";
    EXPECT_EQ(TestAccess::waterStageSets_(r).size(), 2u);
    EXPECT_EQ(TestAccess::waterStageSets_(r)[0].mask, 1u << 7);

    // Blocks in set order: floor/1, floor/2, pool/1; the pool's flags carry 4.
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(TestAccess::dev_(r).gpu, &props);
    uint64_t const stride = materialStride(props.limits.minUniformBufferOffsetAlignment);
    ASSERT_NE(TestAccess::materialBuffer_(r).mapped, nullptr);
    auto const* bytes = static_cast<std::byte const*>(TestAccess::materialBuffer_(r).mapped);
    struct Expected {
        size_t block;
        Material const& material;
        scene::SubMesh sub;
        float flags;
    } const expected[] = {
        {0, scene.materials[0], scene.meshes[0].subMeshes[0], 8.0f},
        {1, scene.materials[1], scene.meshes[0].subMeshes[2], 0.0f},
        {2, scene.materials[0], scene.meshes[1].subMeshes[0], 12.0f},
    };
    for (Expected const& e : expected) {
        QzMaterial block{};
        original::materialConstants(block, e.material, e.sub);
        block.fixedParams.w = e.flags;
        EXPECT_EQ(std::memcmp(bytes + e.block * stride, &block, sizeof block), 0) << "block " << e.block;
    }

    // Images of the first set.
    auto const& images = TestAccess::materialSets_(r)[0].images;
    EXPECT_EQ(images[0].imageView, TestAccess::textureById_(r).at(5).view);
    EXPECT_EQ(images[0].sampler, TestAccess::statics_(r).sceneSampler);
    EXPECT_EQ(images[3].imageView, TestAccess::statics_(r).defaultCube.view);
    EXPECT_EQ(images[2].imageView, TestAccess::statics_(r).whiteImage.view);
    EXPECT_EQ(images[15].imageView, TestAccess::statics_(r).lightRampImage.view);
    EXPECT_EQ(images[15].sampler, TestAccess::statics_(r).postSampler);
    for (auto const& i : images) EXPECT_EQ(i.imageLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

    // Water flags and heights of the uploaded meshes.
    for (size_t m = 0; m < 2; ++m) {
        ASSERT_GE(TestAccess::meshSlots_(r).at(m), 0);
        GpuMesh const& g = TestAccess::meshes_(r).at(static_cast<size_t>(TestAccess::meshSlots_(r)[m]));
        EXPECT_FLOAT_EQ(g.waterHeight, m == 0 ? 2.0f : 5.0f);
        EXPECT_EQ(g.waterFlags, m == 0 ? (std::vector<uint8_t>{1, 1, 0, 0}) : (std::vector<uint8_t>{1}));
    }
}

// Stage 11 of a material that names no texture there samples the sun's
// cookie; the level setting word beside it names the base filter, not a
// texture, even when a texture has its number.
TEST(VkRendererOriginals, StageElevenDefaultsToTheSunsCookie) {
    QZ_VK_RENDERER_OR_SKIP(r);
    SceneData s;
    s.programs.push_back({kVs, 0, vertexProgram()});
    s.programs.push_back({kPsEleven, 1, pixelProgram({.samplers = {{11, 2}}, .constant = 3})});
    s.textures = {texture(5), texture(6)};
    s.environment.sunTextureId = 5;
    s.environment.settingsTarget = 6;
    s.materials.push_back(material(4, kVs, kPsEleven));
    s.meshes.push_back(quad("floor", {subMesh(4)}));
    std::vector<std::string> const warnings = r.uploadScene(s);
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(TestAccess::materialSets_(r).size(), 1u);
    EXPECT_EQ(TestAccess::materialSets_(r)[0].images[11].imageView, TestAccess::textureById_(r).at(5).view);
}

TEST(VkRendererOriginals, SceneWithoutProgramsMakesNoBufferPoolOrSets) {
    QZ_VK_RENDERER_OR_SKIP(r);
    SceneData scene = translatedScene();
    scene.materials = {material(1, kVs, 0), material(2, 0, kPsPlain), material(3, kVs, 0)};
    r.uploadScene(scene);
    EXPECT_TRUE(TestAccess::translatedPrograms_(r).empty());
    EXPECT_EQ(TestAccess::materialBuffer_(r).buffer, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::origScenePool_(r), VK_NULL_HANDLE);
    EXPECT_TRUE(TestAccess::materialSets_(r).empty());
    EXPECT_FALSE(TestAccess::translatedReady_(r));
    for (size_t m = 0; m < TestAccess::translatedBindings_(r).size(); ++m)
        for (auto const& b : TestAccess::translatedBindings_(r)[m]) {
            EXPECT_EQ(b.program, -1);
            EXPECT_EQ(b.set, VK_NULL_HANDLE);
        }
    TestAccess::warmOriginalPipelines(r, false, false, false);  // nothing to make
}

// --- pipelines ---------------------------------------------------------------

TEST(VkRendererOriginals, WarmUpRunsOncePerFlagSetAndAgainAfterASceneChange) {
    QZ_VK_RENDERER_OR_SKIP(r);
    SceneData scene = translatedScene();
    r.uploadScene(scene);
    TestAccess::rtPipelines_(r) = false;

    TestAccess::warmOriginalPipelines(r, false, false, false);
    auto& screen = TestAccess::translatedPrograms_(r).at(0);
    auto& plain = TestAccess::translatedPrograms_(r).at(1);
    EXPECT_NE(screen.pipelines[0][0], VK_NULL_HANDLE) << "made on a worker thread";
    EXPECT_NE(plain.pipelines[0][1], VK_NULL_HANDLE);
    EXPECT_EQ(madePipelines(screen), 1u);
    EXPECT_EQ(madePipelines(plain), 1u);

    // The same flags again do nothing: a slot emptied here stays empty.
    vkDestroyPipeline(TestAccess::dev_(r).device, std::exchange(screen.pipelines[0][0], VK_NULL_HANDLE), nullptr);
    TestAccess::warmOriginalPipelines(r, false, false, false);
    EXPECT_EQ(screen.pipelines[0][0], VK_NULL_HANDLE);

    // Other flags: the sun-shadow variant.
    TestAccess::warmOriginalPipelines(r, false, true, false);
    EXPECT_NE(screen.pipelines[1][0], VK_NULL_HANDLE);
    EXPECT_NE(plain.pipelines[1][1], VK_NULL_HANDLE);
    VkPipeline const kept = plain.pipelines[1][1];

    // A new scene with the same programs and a new blended draw: the
    // programs and their pipelines are kept, and the warm-up runs again
    // with the same flags.
    scene.meshes[1].subMeshes.push_back(subMesh(1, 2));
    r.uploadScene(scene);
    ASSERT_EQ(TestAccess::translatedPrograms_(r).size(), 2u);
    EXPECT_EQ(TestAccess::warmedFlags_(r), -1);
    EXPECT_EQ(TestAccess::translatedPrograms_(r)[1].pipelines[1][1], kept)
        << "an unchanged program keeps its pipelines";
    EXPECT_TRUE(TestAccess::retiredPrograms_(r).empty());
    TestAccess::warmOriginalPipelines(r, false, true, false);
    EXPECT_NE(TestAccess::translatedPrograms_(r)[0].pipelines[1][2], VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::warmedFlags_(r), 2);
}

// The translator keeps one text per program key for the process, so a
// changed text is staged by editing the kept entry before the next upload.
TEST(VkRendererOriginals, ChangedPixelTextIsCompiledAfreshAndTheOldPipelinesBuried) {
    QZ_VK_RENDERER_OR_SKIP(r);
    SceneData const scene = translatedScene();
    r.uploadScene(scene);
    TestAccess::warmOriginalPipelines(r, false, false, false);
    VkPipeline const screenPipeline = TestAccess::translatedPrograms_(r).at(0).pipelines[0][0];
    ASSERT_NE(screenPipeline, VK_NULL_HANDLE);
    ASSERT_NE(TestAccess::translatedPrograms_(r).at(1).pipelines[0][1], VK_NULL_HANDLE);
    std::string const text = TestAccess::translatedPrograms_(r)[1].pixelGlsl;
    TestAccess::translatedPrograms_(r)[1].pixelGlsl += "// an older text\n";
    r.uploadScene(scene);
    ASSERT_EQ(TestAccess::translatedPrograms_(r).size(), 2u);
    EXPECT_EQ(TestAccess::translatedPrograms_(r)[0].pipelines[0][0], screenPipeline) << "unchanged: kept";
    EXPECT_EQ(madePipelines(TestAccess::translatedPrograms_(r)[1]), 0u) << "changed: compiled afresh";
    EXPECT_EQ(TestAccess::translatedPrograms_(r)[1].pixelGlsl, text);
    EXPECT_FALSE(TestAccess::translatedPrograms_(r)[1].pixelSpirv[0].empty());
    EXPECT_TRUE(TestAccess::retiredPrograms_(r).empty());
    // The replaced entry went to a burial whose action destroys its pipeline.
    TestAccess::waitDeviceIdle(r);
    EXPECT_GT(runAllBurials(TestAccess::buried_(r)), 0u);
}

// A program whose text does not compile: a warning, and its submeshes are
// drawn with the generic shaders.
TEST(VkRendererOriginals, FailedCompileFallsBackToTheGenericShaders) {
    QZ_VK_RENDERER_OR_SKIP(r);
    SceneData scene = translatedScene();
    // Samples a sampler it never declares: translated, but not valid GLSL.
    kit::Stream bad(true);
    bad.dcl(kit::kUsageTexcoord, 0, dst(kit::kInput, 0));
    bad.op({.opcode = kit::kTexld, .dst = dst(kit::kTemp, 0), .sources = {src(kit::kInput, 0), src(kit::kSampler, 5)}});
    bad.op({.opcode = kit::kMov, .dst = dst(kit::kColorOut, 0), .sources = {src(kit::kTemp, 0)}});
    scene.programs.push_back({kPsBroken, 1, bad.end().bytes()});
    scene.materials[1].pixelShader = kPsBroken;
    std::vector<std::string> const warnings = r.uploadScene(scene);

    ASSERT_EQ(TestAccess::translatedPrograms_(r).size(), 2u);
    EXPECT_TRUE(TestAccess::translatedPrograms_(r)[1].pixelSpirv[0].empty());
    bool warned = false;
    for (std::string const& w : warnings)
        if (w.rfind("original program: ", 0) == 0 && w.find("s5") != std::string::npos) warned = true;
    EXPECT_TRUE(warned) << "the warning carries the compiler's message";
    EXPECT_EQ(programsOf(r, 0), (std::vector<int32_t>{0, 0, -1, -1}));
    EXPECT_EQ(TestAccess::translatedBindings_(r)[0][2].set, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::materialSets_(r).size(), 2u);
    TestAccess::warmOriginalPipelines(r, false, false, false);
    EXPECT_EQ(madePipelines(TestAccess::translatedPrograms_(r)[1]), 0u);
}

TEST(VkRendererOriginals, PipelineForMakesEachSlotOnceAndChecksItsArguments) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.uploadScene(translatedScene());
    VkPipeline const a = TestAccess::pipelineFor(r, 1, 2, 3);
    ASSERT_NE(a, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::pipelineFor(r, 1, 2, 3), a) << "a second request makes nothing";
    VkPipeline const prepass = TestAccess::pipelineFor(r, 0, 3, 2);
    EXPECT_NE(prepass, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::translatedPrograms_(r)[0].pipelines[3][0], prepass) << "the prepass lives at [3][0]";
    EXPECT_EQ(TestAccess::pipelineFor(r, 0, 3, 0), prepass);
    EXPECT_THROW(TestAccess::pipelineFor(r, 2, 0, 0), std::out_of_range);
    EXPECT_THROW(TestAccess::pipelineFor(r, -1, 0, 0), std::out_of_range);
    EXPECT_THROW(TestAccess::pipelineFor(r, 0, 4, 0), std::out_of_range);

    // Without ray tracing at upload, form 2 is compiled on the first
    // request for a variant-2 pipeline.
    auto& plain = TestAccess::translatedPrograms_(r)[1];
    plain.pixelSpirv[2].clear();
    EXPECT_NE(TestAccess::pipelineFor(r, 1, 2, 1), VK_NULL_HANDLE);
    EXPECT_FALSE(plain.pixelSpirv[2].empty());
}

// A sun-term form that does not compile: the message names the error and
// the pipeline is built from the plain pixel shader.
TEST(VkRendererOriginals, FailedSunTermFallsBackToThePlainPixelShader) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.uploadScene(translatedScene());
    auto& plain = TestAccess::translatedPrograms_(r).at(1);
    plain.pixelSpirv[1].clear();
    plain.pixelGlsl = "#version 450\nvoid main() { undefinedCall(); }\n";
    ::testing::internal::CaptureStderr();
    VkPipeline const pipeline = TestAccess::pipelineFor(r, 1, kOrigVariantSun, 1);
    std::string const printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(pipeline, VK_NULL_HANDLE);
    EXPECT_EQ(plain.pixelSpirv[1], plain.pixelSpirv[0]);
    EXPECT_NE(printed.find("[vk] original pixel shader with sun term: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("undefinedCall"), std::string::npos) << printed;
}

TEST(VkRendererOriginals, ProgramWithoutVertexInputsGetsAPipeline) {
    QZ_VK_RENDERER_OR_SKIP(r);
    SceneData scene = translatedScene();
    scene.programs.push_back({kVsNoInput, 0, vertexProgram(false)});
    scene.materials[1].vertexShader = kVsNoInput;
    r.uploadScene(scene);
    ASSERT_EQ(TestAccess::translatedPrograms_(r).size(), 2u);
    EXPECT_EQ(TestAccess::translatedPrograms_(r)[1].attributeMask, 0u);
    EXPECT_TRUE(translatedAttributes(0).empty());
    EXPECT_NE(TestAccess::pipelineFor(r, 1, 0, 0), VK_NULL_HANDLE);
}

TEST(VkRendererOriginals, DestroyingPipelinesKeepsTheSpirvAndForcesAWarmUp) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.uploadScene(translatedScene());
    TestAccess::warmOriginalPipelines(r, false, true, false);
    ASSERT_GT(madePipelines(TestAccess::translatedPrograms_(r).at(0)), 0u);
    TestAccess::destroyTranslatedPipelines(r);
    EXPECT_EQ(TestAccess::warmedFlags_(r), -1);
    for (auto const& p : TestAccess::translatedPrograms_(r)) {
        EXPECT_EQ(madePipelines(p), 0u);
        EXPECT_FALSE(p.vertexSpirv.empty());
    }
    TestAccess::warmOriginalPipelines(r, false, true, false);
    EXPECT_NE(TestAccess::translatedPrograms_(r)[0].pipelines[1][0], VK_NULL_HANDLE);
}

}  // namespace
}  // namespace qz::render::vk::test

