#include "tools/asset/Disassembler.h"

#include "formats/sm3/Shader.h"
#include "support/scene/Sm3.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qz::testkit::sm3;
using qz::render::sm3::DestOperand;
using qz::render::sm3::SourceOperand;
using qz::tools::asset::disassembleShader;
using qz::tools::asset::formatDestination;
using qz::tools::asset::formatSource;
using qz::tools::asset::registerName;

constexpr uint8_t kLabelReg = 18;
constexpr uint16_t kSincos = 37, kCallnz = 26;
constexpr uint8_t kUsageBlendIndices = 2, kUsageFog = 11;
constexpr uint8_t kXxxx = 0x00, kYyyy = 0x55, kZzzz = 0xAA, kWwww = 0xFF, kWzyx = 0x1B;

Src reg(uint8_t type, uint16_t number, uint8_t swz = kXyzw, uint8_t modifier = 0) {
    return Src{.type = type, .number = number, .swizzle = swz, .modifier = modifier};
}
Src rel(uint8_t type, uint16_t number, Address address, uint8_t swz = kXyzw, uint8_t modifier = 0) {
    return Src{.type = type, .number = number, .swizzle = swz, .modifier = modifier, .relative = address};
}
Dst out(uint8_t type, uint16_t number, uint8_t mask = 0xF, uint8_t resultModifier = 0) {
    return Dst{.type = type, .number = number, .mask = mask, .resultModifier = resultModifier};
}
Address a0(uint8_t component) { return Address{.type = kAddress, .number = 0, .component = component}; }

std::string listing(const Stream& stream) {
    const std::vector<uint8_t> bytes = stream.bytes();
    return disassembleShader(qz::render::sm3::parseShader(bytes.data(), bytes.size()));
}

// A vertex shader with every operand form the vertex listing has: the
// constant table, input and output declarations, definitions, relative
// addressing through a0 and aL, swizzles, source and result modifiers,
// predication and nested flow control.
TEST(Disassembler, VertexShaderListing) {
    Stream s(false, 3, 0);
    s.ctab(Ctab{.constants = {
                    {.name = "gWorldViewProj", .registerSet = 2, .registerIndex = 0, .registerCount = 4},
                    {.name = "gBones", .registerSet = 2, .registerIndex = 12, .registerCount = 48},
                    {.name = "gUseFog", .registerSet = 0, .registerIndex = 3, .registerCount = 1},
                    {.name = "gCount", .registerSet = 1, .registerIndex = 0, .registerCount = 1},
                    {.name = "gDiffuse", .registerSet = 3, .registerIndex = 2, .registerCount = 2},
                    {.name = "gOdd", .registerSet = 5, .registerIndex = 7, .registerCount = 0},
                }});
    s.dcl(kUsagePosition, 0, out(kInput, 0))
        .dcl(kUsageBlendIndices, 0, out(kInput, 1))
        .dcl(kUsageTexcoord, 3, out(kInput, 2, 0x3))
        .dcl(kUsagePosition, 0, out(kOutput, 0))
        .dcl(kUsageTexcoord, 0, out(kOutput, 1, 0x7))
        .dcl(kUsageFog, 0, out(kOutput, 2, 0x1))
        .dcl(20, 1, out(kOutput, 3))
        .def(out(kConst, 200), {1.0f, 0.5f, 0.0f, -2.0f})
        .def(out(kConst, 201), {0.1f, -0.0f, 1e-10f, std::numeric_limits<float>::max()})
        .def(out(kConst, 202), {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), 1e10f})
        .defi(out(kConstInt, 0), {4, 0, 1, -3})
        .defb(out(kConstBool, 0), true)
        .defb(out(kConstBool, 1), false)
        .op({.opcode = kMova, .dst = out(kAddress, 0, 0x1), .sources = {reg(kInput, 1, kXxxx)}})
        .op({.opcode = kMov, .dst = out(kTemp, 0), .sources = {rel(kConst, 12, a0(0))}})
        .op({.opcode = kAdd,
             .dst = out(kTemp, 1, 0x7),
             .sources = {rel(kConst, 13, a0(1), kWzyx, 1), reg(kTemp, 0, kXyzw, 11)}})
        .op({.opcode = kDp4, .dst = out(kOutput, 0, 0x1), .sources = {reg(kInput, 0), reg(kConst, 0)}})
        .op({.opcode = kLoopOp, .sources = {reg(kLoop, 0), reg(kConstInt, 0)}})
        .op({.opcode = kMad,
             .dst = out(kTemp, 2),
             .sources = {reg(kTemp, 0, kXxxx), rel(kConst, 20, Address{.type = kLoop}, kXyzw, 4),
                         reg(kTemp, 1, kXyzw, 6)}})
        .op({.opcode = kRep, .sources = {reg(kConstInt, 1)}})
        .op({.opcode = kIfc, .sources = {reg(kTemp, 0, kXxxx), reg(kTemp, 1, kYyyy)}, .control = 5})
        .op({.opcode = kBreakc, .sources = {reg(kTemp, 2, kZzzz), reg(kConst, 200, kWwww)}, .control = 4})
        .op({.opcode = kElse})
        .op({.opcode = kBreak})
        .op({.opcode = kEndif})
        .op({.opcode = kEndrep})
        .op({.opcode = kEndloop})
        .op({.opcode = kIf, .sources = {reg(kConstBool, 0)}})
        .op({.opcode = kSetp, .dst = out(kPredicate, 0, 0x3), .sources = {reg(kTemp, 0), reg(kConst, 201)},
             .control = 3})
        .op({.opcode = kMov, .dst = out(kTemp, 3, 0xF, 1), .predicate = reg(kPredicate, 0),
             .sources = {reg(kTemp, 2)}})
        .op({.opcode = kAdd, .dst = out(kTemp, 3, 0x8, 3), .predicate = reg(kPredicate, 0, kZzzz, 13),
             .sources = {reg(kTemp, 3), reg(kTemp, 2, kXyzw, 3)}})
        .op({.opcode = kElse})
        .op({.opcode = kMul, .dst = out(kOutput, 1, 0x7), .sources = {reg(kInput, 2, 0x54), rel(kConst, 4, a0(3), kXyzw, 7)}})
        .op({.opcode = kMov, .dst = out(kOutput, 2, 0x1), .sources = {reg(kTemp, 1, kXyzw, 8)}})
        .op({.opcode = kEndif})
        .op({.opcode = kCallnz, .sources = {reg(kLabelReg, 1), reg(kConstBool, 1)}})
        .op({.opcode = kCall, .sources = {reg(kLabelReg, 2)}})
        .op({.opcode = kRet})
        .op({.opcode = kLabel, .sources = {reg(kLabelReg, 2)}})
        .op({.opcode = kSincos, .dst = out(kTemp, 4, 0x3), .sources = {reg(kTemp, 0, kWwww)}})
        .op({.opcode = kRet})
        .op({.opcode = 200, .dst = out(kTemp, 5), .sources = {reg(kTemp, 0)}})
        .op({.opcode = kNop})
        .end();

    EXPECT_EQ(listing(s), "vs_3_0\n"
                          "// gWorldViewProj c0 [4]\n"
                          "// gBones c12 [48]\n"
                          "// gUseFog b3\n"
                          "// gCount i0\n"
                          "// gDiffuse s2 [2]\n"
                          "// gOdd i7\n"
                          "dcl_position0 v0\n"
                          "dcl_blendindices0 v1\n"
                          "dcl_texcoord3 v2.xy\n"
                          "dcl_position0 o0\n"
                          "dcl_texcoord0 o1.xyz\n"
                          "dcl_fog0 o2.x\n"
                          "dcl_?1 o3\n"
                          "def c200, 1, 0.5, 0, -2\n"
                          "def c201, 0.100000001, -0, 1.00000001e-10, 3.40282347e+38\n"
                          "def c202, inf, -inf, nan, 1e+10\n"
                          "defi i0, 4, 0, 1, -3\n"
                          "defb b0, true\n"
                          "defb b1, false\n"
                          "mova a0.x, v1.xxxx\n"
                          "mov r0, c[a0.x + 12]\n"
                          "add r1.xyz, -c[a0.y + 13].wzyx, r0_abs\n"
                          "dp4 o0.x, v0, c0\n"
                          "loop aL, i0\n"
                          "  mad r2, r0.xxxx, c[aL.x + 20]_bx2, 1-r1\n"
                          "  rep i1\n"
                          "    ifc_ne r0.xxxx, r1.yyyy\n"
                          "      breakc_lt r2.zzzz, c200.wwww\n"
                          "    else\n"
                          "      break\n"
                          "    endif\n"
                          "  endrep\n"
                          "endloop\n"
                          "if b0\n"
                          "  setp_ge p0.xy, r0, c201\n"
                          "  (p0) mov_sat r3, r2\n"
                          "  (!p0.zzzz) add_sat_pp r3.w, r3, -r2_bias\n"
                          "else\n"
                          "  mul o1.xyz, v2.xyyy, c[a0.w + 4]_x2\n"
                          "  mov o2.x, -r1_x2\n"
                          "endif\n"
                          "callnz l1, b1\n"
                          "call l2\n"
                          "ret\n"
                          "label l2\n"
                          "sincos r4.xy, r0.wwww\n"
                          "ret\n"
                          "op200 r5, r0\n"
                          "nop\n");
}

// A pixel shader: centroid and miscellaneous-register declarations, the
// sampler declarations by texture type, the texld variants, t registers and
// the colour and depth outputs.
TEST(Disassembler, PixelShaderListing) {
    Stream s(true, 3, 0);
    s.ctab(Ctab{.target = "ps_3_0",
                .constants = {
                    {.name = "gSampler", .registerSet = 3, .registerIndex = 0, .registerCount = 1},
                    {.name = "gLights", .registerSet = 2, .registerIndex = 178, .registerCount = 30},
                }});
    s.dcl(kUsageTexcoord, 0, out(kInput, 0, 0x3, 4))
        .dcl(kUsageColor, 1, out(kInput, 1))
        .dcl(kUsagePosition, 0, out(kMisc, 0, 0x3))
        .dcl(kUsagePosition, 0, out(kMisc, 1, 0x1))
        .dclSampler(0, kTexture2d)
        .dclSampler(1, kTextureCube)
        .dclSampler(2, kTextureVolume)
        .dclSampler(3, 0)
        .op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kInput, 0), reg(kSampler, 0)}})
        .op({.opcode = kTexld, .dst = out(kTemp, 1), .sources = {reg(kInput, 0), reg(kSampler, 1)}, .control = 1})
        .op({.opcode = kTexld, .dst = out(kTemp, 2, 0xF, 2), .sources = {reg(kInput, 0), reg(kSampler, 2)},
             .control = 2})
        .op({.opcode = kTexld, .dst = out(kTemp, 3), .sources = {reg(kInput, 0), reg(kSampler, 3)}, .control = 3})
        .op({.opcode = kTexkill, .dst = out(kTemp, 0)})
        .op({.opcode = kCmp, .dst = out(kTemp, 4, 0xF, 4),
             .sources = {reg(kMisc, 1, kXxxx, 1), reg(kConst, 0), reg(kConst, 1)}})
        .op({.opcode = kAdd, .dst = out(kTemp, 5), .sources = {reg(kAddress, 0), reg(kAddress, 1, kXyzw, 2)}})
        .op({.opcode = kMov, .dst = out(kColorOut, 0), .sources = {reg(kTemp, 0)}})
        .op({.opcode = kMov, .dst = out(kDepthOut, 0, 0x1), .sources = {reg(kTemp, 1, kXxxx)}})
        .end();

    EXPECT_EQ(listing(s), "ps_3_0\n"
                          "// gSampler s0\n"
                          "// gLights c178 [30]\n"
                          "dcl_texcoord0 v0.xy (centroid)\n"
                          "dcl_color1 v1\n"
                          "dcl_position0 vPos.xy\n"
                          "dcl_position0 vFace.x\n"
                          "dcl_2d s0\n"
                          "dcl_cube s1\n"
                          "dcl_volume s2\n"
                          "dcl_2d s3\n"
                          "texld r0, v0, s0\n"
                          "texldp r1, v0, s1\n"
                          "texldb_pp r2, v0, s2\n"
                          "texld r3, v0, s3\n"
                          "texkill r0\n"
                          "cmp_centroid r4, -vFace.xxxx, c0, c1\n"
                          "add r5, t0, t1_bias\n"
                          "mov oC0, r0\n"
                          "mov oDepth.x, r1.xxxx\n");
}

// Model 2 pixel shaders declare without usage names; samplers keep their
// texture type and model 2 vertex shaders keep the usage form.
TEST(Disassembler, ShaderModelTwoDeclarations) {
    Stream ps(true, 2, 1);
    ps.dcl(0, 0, out(kAddress, 0, 0x3))
        .dcl(kUsageColor, 0, out(kInput, 0))
        .dclSampler(0, kTextureCube)
        .op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kAddress, 0), reg(kSampler, 0)}})
        .end();
    EXPECT_EQ(listing(ps), "ps_2_1\n"
                           "dcl t0.xy\n"
                           "dcl v0\n"
                           "dcl_cube s0\n"
                           "texld r0, t0, s0\n");

    Stream vs(false, 2, 0);
    vs.dcl(kUsageNormal, 0, out(kInput, 3))
        .op({.opcode = kDp4, .dst = out(4, 0, 0x1), .sources = {reg(kInput, 0), reg(kConst, 0)}})
        .op({.opcode = kMov, .dst = out(4, 1, 0x1), .sources = {reg(kInput, 0, kWwww)}})
        .op({.opcode = kMov, .dst = out(5, 0), .sources = {reg(kInput, 3)}})
        .end();
    EXPECT_EQ(listing(vs), "vs_2_0\n"
                           "dcl_normal0 v3\n"
                           "dp4 oPos.x, v0, c0\n"
                           "mov oFog.x, v0.wwww\n"
                           "mov oD0, v3\n");
}

// Each closing instruction lowers the depth even below zero; a negative
// depth indents like zero, and the openers that follow climb back from it.
TEST(Disassembler, NegativeDepthIndentsAsZero) {
    Stream s(false);
    s.op({.opcode = kEndif})
        .op({.opcode = kEndloop})
        .op({.opcode = kIf, .sources = {reg(kConstBool, 0)}})
        .op({.opcode = kMov, .dst = out(kTemp, 0), .sources = {reg(kTemp, 1)}})
        .op({.opcode = kRep, .sources = {reg(kConstInt, 0)}})
        .op({.opcode = kRep, .sources = {reg(kConstInt, 0)}})
        .op({.opcode = kMov, .dst = out(kTemp, 0), .sources = {reg(kTemp, 1)}})
        .op({.opcode = kEndrep})
        .op({.opcode = kEndrep})
        .op({.opcode = kEndif})
        .end();
    EXPECT_EQ(listing(s), "vs_3_0\n"
                          "endif\n"
                          "endloop\n"
                          "if b0\n"
                          "mov r0, r1\n"
                          "rep i0\n"
                          "rep i0\n"
                          "  mov r0, r1\n"
                          "endrep\n"
                          "endrep\n"
                          "endif\n");
}

TEST(Disassembler, RegisterNames) {
    struct Case {
        uint8_t type;
        uint16_t number;
        bool pixel;
        const char* name;
    };
    const Case cases[] = {
        {0, 7, false, "r7"},      {1, 2, true, "v2"},        {2, 255, false, "c255"},  {3, 0, false, "a0"},
        {3, 4, true, "t4"},       {4, 0, false, "oPos"},     {4, 1, false, "oFog"},    {4, 2, false, "oPts"},
        {4, 9, false, "oPts"},    {5, 1, false, "oD1"},      {6, 11, false, "o11"},    {7, 3, true, "i3"},
        {8, 2, true, "oC2"},      {9, 0, true, "oDepth"},    {9, 5, true, "oDepth"},   {10, 15, true, "s15"},
        {11, 5, false, "c2053"},  {12, 0, false, "c4096"},   {13, 2047, true, "c8191"}, {14, 6, true, "b6"},
        {15, 0, false, "aL"},     {15, 3, false, "aL"},      {16, 1, true, "half1"},   {17, 0, true, "vPos"},
        {17, 1, true, "vFace"},   {17, 2, true, "misc?"},    {18, 4, false, "l4"},     {19, 0, true, "p0"},
        {20, 5, false, "unk20_5"}, {31, 2047, true, "unk31_2047"},
    };
    for (const Case& c : cases) EXPECT_EQ(registerName(c.type, c.number, c.pixel), c.name) << int(c.type);
}

TEST(Disassembler, SourceModifiers) {
    const char* expected[16] = {
        "r2.yyyy",      "-r2.yyyy",      "r2.yyyy_bias", "-r2.yyyy_bias", "r2.yyyy_bx2",   "-r2.yyyy_bx2",
        "1-r2.yyyy",    "r2.yyyy_x2",    "-r2.yyyy_x2",  "r2.yyyy_dz",    "r2.yyyy_dw",    "r2.yyyy_abs",
        "-r2.yyyy_abs", "!r2.yyyy",      "r2.yyyy_mod14", "r2.yyyy_mod15",
    };
    for (uint8_t m = 0; m < 16; ++m) {
        const SourceOperand s{.type = 0, .number = 2, .swizzle = kYyyy, .modifier = m};
        EXPECT_EQ(formatSource(s, false), expected[m]) << int(m);
    }
}

TEST(Disassembler, RelativeSources) {
    struct Case {
        SourceOperand source;
        bool pixel;
        const char* text;
    };
    const Case cases[] = {
        {{.type = 2, .number = 12, .relative = true, .relativeType = 3}, false, "c[a0.x + 12]"},
        {{.type = 2, .number = 0, .relative = true, .relativeType = 3, .relativeComponent = 2}, false, "c[a0.z + 0]"},
        {{.type = 2, .number = 7, .relative = true, .relativeType = 15}, false, "c[aL.x + 7]"},
        {{.type = 2, .number = 7, .relative = true, .relativeType = 3, .relativeNumber = 1, .relativeComponent = 3},
         false, "c[a1.w + 7]"},
        {{.type = 6, .number = 3, .relative = true, .relativeType = 15}, false, "o[aL.x + 3]"},
        {{.type = 1, .number = 2, .swizzle = 0x00, .modifier = 1, .relative = true, .relativeType = 15}, true,
         "-v[aL.x + 2].xxxx"},
        {{.type = 8, .number = 1, .relative = true, .relativeType = 15}, true, "oC[aL.x + 1]"},
        // Constants of the upper banks keep their whole number.
        {{.type = 11, .number = 5, .relative = true, .relativeType = 3, .relativeComponent = 1}, false,
         "c[a0.y + 2053]"},
        {{.type = 13, .number = 0, .relative = true, .relativeType = 3}, false, "c[a0.x + 6144]"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatSource(c.source, c.pixel), c.text) << c.text;
}

TEST(Disassembler, Destinations) {
    EXPECT_EQ(formatDestination(DestOperand{.type = 0, .number = 3, .writeMask = 0xF}, false), "r3");
    EXPECT_EQ(formatDestination(DestOperand{.type = 0, .number = 3, .writeMask = 0x9}, false), "r3.xw");
    EXPECT_EQ(formatDestination(DestOperand{.type = 0, .number = 3, .writeMask = 0x0}, false), "r3.");
    // Neither the result shift nor the result modifier belongs to the operand text.
    EXPECT_EQ(formatDestination(DestOperand{.type = 3, .number = 0, .writeMask = 0x1, .resultModifier = 1, .shift = -1},
                                false),
              "a0.x");
    EXPECT_EQ(formatDestination(DestOperand{.type = 3, .number = 0, .writeMask = 0xE}, true), "t0.yzw");
}

} // namespace
