// The translated game shaders as the renderers meet them: program sets of a
// scene, GLSL that compiles for both back ends, instruction semantics on the
// driver (Mesa's llvmpipe) against values worked out by hand, the sun-lit
// variants and the SPIR-V cache.

#include "render/GlRun.h"
#include "render/Glslang.h"

#include "formats/sm3/Shader.h"
#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"
#include "render/sm3/Glsl.h"
#include "render/translated/ShaderBlocks.h"
#include "render/translated/ShaderTranslate.h"
#include "render/translated/SpirvCache.h"
#include "scene/model/SceneData.h"
#include "support/scene/Sm3.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qz::render {
namespace {

using namespace qz::testkit::sm3;
using original::Program;
using original::ProgramSet;
using original::translatePrograms;

// --- Program building ---------------------------------------------------------

Src r(uint16_t n, uint8_t swz = kXyzw, uint8_t mod = 0) { return Src{.type = kTemp, .number = n, .swizzle = swz, .modifier = mod}; }
Src c(uint16_t n, uint8_t swz = kXyzw, uint8_t mod = 0) { return Src{.type = kConst, .number = n, .swizzle = swz, .modifier = mod}; }
Src v(uint16_t n) { return Src{.type = kInput, .number = n}; }
Src sampler(uint16_t n, uint8_t swz = kXyzw) { return Src{.type = kSampler, .number = n, .swizzle = swz}; }
Dst rd(uint16_t n, uint8_t mask = 0xF) { return Dst{.type = kTemp, .number = n, .mask = mask}; }
Dst od(uint16_t n, uint8_t mask = 0xF) { return Dst{.type = kOutput, .number = n, .mask = mask}; }
const Dst kOc0{.type = kColorOut, .number = 0};
constexpr uint8_t kX = 0, kY = 1, kZ = 2, kW = 3;
uint8_t rep(uint8_t component) { return swizzle(component, component, component, component); }

std::vector<uint8_t> bytes(const Stream& s) { return s.bytes(); }

/// A vertex program: position through c0-c3 (qzObj.v), texture
/// coordinate 0 and the colour passed on, fog from c22. `tag` goes into a
/// local constant, so that differently tagged programs differ in their text.
Stream transformVertex(float tag = 0.0f) {
    Stream s(false);
    s.dcl(kUsagePosition, 0, Dst{.type = kInput, .number = 0});
    s.def(Dst{.type = kConst, .number = 95}, {tag, 0, 0, 0});
    s.dcl(kUsageTexcoord, 0, Dst{.type = kInput, .number = 1}).dcl(kUsageColor, 0, Dst{.type = kInput, .number = 2});
    s.dcl(kUsagePosition, 0, od(0)).dcl(kUsageTexcoord, 0, od(1)).dcl(kUsageColor, 0, od(2)).dcl(11, 0, od(3, 1));
    s.op({.opcode = kM4x4, .dst = od(0), .sources = {v(0), c(0)}});
    s.op({.opcode = kMov, .dst = od(1), .sources = {v(1)}});
    s.op({.opcode = kMov, .dst = od(2), .sources = {v(2)}});
    s.op({.opcode = kDp4, .dst = od(3, 1), .sources = {v(0), c(22)}});
    return s.end();
}

/// A pixel program: one texture at texture coordinate 0 times the colour.
Stream texturedPixel(float tag = 0.0f) {
    Stream s(true);
    s.def(Dst{.type = kConst, .number = 95}, {tag, 0, 0, 0});
    s.dcl(kUsageTexcoord, 0, Dst{.type = kInput, .number = 0}).dcl(kUsageColor, 0, Dst{.type = kInput, .number = 1});
    s.dclSampler(0, kTexture2d);
    s.op({.opcode = kTexld, .dst = rd(0), .sources = {v(0), sampler(0)}});
    s.op({.opcode = kMul, .dst = kOc0, .sources = {r(0), v(1)}});
    return s.end();
}

scene::ShaderProgram shaderRecord(uint64_t key, bool pixel, const Stream& s) { return {key, pixel ? 1u : 0u, bytes(s)}; }

scene::Material material(uint32_t id, uint64_t vs, uint64_t ps, uint8_t lookup = 0) {
    scene::Material m;
    m.id = id;
    m.vertexShader = vs;
    m.pixelShader = ps;
    m.indexedVertexColor = lookup;
    return m;
}

// The translation and SPIR-V caches live for the whole test process, so
// every test run takes program keys (and tags for its texts) of its own,
// also when the tests are repeated.
std::atomic<uint64_t> nextKeyBlock{0};
struct Keys {
    Keys() : base(0x5A00000000000000ull + (nextKeyBlock.fetch_add(1) << 8)) {}
    uint64_t operator()(unsigned n) const { return base + n; }
    float tag() const { return float(base & 0xFFFFFF) + 0.5f; }
    uint64_t base;
};

// --- Program sets ---------------------------------------------------------------

TEST(ShaderTranslateSet, MaterialsSharePairsByKeysAndFlag) {
    const Keys key;
    const uint64_t vs = key(1), ps = key(2), ps2 = key(3);
    scene::SceneData scene;
    scene.programs = {shaderRecord(vs, false, transformVertex()), shaderRecord(ps, true, texturedPixel()),
                      shaderRecord(ps2, true, texturedPixel())};
    scene.materials = {material(10, vs, ps), material(11, vs, ps), material(12, vs, ps, 1), material(13, vs, ps2),
                       material(14, vs, ps)};
    const ProgramSet set = translatePrograms(scene, false);
    ASSERT_EQ(set.programs.size(), 3u);
    EXPECT_EQ(set.translatedCount, 5u);
    EXPECT_EQ(set.fallbackCount, 0u);
    EXPECT_TRUE(set.notes.empty());
    EXPECT_EQ(set.programByMaterial.at(10), 0);
    EXPECT_EQ(set.programByMaterial.at(11), 0);
    EXPECT_EQ(set.programByMaterial.at(12), 1); // the colour lookup makes a pair of its own
    EXPECT_EQ(set.programByMaterial.at(13), 2);
    EXPECT_EQ(set.programByMaterial.at(14), 0);
    EXPECT_EQ(set.programs[0].vertexKey, vs);
    EXPECT_EQ(set.programs[0].pixelKey, ps);
    EXPECT_EQ(set.programs[2].pixelKey, ps2);
    // The lookup passes the colour attribute on instead of the output register.
    EXPECT_NE(set.programs[0].vertex.glsl.find("    qzVar8 = o2;\n"), std::string::npos);
    EXPECT_NE(set.programs[1].vertex.glsl.find("    qzVar8 = qzAttr4;\n"), std::string::npos);
    EXPECT_EQ(set.programs[0].vertex.info.attributeMask, 1 | 4 | 16);
    EXPECT_EQ(set.programs[0].pixel.info.samplerMask, 1u);
    for (uint32_t id : {10u, 11u, 12u, 13u, 14u}) EXPECT_EQ(set.materialById.at(id), &scene.materials[id - 10]);
}

TEST(ShaderTranslateSet, FallbackNotes) {
    const Keys key;
    const uint64_t vs = key(1), ps = key(2), sm2 = key(3), broken = key(4), unsupported = key(5);
    Stream vs2(false, 2, 0);
    vs2.op({.opcode = kMov, .dst = od(0), .sources = {v(0)}}).end();
    Stream call(true);
    call.op({.opcode = kCall, .sources = {Src{.type = 18}}}).end();
    scene::SceneData scene;
    scene.programs = {shaderRecord(vs, false, transformVertex()), shaderRecord(ps, true, texturedPixel()),
                      shaderRecord(sm2, false, vs2), {broken, 1, {0x00, 0x03, 0xFF}},
                      shaderRecord(unsupported, true, call)};
    scene.materials = {
        material(1, vs, 0),         material(2, 0, ps),
        material(3, sm2, ps),       material(4, vs, broken),
        material(5, key(99), ps), material(6, ps, vs), // kinds swapped
        material(7, sm2, unsupported), material(8, vs, ps),
    };
    const ProgramSet set = translatePrograms(scene, false);
    const std::vector<std::string> expected = {
        "material 1: generic shading (no composite programs)",
        "material 2: generic shading (no composite programs)",
        "material 3: generic shading (only shader model 3 is translated)",
        "material 4: generic shading (shader size not a multiple of 4)",
        "material 5: generic shading (program not loaded)",
        "material 6: generic shading (program not loaded)",
        "material 7: generic shading (unsupported opcode call)", // both fail: the pixel failure is told
    };
    EXPECT_EQ(set.notes, expected);
    EXPECT_EQ(set.fallbackCount, 7u);
    EXPECT_EQ(set.translatedCount, 1u);
    ASSERT_EQ(set.programs.size(), 1u);
    EXPECT_EQ(set.programByMaterial.size(), 1u);
    EXPECT_EQ(set.programByMaterial.at(8), 0);
    EXPECT_EQ(set.materialById.size(), 8u);
}

TEST(ShaderTranslateSet, LaterMaterialOfTheSameIdReplacesTheEarlier) {
    const Keys key;
    const uint64_t vs = key(1), ps = key(2), ps2 = key(3);
    scene::SceneData scene;
    scene.programs = {shaderRecord(vs, false, transformVertex()), shaderRecord(ps, true, texturedPixel()),
                      shaderRecord(ps2, true, texturedPixel())};
    scene.materials = {material(5, vs, ps), material(5, vs, ps2), material(6, vs, ps), material(6, vs, 0)};
    const ProgramSet set = translatePrograms(scene, false);
    EXPECT_EQ(set.programByMaterial.at(5), 1);
    EXPECT_EQ(set.materialById.at(5), &scene.materials[1]);
    // The record kept for 6 falls back, so 6 keeps no program of the earlier record.
    EXPECT_EQ(set.materialById.at(6), &scene.materials[3]);
    EXPECT_EQ(set.programByMaterial.count(6), 0u);
    EXPECT_EQ(set.translatedCount, 3u);
    EXPECT_EQ(set.fallbackCount, 1u);
}

TEST(ShaderTranslateSet, TranslationsAreCachedForTheProcess) {
    const Keys key;
    const uint64_t vs = key(1), ps = key(2), sm2 = key(3), late = key(4);
    Stream ps2(true, 2, 0);
    ps2.end();
    scene::SceneData first;
    first.programs = {shaderRecord(vs, false, transformVertex()), shaderRecord(ps, true, texturedPixel()),
                      shaderRecord(sm2, true, ps2)};
    first.materials = {material(1, vs, ps), material(2, vs, sm2), material(3, vs, late)};
    const ProgramSet a = translatePrograms(first, false);
    EXPECT_EQ(a.notes[1], "material 3: generic shading (program not loaded)");

    // A second scene whose records under the same keys hold other programs
    // gets the first translations: keys name programs for the process, and
    // a failed program is not retried. A key that was missing is translated
    // once it is supplied.
    Stream otherPixel(true);
    otherPixel.op({.opcode = kMov, .dst = kOc0, .sources = {c(5)}}).end();
    scene::SceneData second;
    second.programs = {shaderRecord(vs, false, transformVertex()), shaderRecord(ps, true, otherPixel),
                       shaderRecord(sm2, true, otherPixel), shaderRecord(late, true, otherPixel)};
    second.materials = first.materials;
    const ProgramSet b = translatePrograms(second, false);
    ASSERT_EQ(b.programs.size(), 2u);
    EXPECT_EQ(b.programs[0].pixel.glsl, a.programs[0].pixel.glsl);
    EXPECT_EQ(b.notes, std::vector<std::string>{"material 2: generic shading (only shader model 3 is translated)"});
    EXPECT_NE(b.programs[1].pixel.glsl.find("oC0.xyzw = (qzFrame.ps[5]).xyzw;"), std::string::npos);
}

TEST(ShaderTranslateSet, VulkanFormDiffersOnlyByItsDefine) {
    const Keys key;
    const uint64_t vs = key(1), ps = key(2);
    scene::SceneData scene;
    scene.programs = {shaderRecord(vs, false, transformVertex()), shaderRecord(ps, true, texturedPixel())};
    scene.materials = {material(1, vs, ps)};
    const ProgramSet gl = translatePrograms(scene, false);
    const ProgramSet vk = translatePrograms(scene, true);
    ASSERT_EQ(gl.programs.size(), 1u);
    ASSERT_EQ(vk.programs.size(), 1u);
    for (auto [g, k] : {std::pair{&gl.programs[0].vertex, &vk.programs[0].vertex},
                        std::pair{&gl.programs[0].pixel, &vk.programs[0].pixel}}) {
        ASSERT_EQ(g->glsl.rfind("#version 450\n", 0), 0u);
        std::string expected = g->glsl;
        expected.insert(13, "#define QZ_VULKAN 1\n");
        EXPECT_EQ(k->glsl, expected);
    }
}

TEST(ShaderTranslateSet, ConcurrentCallsAgree) {
    // The unit streamer and the render thread translate at the same time.
    const Keys key;
    scene::SceneData scene;
    for (unsigned i = 0; i < 12; ++i) {
        scene.programs.push_back(shaderRecord(key(2 * i), false, transformVertex()));
        scene.programs.push_back(shaderRecord(key(2 * i + 1), true, texturedPixel(float(i))));
        scene.materials.push_back(material(i, key(2 * i), key(2 * i + 1), uint8_t(i & 1)));
    }
    std::vector<ProgramSet> sets(6);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < sets.size(); ++t)
        threads.emplace_back([&, t] { sets[t] = translatePrograms(scene, t % 2 == 1); });
    for (std::thread& th : threads) th.join();
    for (size_t t = 0; t < sets.size(); ++t) {
        ASSERT_EQ(sets[t].programs.size(), 12u);
        EXPECT_EQ(sets[t].fallbackCount, 0u);
        for (size_t p = 0; p < 12; ++p) EXPECT_EQ(sets[t].programs[p].pixel.glsl, sets[t % 2].programs[p].pixel.glsl);
    }
}

// --- Compiling for both back ends -----------------------------------------------

/// Programs that together use every declaration and instruction form the
/// translator writes.
struct Corpus {
    std::string name;
    Stream vertex;
    Stream pixel;
};

std::vector<Corpus> corpus() {
    std::vector<Corpus> out;
    out.push_back({"textured", transformVertex(), texturedPixel()});

    // Vertex: relative addressing, loops, booleans, unsupplied inputs,
    // material and wave constants. Pixel: lights, sun, irradiance, cookies,
    // the shadow map, derivatives, predication, depth and the alpha kill.
    Stream vs(false);
    vs.dcl(kUsagePosition, 0, Dst{.type = kInput, .number = 0}).dcl(kUsageNormal, 0, Dst{.type = kInput, .number = 1});
    vs.dcl(1, 0, Dst{.type = kInput, .number = 2}).dcl(2, 0, Dst{.type = kInput, .number = 3});
    vs.dcl(kUsageTangent, 0, Dst{.type = kInput, .number = 4}).dcl(kUsageBinormal, 0, Dst{.type = kInput, .number = 5});
    vs.dcl(kUsageTexcoord, 1, Dst{.type = kInput, .number = 6});
    vs.dcl(kUsagePosition, 0, od(0)).dcl(kUsageTexcoord, 0, od(1)).dcl(kUsageTexcoord, 1, od(2));
    vs.dcl(kUsageColor, 1, od(3)).dcl(4, 0, od(4, 1)).dcl(kUsageTexcoord, 7, od(5));
    vs.def(Dst{.type = kConst, .number = 90}, {1, 0.5f, -2, 3}).defi(Dst{.type = kConstInt, .number = 0}, {3, 0, 1, 0});
    vs.defb(Dst{.type = kConstBool, .number = 0}, true);
    vs.op({.opcode = kMova, .dst = Dst{.type = kAddress, .mask = 1}, .sources = {v(2)}});
    vs.op({.opcode = kMad, .dst = rd(0), .sources = {v(0), c(30), Src{.type = kConst, .number = 88, .relative = Address{}}}});
    vs.op({.opcode = kLoopOp, .sources = {Src{.type = kLoop}, Src{.type = kConstInt, .number = 0}}});
    vs.op({.opcode = kAdd, .dst = rd(0), .sources = {r(0), Src{.type = kConst, .number = 100, .relative = Address{.type = kLoop}}}});
    vs.op({.opcode = kEndloop});
    vs.op({.opcode = kIf, .sources = {Src{.type = kConstBool, .number = 0}}});
    vs.op({.opcode = kM4x4, .dst = od(0), .sources = {r(0), c(0)}});
    vs.op({.opcode = kElse});
    vs.op({.opcode = 21, .dst = od(0, 7), .sources = {v(0), c(8)}});
    vs.op({.opcode = kEndif});
    vs.op({.opcode = 22, .dst = rd(1), .sources = {v(1), c(4)}});
    vs.op({.opcode = 23, .dst = rd(2, 7), .sources = {v(4), c(60)}});
    vs.op({.opcode = kMul, .dst = od(1), .sources = {v(6), c(90)}});
    vs.op({.opcode = kAdd, .dst = od(2), .sources = {r(1), Src{.type = kConst, .number = 22, .modifier = 1}}});
    vs.op({.opcode = 16, .dst = od(3), .sources = {r(2)}});
    vs.op({.opcode = 17, .dst = od(5), .sources = {r(1), r(2)}});
    vs.op({.opcode = kMov, .dst = od(4, 1), .sources = {v(5)}});
    vs.op({.opcode = kRep, .sources = {Src{.type = kConstInt, .number = 1}}});
    vs.op({.opcode = kBreakc, .sources = {r(0, rep(kX)), c(64, rep(kY))}, .control = 3});
    vs.op({.opcode = kEndrep});
    vs.end();

    Stream ps(true);
    ps.ctab(Ctab{.target = "ps_3_0",
                 .constants = {{.name = "ShadowMapSampler", .registerSet = 3, .registerIndex = 5},
                               {.name = "ModulationMapSamplers", .registerSet = 3, .registerIndex = 12, .registerCount = 2}}});
    ps.dcl(kUsageTexcoord, 0, Dst{.type = kInput, .number = 0, .resultModifier = 4});
    ps.dcl(kUsageTexcoord, 1, Dst{.type = kInput, .number = 1}).dcl(kUsageColor, 1, Dst{.type = kInput, .number = 2});
    ps.dcl(11, 0, Dst{.type = kInput, .number = 3});
    ps.dcl(0, 0, Dst{.type = kMisc, .number = 0}).dcl(0, 0, Dst{.type = kMisc, .number = 1});
    ps.dclSampler(0, kTexture2d).dclSampler(1, kTextureCube).dclSampler(2, kTextureVolume).dclSampler(5, kTexture2d);
    ps.dclSampler(12, kTexture2d).dclSampler(13, kTexture2d);
    ps.def(Dst{.type = kConst, .number = 20}, {0.5f, 1, 0, -1}).defi(Dst{.type = kConstInt, .number = 2}, {2, 0, 1, 0});
    ps.op({.opcode = kTexld, .dst = rd(0), .sources = {v(0), sampler(0, swizzle(2, 1, 0, 3))}, .control = 1});
    ps.op({.opcode = kTexld, .dst = rd(1), .sources = {v(1), sampler(1)}, .control = 2});
    ps.op({.opcode = 93, .dst = rd(2), .sources = {v(1), sampler(2), r(0), r(1)}});
    ps.op({.opcode = kTexldl, .dst = rd(3), .sources = {v(1), sampler(5)}});
    ps.op({.opcode = kTexld, .dst = rd(4), .sources = {v(1), sampler(12)}});
    ps.op({.opcode = kTexld, .dst = rd(4), .sources = {v(1), sampler(13)}, .control = 1});
    ps.op({.opcode = kMad, .dst = rd(0), .sources = {r(0), c(182), c(212)}});
    ps.op({.opcode = kMad, .dst = rd(0), .sources = {c(70), c(171, rep(kZ)), c(77)}});
    ps.op({.opcode = kMul, .dst = rd(0), .sources = {r(0), c(2)}});
    ps.op({.opcode = kAdd, .dst = rd(0), .sources = {c(0), c(98)}});
    ps.op({.opcode = kAdd, .dst = rd(0), .sources = {c(132), c(100)}});
    ps.op({.opcode = 91, .dst = rd(5), .sources = {v(0)}});
    ps.op({.opcode = 92, .dst = rd(6), .sources = {v(0)}});
    ps.op({.opcode = kSetp, .dst = Dst{.type = kPredicate}, .sources = {r(5), r(6)}, .control = 4});
    ps.op({.opcode = kMov, .dst = rd(0, 3), .predicate = Src{.type = kPredicate, .modifier = 13}, .sources = {r(5)}});
    ps.op({.opcode = kIf, .sources = {Src{.type = kPredicate, .swizzle = rep(kW)}}});
    ps.op({.opcode = kIf, .sources = {Src{.type = kConstBool, .number = 3}}});
    ps.op({.opcode = kRep, .sources = {Src{.type = kConstInt, .number = 2}}});
    ps.op({.opcode = kLoopOp, .sources = {Src{.type = kLoop}, Src{.type = kConstInt, .number = 2}}});
    ps.op({.opcode = kAdd, .dst = rd(0), .sources = {r(0), Src{.type = kConst, .number = 30, .relative = Address{.type = kLoop}}}});
    ps.op({.opcode = kBreakp, .sources = {Src{.type = kPredicate, .swizzle = rep(kY)}}});
    ps.op({.opcode = kEndloop});
    ps.op({.opcode = kEndrep});
    ps.op({.opcode = kEndif});
    ps.op({.opcode = kIfc, .sources = {r(0), Src{.type = kMisc, .number = 1}}, .control = 6});
    ps.op({.opcode = kTexkill, .dst = rd(4, 7)});
    ps.op({.opcode = kTexkill, .dst = rd(4, 2)});
    ps.op({.opcode = kEndif});
    ps.op({.opcode = kEndif});
    ps.op({.opcode = 36, .dst = rd(7), .sources = {r(0)}});
    ps.op({.opcode = 90, .dst = rd(7), .sources = {r(7), v(2), c(20, rep(kW))}});
    ps.op({.opcode = kCmp, .dst = rd(7), .sources = {r(7), c(20), Src{.type = kMisc, .number = 0}}});
    ps.op({.opcode = 37, .dst = rd(8, 3), .sources = {r(7, rep(kX))}});
    ps.op({.opcode = kMov, .dst = Dst{.type = kColorOut, .number = 0, .resultModifier = 1}, .sources = {r(7)}});
    ps.op({.opcode = kMov, .dst = Dst{.type = kColorOut, .number = 1}, .sources = {r(8)}});
    ps.op({.opcode = kMov, .dst = Dst{.type = kDepthOut, .mask = 1}, .sources = {v(3)}});
    ps.end();
    out.push_back({"everything", std::move(vs), std::move(ps)});
    return out;
}

constexpr const char* kVk = "-V --target-env vulkan1.3 -o /dev/null";

TEST(ShaderTranslateGlsl, TranslatedProgramsCompileForBothBackEnds) {
    const Keys key;
    unsigned n = 0;
    for (Corpus& program : corpus()) {
        SCOPED_TRACE(program.name);
        scene::SceneData scene;
        scene.programs = {shaderRecord(key(n), false, program.vertex), shaderRecord(key(n + 1), true, program.pixel)};
        scene.materials = {material(1, key(n), key(n + 1)), material(2, key(n), key(n + 1), 1)};
        n += 2;
        for (bool vulkan : {false, true}) {
            const ProgramSet set = translatePrograms(scene, vulkan);
            ASSERT_EQ(set.notes, std::vector<std::string>{});
            ASSERT_EQ(set.programs.size(), 2u);
            const char* options = vulkan ? kVk : "";
            for (const Program& p : set.programs) {
                struct Stage {
                    const char* file;
                    std::string text;
                };
                std::vector<Stage> stages = {{"t.vert", p.vertex.glsl}, {"t.frag", p.pixel.glsl},
                                             {"t.frag", original::withSunTerm(p.pixel.glsl, vulkan)}};
                if (vulkan) stages.push_back({"t.frag", original::withSunTermRt(p.pixel.glsl, true, true)});
                for (const Stage& stage : stages) {
                    const test::GlslangResult result = test::compileGlsl(options, stage.file, stage.text);
                    EXPECT_EQ(result.status, 0) << (vulkan ? "Vulkan " : "OpenGL ") << stage.file << "\n"
                                                << result.output << "\n" << stage.text;
                }
            }
        }
    }
}

// --- Semantics on the driver ------------------------------------------------------

template <class T> std::vector<uint8_t> bytesOf(const T& block) {
    std::vector<uint8_t> out(sizeof block);
    std::memcpy(out.data(), &block, sizeof block);
    return out;
}

/// The three blocks of a draw, with an opaque object, no alpha test and all
/// light slots empty.
struct Blocks {
    Blocks() {
        material.fixedParams = {0.0f, 1.0f, -1.0f, 0.0f};
        object.opacity = 1.0f;
        object.lightSet = glm::uvec2(0xFFFFFFFFu);
        frame.ps[10] = {0.25f, -0.5f, 0.75f, 2.0f};
        frame.ps[11] = {1.0f, 2.0f, 3.0f, 4.0f};
        frame.ps[12] = {-1.0f, 0.5f, 0.0f, 3.0f};
    }
    QzFrame frame;
    QzMaterial material;
    QzObject object;
};

test::GlRun runOf(const Blocks& b) {
    test::GlRun run;
    run.blocks = {{0, bytesOf(b.frame)}, {1, bytesOf(b.material)}, {2, bytesOf(b.object)}};
    return run;
}

std::string translated(const Stream& s) {
    const std::vector<uint8_t> data = s.bytes();
    const sm3::Shader shader = sm3::parseShader(data.data(), data.size());
    sm3::ProgramInfo info;
    return sm3::translateToGlsl(shader, false, info);
}

glm::vec4 runPixel(const Stream& s, const Blocks& b, std::vector<test::GlTexture> textures = {}) {
    test::GlRun run = runOf(b);
    run.textures = std::move(textures);
    const std::vector<float> px = test::runFragment(translated(s), run, 1, 1);
    return {px[0], px[1], px[2], px[3]};
}

void expectNear(const glm::vec4& got, const glm::vec4& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

/// The Direct3D 9 source modifiers, applied to one component.
float modified(float x, uint8_t modifier) {
    switch (modifier) {
    case 1: return -x;
    case 2: return x - 0.5f;
    case 3: return -(x - 0.5f);
    case 4: return 2 * x - 1;
    case 5: return -(2 * x - 1);
    case 6: return 1 - x;
    case 7: return 2 * x;
    case 8: return -2 * x;
    case 11: return std::abs(x);
    case 12: return -std::abs(x);
    default: return x;
    }
}

TEST(ShaderTranslateRun, SourceModifiersApplyAfterTheSwizzle) {
    QZ_REQUIRE_GL();
    const Blocks b;
    const glm::vec4 c10 = b.frame.ps[10];
    const uint8_t wzyx = swizzle(3, 2, 1, 0), yxwy = swizzle(1, 0, 3, 1);
    for (uint8_t modifier : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}) {
        for (uint8_t swz : {kXyzw, wzyx, yxwy}) {
            SCOPED_TRACE("modifier " + std::to_string(modifier) + " swizzle " + std::to_string(swz));
            Stream s(true);
            s.op({.opcode = kMov, .dst = kOc0, .sources = {c(10, swz, modifier)}}).end();
            glm::vec4 want;
            for (unsigned i = 0; i < 4; ++i) want[i] = modified(c10[(swz >> (2 * i)) & 3], modifier);
            expectNear(runPixel(s, b), want);
        }
    }
}

TEST(ShaderTranslateRun, Instructions) {
    QZ_REQUIRE_GL();
    struct Case {
        const char* name;
        std::function<void(Stream&)> body; ///< ends by writing oC0
        glm::vec4 want;
        std::function<void(Blocks&)> setUp = {};
    };
    const float s14 = 1.0f / std::sqrt(14.0f);
    const Case cases[] = {
        {"write mask and swizzle",
         [](Stream& s) {
             s.op({.opcode = kMov, .dst = rd(0), .sources = {c(11)}});
             s.op({.opcode = kMov, .dst = rd(0, 0xA), .sources = {c(12, swizzle(2, 0, 0, 1))}});
             s.op({.opcode = kMov, .dst = kOc0, .sources = {r(0)}});
         },
         {1, -1, 3, 0.5f}},
        {"scalar sources take the first swizzled component",
         [](Stream& s) {
             s.op({.opcode = 6, .dst = rd(0, 1), .sources = {c(10, rep(kY))}});
             s.op({.opcode = 32, .dst = rd(0, 2), .sources = {c(12, swizzle(0, 3, 3, 3), 0), c(12, rep(kW))}});
             s.op({.opcode = 7, .dst = rd(0, 4), .sources = {c(12)}});
             s.op({.opcode = 14, .dst = rd(0, 8), .sources = {c(11, rep(kZ))}});
             s.op({.opcode = kMov, .dst = kOc0, .sources = {r(0)}});
         },
         {-2, 1, 1, 8}}, // 1/-0.5; |-1|^3; 1/sqrt|-1|; 2^3
        {"saturate",
         [](Stream& s) {
             s.op({.opcode = kMov, .dst = Dst{.type = kColorOut, .resultModifier = 1}, .sources = {c(12, swizzle(0, 1, 3, 2))}});
         },
         {0, 0.5f, 1, 0}},
        {"lit", [](Stream& s) {
             s.def(Dst{.type = kConst, .number = 30}, {0.5f, 0.25f, 0, 2});
             s.op({.opcode = 16, .dst = kOc0, .sources = {c(30)}});
         },
         {1, 0.5f, 0.0625f, 1}},
        {"cmp", [](Stream& s) { s.op({.opcode = kCmp, .dst = kOc0, .sources = {c(12), c(11), c(10)}}); }, {0.25f, 2, 3, 4}},
        {"lrp", [](Stream& s) { s.op({.opcode = 18, .dst = kOc0, .sources = {c(10), c(11), c(12)}}); }, {-0.5f, -0.25f, 2.25f, 5}},
        {"nrm", [](Stream& s) { s.op({.opcode = 36, .dst = kOc0, .sources = {c(11)}}); }, {s14, 2 * s14, 3 * s14, 4 * s14}},
        {"nrm of zero", [](Stream& s) { s.op({.opcode = 36, .dst = kOc0, .sources = {c(13)}}); }, {0, 0, 0, 0}},
        {"sincos", [](Stream& s) { s.op({.opcode = 37, .dst = Dst{.type = kColorOut, .mask = 3}, .sources = {c(10, rep(kX))}}); },
         {std::cos(0.25f), std::sin(0.25f), 0, 0}},
        {"dp2add", [](Stream& s) { s.op({.opcode = 90, .dst = kOc0, .sources = {c(10), c(11), c(12, rep(kW))}}); }, {2.25f, 2.25f, 2.25f, 2.25f}},
        {"m3x3 reads consecutive registers",
         [](Stream& s) {
             s.op({.opcode = 23, .dst = rd(0, 7), .sources = {c(11), c(10)}});
             s.op({.opcode = kMov, .dst = kOc0, .sources = {r(0)}});
         },
         {1.5f, 14, 0, 0}},
        {"slt, sge, frc",
         [](Stream& s) {
             s.op({.opcode = 12, .dst = rd(0, 3), .sources = {c(10), c(12)}});
             s.op({.opcode = 13, .dst = rd(0, 4), .sources = {c(10), c(12)}});
             s.op({.opcode = 19, .dst = rd(0, 8), .sources = {c(10, rep(kY), 1)}});
             s.op({.opcode = kMov, .dst = kOc0, .sources = {r(0)}});
         },
         {0, 1, 1, 0.5f}},
        {"loop counter addresses constants",
         [](Stream& s) {
             s.defi(Dst{.type = kConstInt, .number = 0}, {3, 20, 2, 0});
             s.op({.opcode = kLoopOp, .sources = {Src{.type = kLoop}, Src{.type = kConstInt, .number = 0}}});
             s.op({.opcode = kAdd, .dst = rd(0), .sources = {r(0), Src{.type = kConst, .number = 0, .relative = Address{.type = kLoop}}}});
             s.op({.opcode = kAdd, .dst = rd(1), .sources = {r(1), Src{.type = kLoop}}});
             s.op({.opcode = kEndloop});
             s.op({.opcode = kAdd, .dst = kOc0, .sources = {r(0), r(1, rep(kX))}});
         },
         {1 + 66, 1 + 66, 1 + 66, 0 + 66},
         [](Blocks& b) {
             b.frame.ps[20] = {1, 0, 0, 0};
             b.frame.ps[21] = {100, 100, 100, 100};
             b.frame.ps[22] = {0, 1, 0, 0};
             b.frame.ps[24] = {0, 0, 1, 0};
             b.frame.ps[26] = {100, 100, 100, 100};
         }},
        {"rep with breakc",
         [](Stream& s) {
             s.def(Dst{.type = kConst, .number = 30}, {1, 1, 1, 1});
             s.op({.opcode = kRep, .sources = {Src{.type = kConstInt, .number = 1}}});
             s.op({.opcode = kAdd, .dst = rd(0), .sources = {r(0), c(30)}});
             s.op({.opcode = kBreakc, .sources = {r(0), c(11, rep(kW))}, .control = 3});
             s.op({.opcode = kEndrep});
             s.op({.opcode = kMov, .dst = kOc0, .sources = {r(0)}});
         },
         {4, 4, 4, 4},
         [](Blocks& b) { b.frame.psI[1] = {10, 0, 0, 0}; }},
        {"ifc and else",
         [](Stream& s) {
             s.op({.opcode = kIfc, .sources = {c(10, rep(kX)), c(10, rep(kY))}, .control = 4});
             s.op({.opcode = kMov, .dst = kOc0, .sources = {c(11)}});
             s.op({.opcode = kElse});
             s.op({.opcode = kMov, .dst = kOc0, .sources = {c(12)}});
             s.op({.opcode = kEndif});
         },
         {-1, 0.5f, 0, 3}},
        {"predicated moves",
         [](Stream& s) {
             s.op({.opcode = kSetp, .dst = Dst{.type = kPredicate}, .sources = {c(11), c(10)}, .control = 1});
             s.op({.opcode = kMov, .dst = rd(0), .predicate = Src{.type = kPredicate}, .sources = {c(11)}});
             s.op({.opcode = kSetp, .dst = Dst{.type = kPredicate}, .sources = {c(11), c(10)}, .control = 4});
             s.op({.opcode = kMov, .dst = rd(0), .predicate = Src{.type = kPredicate}, .sources = {c(12)}});
             s.op({.opcode = kMov, .dst = rd(1), .predicate = Src{.type = kPredicate, .modifier = 13}, .sources = {c(10)}});
             s.op({.opcode = kAdd, .dst = kOc0, .sources = {r(0), r(1)}});
         },
         {1.25f, 1.5f, 3.75f, 6}},
        {"boolean constants",
         [](Stream& s) {
             s.defb(Dst{.type = kConstBool, .number = 8}, false);
             s.op({.opcode = kIf, .sources = {Src{.type = kConstBool, .number = 7}}});
             s.op({.opcode = kAdd, .dst = kOc0, .sources = {Src{.type = kColorOut}, c(11)}});
             s.op({.opcode = kEndif});
             for (uint16_t b : {8, 6, 2}) {
                 s.op({.opcode = kIf, .sources = {Src{.type = kConstBool, .number = b}}});
                 s.op({.opcode = kAdd, .dst = kOc0, .sources = {Src{.type = kColorOut}, c(12)}});
                 s.op({.opcode = kEndif});
             }
             s.op({.opcode = kIf, .sources = {Src{.type = kConstBool, .number = 1}}});
             s.op({.opcode = kAdd, .dst = kOc0, .sources = {Src{.type = kColorOut}, c(10)}});
             s.op({.opcode = kEndif});
         },
         {1.25f, 1.5f, 3.75f, 6}, // b7 set, b8 defined false, b6 clear, slot 2 empty, slot 1 filled
         [](Blocks& b) {
             b.frame.bools = {1u << 6, 1u << 7, 0, 0};
             b.object.lightSet = {0xFFFF05FFu, 0xFFFFFFFFu};
         }},
        {"material, object and irradiance registers",
         [](Stream& s) {
             s.op({.opcode = kAdd, .dst = rd(0), .sources = {c(2), c(100)}});
             s.op({.opcode = kAdd, .dst = rd(0), .sources = {r(0), c(0)}});
             s.op({.opcode = kAdd, .dst = rd(0), .sources = {r(0), c(98)}});
             s.op({.opcode = kAdd, .dst = rd(0), .sources = {r(0), c(133)}});
             s.op({.opcode = kAdd, .dst = kOc0, .sources = {r(0), c(72)}});
         },
         {0.5f + 1 + 1 + 10 + 100, 0.5f + 2 + 1 + 20 + 200, 0.5f + 3 + 1 + 30 + 300, 0.5f + 4 + 1 + 40 + 400},
         [](Blocks& b) {
             b.material.fixedParams = {0.5f, 1.0f, -1.0f, 2.0f}; // flag 2 zeroes c0
             b.frame.ps[0] = {1000, 1000, 1000, 1000};
             b.material.ps[0] = {1, 2, 3, 4};
             b.object.inst[1] = {10, 20, 30, 40};
             b.object.irradiance = 500; // clamped to entry 127
             b.frame.irradiance[127 * 7 + 2] = {100, 200, 300, 400};
         }},
        {"alpha reference discards",
         [](Stream& s) { s.op({.opcode = kMov, .dst = kOc0, .sources = {c(10, rep(kX))}}); },
         {0, 0, 0, 0},
         [](Blocks& b) { b.material.fixedParams.z = 0.5f; }},
        {"opacity with forced alpha",
         [](Stream& s) { s.op({.opcode = kMov, .dst = kOc0, .sources = {c(10, rep(kX))}}); },
         {0.25f, 0.25f, 0.25f, 0.5f},
         [](Blocks& b) {
             b.object.opacity = 0.5f;
             b.material.fixedParams.w = 8.0f;
         }},
        {"texkill of a negative component",
         [](Stream& s) {
             s.op({.opcode = kMov, .dst = rd(0), .sources = {c(12)}});
             s.op({.opcode = kMov, .dst = kOc0, .sources = {c(11)}});
             s.op({.opcode = kTexkill, .dst = rd(0, 0xE)}); // y, z, w are not negative
             s.op({.opcode = kTexkill, .dst = rd(0, 1)});   // x is
         },
         {0, 0, 0, 0}},
        {"texkill keeps a fragment without negative components",
         [](Stream& s) {
             s.op({.opcode = kMov, .dst = rd(0), .sources = {c(12)}});
             s.op({.opcode = kMov, .dst = kOc0, .sources = {c(11)}});
             s.op({.opcode = kTexkill, .dst = rd(0, 0xE)});
             s.op({.opcode = kTexkill, .dst = rd(0, 4)});
         },
         {1, 2, 3, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Stream s(true);
        k.body(s);
        Blocks b;
        if (k.setUp) k.setUp(b);
        expectNear(runPixel(s.end(), b), k.want);
    }
}

TEST(ShaderTranslateRun, TextureFetches) {
    QZ_REQUIRE_GL();
    // Two texels side by side; the coordinate picks the right one.
    test::GlTexture colours{.unit = 0, .width = 2, .height = 1, .data = {1, 2, 3, 4, 5, 6, 7, 8}};
    Stream fetch(true);
    fetch.dclSampler(0, kTexture2d);
    fetch.def(Dst{.type = kConst, .number = 30}, {0.75f, 0.5f, 0, 1});
    fetch.op({.opcode = kTexld, .dst = kOc0, .sources = {c(30), sampler(0, swizzle(3, 2, 1, 0))}}).end();
    expectNear(runPixel(fetch, Blocks{}, {colours}), {8, 7, 6, 5});

    // Projected: (1.5, 1, 0, 2) / 2 reads the right texel too.
    Stream projected(true);
    projected.dclSampler(0, kTexture2d);
    projected.def(Dst{.type = kConst, .number = 30}, {1.5f, 1, 0, 2});
    projected.op({.opcode = kTexld, .dst = kOc0, .sources = {c(30), sampler(0)}, .control = 1}).end();
    expectNear(runPixel(projected, Blocks{}, {colours}), {5, 6, 7, 8});

    // The shadow map: a depth comparison against z, 1 while the renderer's
    // shadow switch is off.
    const auto shadowProgram = [](float z) {
        Stream s(true);
        s.ctab(Ctab{.target = "ps_3_0", .constants = {{.name = "ShadowMapSampler", .registerSet = 3, .registerIndex = 5}}});
        s.dclSampler(5, kTexture2d);
        s.def(Dst{.type = kConst, .number = 30}, {0.5f, 0.5f, z, 0});
        s.op({.opcode = kTexldl, .dst = kOc0, .sources = {c(30), sampler(5)}});
        return s.end();
    };
    const test::GlTexture depth{.unit = 5, .width = 1, .height = 1, .data = {0.5f}, .depthCompare = true};
    Blocks on;
    on.frame.bools.z = 1;
    expectNear(runPixel(shadowProgram(0.3f), on, {depth}), {1, 1, 1, 1});
    expectNear(runPixel(shadowProgram(0.7f), on, {depth}), {0, 0, 0, 0});
    expectNear(runPixel(shadowProgram(0.7f), Blocks{}, {depth}), {1, 1, 1, 1});
}

TEST(ShaderTranslateRun, VertexAndPixelProgramsLinkAndPassValuesOn) {
    QZ_REQUIRE_GL();
    // The vertex program indexes its constants through a0 (rounded to the
    // nearest, halves up) and hands the value to the pixel program.
    const auto vertex = [](float index) {
        Stream s(false);
        s.dcl(kUsagePosition, 0, Dst{.type = kInput, .number = 0}).dcl(kUsageColor, 0, Dst{.type = kInput, .number = 1});
        s.dcl(kUsagePosition, 0, od(0)).dcl(kUsageTexcoord, 2, od(1)).dcl(kUsageColor, 0, od(2));
        s.def(Dst{.type = kConst, .number = 9}, {index, 0, 0, 0});
        s.op({.opcode = kMov, .dst = od(0), .sources = {v(0)}});
        s.op({.opcode = kMova, .dst = Dst{.type = kAddress, .mask = 1}, .sources = {c(9)}});
        s.op({.opcode = kMov, .dst = od(1), .sources = {Src{.type = kConst, .number = 20, .relative = Address{}}}});
        s.op({.opcode = kMov, .dst = od(2), .sources = {v(1)}});
        return s.end();
    };
    Stream pixel(true);
    pixel.dcl(kUsageTexcoord, 2, Dst{.type = kInput, .number = 0}).dcl(kUsageColor, 0, Dst{.type = kInput, .number = 1});
    pixel.op({.opcode = kAdd, .dst = kOc0, .sources = {v(0), v(1)}}).end();

    Blocks b;
    for (int i = 0; i < 6; ++i) b.frame.vs[20 + i] = glm::vec4(float(10 * i));
    const test::GlAttribute attributes[] = {{0, 4}, {4, 4}};
    // One large triangle covering the target; depth 0.5 stays inside
    // OpenGL's clip range after the 0..1 -> -1..1 remap.
    const float data[] = {-1, -1, 0.5f, 1, 0.25f, 0.5f, 0.75f, 1, 3, -1, 0.5f, 1, 0.25f, 0.5f, 0.75f, 1,
                          -1, 3,  0.5f, 1, 0.25f, 0.5f, 0.75f, 1};
    struct Case {
        float index;
        int register_;
    };
    for (const Case& k : {Case{2.6f, 3}, Case{2.5f, 3}, Case{2.49f, 2}, Case{0.0f, 0}}) {
        SCOPED_TRACE(k.index);
        const std::vector<float> px =
            test::runDraw(translated(vertex(k.index)), translated(pixel), runOf(b), attributes, data, 1, 1);
        const float want = 10.0f * float(k.register_);
        expectNear({px[0], px[1], px[2], px[3]}, {want + 0.25f, want + 0.5f, want + 0.75f, want + 1});
    }
}

// --- Sun-lit variants ----------------------------------------------------------------

TEST(ShaderTranslateSun, PreludesGoAfterTheFirstLine) {
    const std::string sun(sharedShaderSource("sun.glsl"));
    const std::string text = "#version 450\n#define QZ_VULKAN 1\nvoid main() {}\n";
    EXPECT_EQ(original::withSunTerm(text, false), "#version 450\n#define QZ_SUN 1\n#define QZ_VULKAN 1\nvoid main() {}\n" + sun);
    EXPECT_EQ(original::withSunTerm(text, true),
              "#version 450\n#define QZ_SUN 1\n#define QZ_SHADOW_SET 2\n#define QZ_VULKAN 1\nvoid main() {}\n" + sun);
    EXPECT_EQ(original::withSunTerm("no line feed", true), "#define QZ_SUN 1\n#define QZ_SHADOW_SET 2\nno line feed" + sun);

    EXPECT_EQ(original::withSunTermRt(text, true, false), original::withSunTerm(text, true));
    EXPECT_EQ(original::withSunTermRt(text, true, true),
              "#version 460\n#define QZ_SUN 1\n#define QZ_SHADOW_SET 2\n" + std::string(kRayQueryPrelude) +
                  "#define QZ_VULKAN 1\nvoid main() {}\n" + sun);
    const std::string at460 = "#version 460\nvoid main() {}\n";
    EXPECT_EQ(original::withSunTermRt(at460, false, true).rfind("#version 460\n#define QZ_SUN 1\n", 0), 0u);
    // Without a line feed the prelude goes first; the version is still raised.
    EXPECT_EQ(original::withSunTermRt("#version 450", false, true),
              "#define QZ_SUN 1\n" + std::string(kRayQueryPrelude) + "#version 460" + sun);
    EXPECT_EQ(original::withSunTermRt("#version 45", false, true),
              "#define QZ_SUN 1\n" + std::string(kRayQueryPrelude) + "#version 45" + sun);
}

// --- SPIR-V --------------------------------------------------------------------------

/// A fragment program of its own for (keys, value).
std::string fragmentOf(const Keys& keys, float value) {
    return "#version 450\n// " + std::to_string(keys.base) + "\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(" +
           std::to_string(value) + "); }\n";
}

TEST(ShaderTranslateSpirv, CompilesAndCachesByStageAndText) {
    const Keys keys;
    std::string error = "untouched";
    const size_t before = original::spirvCacheSize();
    const std::vector<uint32_t> words = original::compileSpirv(fragmentOf(keys, 0.125f), true, error);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], 0x07230203u); // the SPIR-V magic number
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(original::spirvCacheSize(), before + 1);
    EXPECT_EQ(original::compileSpirv(fragmentOf(keys, 0.125f), true, error), words);
    EXPECT_EQ(original::spirvCacheSize(), before + 1);

    // A text that is valid as both stages gets an entry per stage.
    const std::string both = "#version 450\n// " + std::to_string(keys.base) + "\nvoid main() {}\n";
    EXPECT_FALSE(original::compileSpirv(both, false, error).empty());
    EXPECT_FALSE(original::compileSpirv(both, true, error).empty());
    EXPECT_EQ(original::spirvCacheSize(), before + 3);
}

TEST(ShaderTranslateSpirv, FailuresReportShadercAndAreNotCached) {
    const size_t before = original::spirvCacheSize();
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_TRUE(original::compileSpirv("#version 450\nvoid main() { undefined(); }\n", true, error).empty());
        EXPECT_NE(error.find("crd.frag"), std::string::npos) << error;
        EXPECT_NE(error.find("undefined"), std::string::npos) << error;
        error.clear();
        // A fragment-only function in a vertex program.
        EXPECT_TRUE(original::compileSpirv("#version 450\nvoid main() { gl_Position = vec4(dFdx(1.0)); }\n", false,
                                           error).empty());
        EXPECT_NE(error.find("crd.vert"), std::string::npos) << error;
    }
    EXPECT_EQ(original::spirvCacheSize(), before);
}

TEST(ShaderTranslateSpirv, CacheEmptiesWhenFull) {
    original::SpirvCache cache(4096);
    for (uint32_t i = 0; i < 4096; ++i) cache.insert("p" + std::to_string(i), {i});
    EXPECT_EQ(cache.size(), 4096u);
    cache.insert("p0", {99}); // at the limit even a known key empties it
    EXPECT_EQ(cache.size(), 1u);
    for (uint32_t i = 1; i < 4096; ++i) cache.insert("v" + std::to_string(i), {i});
    EXPECT_EQ(cache.size(), 4096u);
    cache.insert("the 4097th", {1});
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find("the 4097th"), std::optional<std::vector<uint32_t>>(std::vector<uint32_t>{1}));
    EXPECT_FALSE(cache.find("v1").has_value());
    cache.insert("the 4097th", {2}); // the earlier entry stays
    EXPECT_EQ(cache.find("the 4097th"), std::optional<std::vector<uint32_t>>(std::vector<uint32_t>{1}));
}

TEST(ShaderTranslateSpirv, ParallelCompilationsShareTheCache) {
    const Keys keys;
    const size_t before = original::spirvCacheSize();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                std::string error;
                // Every thread compiles the same three texts and three of its own.
                const float value = i < 3 ? 0.5f + float(i) : 100.0f + float(10 * t + i);
                if (original::compileSpirv(fragmentOf(keys, value), true, error).empty()) ++failures;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(original::spirvCacheSize(), before + 3 + 4 * 3);
}

TEST(ShaderTranslateSpirv, WarmUpParticipants) {
    struct Case {
        unsigned hardware, participants;
    };
    for (const Case& k : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{5, 2}, Case{16, 8},
                          Case{17, 8}, Case{32, 8}})
        EXPECT_EQ(original::spirvWarmParticipants(k.hardware), k.participants) << k.hardware;
}

TEST(ShaderTranslateSpirv, WarmUpCompilesEveryVariantTheRendererAsksFor) {
    // Pair 0 has a vertex program whose GLSL does not compile (a derivative
    // in a vertex program): none of its pixel variants is compiled.
    Stream badVertex(false);
    badVertex.dcl(kUsagePosition, 0, od(0)).op({.opcode = 91, .dst = od(0), .sources = {c(10)}}).end();
    const Keys key;
    Stream otherPixel(true);
    otherPixel.def(Dst{.type = kConst, .number = 95}, {key.tag(), 0, 0, 0});
    otherPixel.op({.opcode = kMov, .dst = kOc0, .sources = {c(17)}}).end();
    scene::SceneData scene;
    scene.programs = {shaderRecord(key(1), false, badVertex), shaderRecord(key(2), true, otherPixel),
                      shaderRecord(key(3), false, transformVertex(key.tag())),
                      shaderRecord(key(4), true, texturedPixel(key.tag()))};
    scene.materials = {material(1, key(1), key(2)), material(2, key(3), key(4))};

    const size_t before = original::spirvCacheSize();
    original::warmSpirv(scene, true);
    const size_t warmed = original::spirvCacheSize();
    EXPECT_EQ(warmed, before + 4); // vertex, pixel, sun-lit pixel, ray-query pixel of pair 1

    const ProgramSet set = translatePrograms(scene, true);
    ASSERT_EQ(set.programs.size(), 2u);
    const Program& good = set.programs[1];
    std::string error;
    for (const auto& [text, fragment] :
         {std::pair{good.vertex.glsl, false}, std::pair{good.pixel.glsl, true},
          std::pair{original::withSunTerm(good.pixel.glsl, true), true},
          std::pair{original::withSunTermRt(good.pixel.glsl, true, true), true}})
        EXPECT_FALSE(original::compileSpirv(text, fragment, error).empty()) << error;
    EXPECT_EQ(original::spirvCacheSize(), warmed); // all found in the cache
    EXPECT_FALSE(original::compileSpirv(set.programs[0].pixel.glsl, true, error).empty()) << error;
    EXPECT_EQ(original::spirvCacheSize(), warmed + 1); // pair 0's pixel program was not warmed

    // Without ray queries a further scene warms three variants a pair.
    scene::SceneData plain;
    plain.programs = {shaderRecord(key(5), false, transformVertex(key.tag())),
                      shaderRecord(key(6), true, texturedPixel(key.tag() + 1))};
    plain.materials = {material(1, key(5), key(6))};
    original::warmSpirv(plain, false);
    EXPECT_EQ(original::spirvCacheSize(), warmed + 1 + 2); // its vertex text is pair 1's
}

} // namespace
} // namespace qz::render
