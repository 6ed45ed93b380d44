// The GLSL texts the translator writes for operands, instructions and whole
// programs. Whether the texts compile and compute what Direct3D 9 computes
// is checked in tests/render/translated/ShaderTranslateTest.cpp.

#include "render/sm3/Glsl.h"

#include "support/scene/Sm3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qz::testkit::sm3;
using qz::render::sm3::Instruction;
using qz::render::sm3::parseShader;
using qz::render::sm3::ProgramInfo;
using qz::render::sm3::Shader;
using qz::render::sm3::SourceOperand;
namespace glsl = qz::render::sm3::glsl;

Shader parse(const Stream& s) {
    const std::vector<uint8_t> bytes = s.bytes();
    return parseShader(bytes.data(), bytes.size());
}

Src reg(uint8_t type, uint16_t number, uint8_t swz = kXyzw, uint8_t modifier = 0) {
    return Src{.type = type, .number = number, .swizzle = swz, .modifier = modifier};
}
Dst out(uint8_t type, uint16_t number, uint8_t mask = 0xF) { return Dst{.type = type, .number = number, .mask = mask}; }

SourceOperand operand(uint8_t type, uint16_t number, uint8_t swz = 0xE4, uint8_t modifier = 0) {
    SourceOperand s;
    s.type = type;
    s.number = number;
    s.swizzle = swz;
    s.modifier = modifier;
    return s;
}

SourceOperand relativeOperand(uint16_t number, uint8_t addressType, uint8_t component) {
    SourceOperand s = operand(kConst, number);
    s.relative = true;
    s.relativeType = addressType;
    s.relativeComponent = component;
    return s;
}

/// A parsed program with the context the program writer's first pass would
/// give it (only definitions, which the operand texts consult).
struct Program {
    explicit Program(const Stream& s) : shader(parse(s)), ctx(shader, info) {
        for (const Instruction& ins : shader.instructions) {
            if (ins.opcode == kDef) ctx.floatDefs[ins.dest.number] = &ins;
            if (ins.opcode == kDefi) ctx.intDefs[ins.dest.number] = &ins;
            if (ins.opcode == kDefb) ctx.boolDefs[ins.dest.number] = &ins;
            if (ins.opcode == kDcl && ins.dest.type == kSampler)
                info.samplerTypes[ins.dest.number & 15] = ins.textureType ? ins.textureType : 2;
        }
    }
    /// The statement of the last instruction.
    std::string last() {
        int counter = 0;
        return glsl::emitInstruction(ctx, shader.instructions.back(), counter);
    }
    Shader shader;
    ProgramInfo info;
    glsl::Context ctx;
};

template <class F> std::string failureOf(F&& f) {
    try {
        f();
    } catch (const glsl::Fail& e) {
        return e.what();
    }
    return "(no failure)";
}

std::string translate(const Stream& s, bool colorFromVertex = false, ProgramInfo* infoOut = nullptr) {
    const Shader shader = parse(s);
    ProgramInfo info;
    std::string text = qz::render::sm3::translateToGlsl(shader, colorFromVertex, info);
    if (infoOut) *infoOut = info;
    return text;
}

std::string translateFailure(const Stream& s) {
    return failureOf([&] { translate(s); });
}

/// The lines of `text` after the line `after` (exclusive) up to the line
/// `until` (exclusive).
std::vector<std::string> linesBetween(const std::string& text, const std::string& after, const std::string& until) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inside = after.empty();
    for (std::string line; std::getline(in, line);) {
        if (inside && line == until) break;
        if (inside) lines.push_back(line);
        if (line == after) inside = true;
    }
    return lines;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// --- Operands ---------------------------------------------------------------

TEST(Sm3GlslOperands, FloatConstantsMapOntoTheBlocks) {
    struct Case {
        bool pixel;
        uint16_t number;
        const char* text;
    };
    const Case cases[] = {
        {false, 0, "qzObj.v[0]"},
        {false, 7, "qzObj.v[7]"},
        {false, 8, "qzFrame.vs[8]"},
        {false, 22, "((int(qzMat.fixedParams.w) & 1) != 0 ? qzFrame.vs[22] : vec4(0.0))"},
        {false, 25, "qzMat.vs[0]"},
        {false, 59, "qzMat.vs[34]"},
        {false, 60, "qzObj.waves[0]"},
        {false, 63, "qzObj.waves[3]"},
        {false, 64, "qzMat.vs[39]"},
        {false, 65, "qzFrame.vs[65]"},
        {false, 255, "qzFrame.vs[255]"},
        {true, 0, "((int(qzMat.fixedParams.w) & 2) != 0 ? vec4(0.0) : qzFrame.ps[0])"},
        {true, 2, "vec4(qzMat.fixedParams.x)"},
        {true, 3, "qzFrame.ps[3]"},
        {true, 70, "qzFrame.irradiance[min(qzObj.irradiance, 127u) * 7u + 0u]"},
        {true, 76, "qzFrame.irradiance[min(qzObj.irradiance, 127u) * 7u + 6u]"},
        {true, 77, "qzFrame.ps[77]"},
        {true, 98, "vec4(qzMat.fixedParams.y)"},
        {true, 100, "qzMat.ps[0]"},
        {true, 131, "qzMat.ps[31]"},
        {true, 132, "qzObj.inst[0]"},
        {true, 134, "qzObj.inst[2]"},
        {true, 139, "qzMat.ps[39]"},
        {true, 170, "QZ_LIGHT_ROW(0, 5u)"},
        {true, 172, "QZ_LIGHT_ROW(0, 7u)"},
        {true, 173, "QZ_LIGHT_ROW(1, 5u)"},
        {true, 178, "QZ_LIGHT_ROW(0, 0u)"},
        {true, 182, "(QZ_LIGHT_ROW(0, 4u) * qzLightVis[0])"},
        {true, 183, "QZ_LIGHT_ROW(1, 0u)"},
        {true, 207, "(QZ_LIGHT_ROW(5, 4u) * qzLightVis[5])"},
        {true, 212, "(qzFrame.ps[212] * qzSunVis)"},
        {true, 223, "qzFrame.ps[223]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + (c.pixel ? " ps" : " vs"));
        Program p(Stream(c.pixel).end());
        EXPECT_EQ(glsl::registerText(p.ctx, operand(kConst, c.number)), c.text);
    }
}

TEST(Sm3GlslOperands, PixelConstantsReportWhatTheyRead) {
    Program p(Stream(true).end());
    for (uint16_t n : {3, 181, 183, 212}) glsl::registerText(p.ctx, operand(kConst, n));
    EXPECT_EQ(p.ctx.lightSlots, 0u);
    EXPECT_TRUE(p.info.readsSunColor);
    EXPECT_FALSE(p.info.readsC77);
    EXPECT_FALSE(p.info.readsIrradiance);
    for (uint16_t n : {182, 197, 77, 73}) glsl::registerText(p.ctx, operand(kConst, n));
    EXPECT_EQ(p.ctx.lightSlots, 0b1001u); // rows 4 of slots 0 and 3
    EXPECT_TRUE(p.info.readsC77);
    EXPECT_TRUE(p.info.readsIrradiance);
}

TEST(Sm3GlslOperands, DefinedConstantsAndRelativeReads) {
    Program vs(Stream(false).def(out(kConst, 5), {1, 2, 3, 4}).end());
    EXPECT_EQ(glsl::registerText(vs.ctx, operand(kConst, 5)), "c5_def");
    // Relative reads always index the whole register file, even a defined register.
    EXPECT_EQ(glsl::registerText(vs.ctx, relativeOperand(5, kAddress, 0)), "qzFrame.vs[clamp(a0.x + 5, 0, 255)]");
    EXPECT_EQ(glsl::registerText(vs.ctx, relativeOperand(30, kLoop, 0)), "qzFrame.vs[clamp(aL + 30, 0, 255)]");
    Program ps(Stream(true).def(out(kConst, 5), {1, 2, 3, 4}).end());
    EXPECT_EQ(glsl::registerText(ps.ctx, relativeOperand(5, kAddress, 1)), "qzFrame.ps[clamp(a0.y + 5, 0, 223)]");
    // Relative reads of the material block's registers do not set the
    // reader flags either.
    glsl::registerText(ps.ctx, relativeOperand(212, kLoop, 0));
    EXPECT_FALSE(ps.info.readsSunColor);
    EXPECT_EQ(failureOf([&] { glsl::registerText(ps.ctx, relativeOperand(5, kTemp, 0)); }),
              "unsupported relative address register");
}

TEST(Sm3GlslOperands, OtherRegisterTypes) {
    Program vs(Stream(false).defi(out(kConstInt, 1), {3, 0, 1, 0}).end());
    Program ps(Stream(true).defb(out(kConstBool, 7), true).defb(out(kConstBool, 8), false).end());
    EXPECT_EQ(glsl::registerText(vs.ctx, operand(kTemp, 12)), "r12");
    EXPECT_EQ(glsl::registerText(vs.ctx, operand(kInput, 3)), "v3");
    EXPECT_EQ(glsl::registerText(vs.ctx, operand(kAddress, 0)), "vec4(a0)");
    EXPECT_EQ(glsl::registerText(vs.ctx, operand(kOutput, 2)), "o2");
    EXPECT_EQ(glsl::registerText(vs.ctx, operand(kConstInt, 1)), "vec4(i1_def)");
    EXPECT_EQ(glsl::registerText(vs.ctx, operand(kConstInt, 2)), "vec4(qzFrame.vsI[2])");
    EXPECT_EQ(glsl::registerText(ps.ctx, operand(kConstInt, 2)), "vec4(qzFrame.psI[2])");
    EXPECT_EQ(glsl::registerText(ps.ctx, operand(kColorOut, 1)), "oC1");
    EXPECT_EQ(glsl::registerText(ps.ctx, operand(kConstBool, 7)), "vec4(true ? 1.0 : 0.0)");
    EXPECT_EQ(glsl::registerText(ps.ctx, operand(kLoop, 0)), "vec4(float(aL))");
    EXPECT_EQ(glsl::registerText(ps.ctx, operand(kMisc, 0)), "vPos");
    EXPECT_EQ(glsl::registerText(ps.ctx, operand(kMisc, 1)), "vFace");
    EXPECT_EQ(glsl::registerText(ps.ctx, operand(kPredicate, 0)), "vec4(p0)");

    EXPECT_EQ(glsl::boolText(ps.ctx, 7), "true");
    EXPECT_EQ(glsl::boolText(ps.ctx, 8), "false");
    EXPECT_EQ(glsl::boolText(ps.ctx, 2), "QZ_LIGHT(2) != 255u");
    EXPECT_EQ(glsl::boolText(ps.ctx, 6), "((qzFrame.bools.y >> 6u) & 1u) != 0u");
    EXPECT_EQ(glsl::boolText(vs.ctx, 2), "((qzFrame.bools.x >> 2u) & 1u) != 0u");

    EXPECT_EQ(failureOf([&] { glsl::registerText(ps.ctx, operand(kAddress, 0)); }),
              "ps texture registers (SM1/2) are not supported");
    EXPECT_EQ(failureOf([&] { glsl::registerText(ps.ctx, operand(kConst, 224)); }), "PS constant out of range");
    EXPECT_EQ(failureOf([&] { glsl::registerText(vs.ctx, operand(kConst, 256)); }), "VS constant out of range");
    EXPECT_EQ(failureOf([&] { glsl::registerText(vs.ctx, operand(kSampler, 0)); }),
              "unsupported source register type 10");
}

TEST(Sm3GlslOperands, SwizzlesAndModifiers) {
    Program vs(Stream(false).end());
    Program ps(Stream(true).end());
    struct Case {
        uint8_t swizzle, modifier;
        const char* text;
    };
    const Case cases[] = {
        {kXyzw, 0, "r1"},
        {swizzle(0, 0, 0, 0), 0, "(r1).xxxx"},
        {swizzle(3, 2, 1, 0), 0, "(r1).wzyx"},
        {kXyzw, 1, "(-r1)"},
        {kXyzw, 2, "(r1 - 0.5)"},
        {kXyzw, 3, "(0.5 - r1)"},
        {kXyzw, 4, "(2.0 * r1 - 1.0)"},
        {kXyzw, 5, "(1.0 - 2.0 * r1)"},
        {kXyzw, 6, "(1.0 - r1)"},
        {kXyzw, 7, "(2.0 * r1)"},
        {kXyzw, 8, "(-2.0 * r1)"},
        {kXyzw, 11, "abs(r1)"},
        {swizzle(1, 1, 1, 1), 12, "(-abs((r1).yyyy))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(glsl::sourceText(vs.ctx, operand(kTemp, 1, c.swizzle, c.modifier)), c.text);
    }
    EXPECT_EQ(glsl::sourceText(vs.ctx, operand(kConst, 3, swizzle(0, 0, 0, 0), 1)), "(-(qzObj.v[3]).xxxx)");
    EXPECT_EQ(glsl::sourceText(ps.ctx, operand(kConst, 3, kXyzw, 11)), "abs(qzFrame.ps[3])");
    EXPECT_EQ(glsl::scalarText(ps.ctx, operand(kConst, 3, swizzle(1, 1, 1, 1))), "(qzFrame.ps[3]).yyyy.x");
    for (uint8_t modifier : {9, 10, 13, 14})
        EXPECT_EQ(failureOf([&] { glsl::sourceText(vs.ctx, operand(kTemp, 1, kXyzw, modifier)); }),
                  "unsupported source modifier " + std::to_string(modifier));
}

TEST(Sm3GlslOperands, LiteralsComparisonsAndPredicates) {
    struct Float {
        uint32_t bits;
        const char* text;
    };
    for (const Float& f : {Float{0x3F800000, "1.0"}, Float{0x3DCCCCCD, "0.100000001"}, Float{0x80000000, "-0.0"},
                           Float{0x00000000, "0.0"}, Float{0xC2F60000, "-123.0"}, Float{0x7F7FFFFF, "3.40282347e+38"},
                           Float{0x7F800000, "uintBitsToFloat(0x7F800000u)"},
                           Float{0xFF800000, "uintBitsToFloat(0xFF800000u)"},
                           Float{0x7FC00001, "uintBitsToFloat(0x7FC00001u)"}}) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(glsl::floatText(f.bits), f.text);
    }
    // Nine significant digits read back every float exactly.
    for (uint32_t bits : {0x3EAAAAABu, 0x00000001u, 0x4B7FFFFFu, 0x3F7FFFFFu})
        EXPECT_EQ(std::bit_cast<uint32_t>(std::strtof(glsl::floatText(bits).c_str(), nullptr)), bits)
            << glsl::floatText(bits);

    const char* expected[] = {nullptr, ">", "==", ">=", "<", "!=", "<=", nullptr};
    for (uint8_t control = 0; control < 16; ++control) {
        if (const char* text = expected[control & 7]) EXPECT_STREQ(glsl::comparisonText(control), text);
        else EXPECT_EQ(failureOf([&] { glsl::comparisonText(control); }), "bad comparison");
    }

    EXPECT_EQ(glsl::predicateText(operand(kPredicate, 0, swizzle(2, 2, 2, 2), 13)), "!p0.z");
    EXPECT_EQ(glsl::predicateText(operand(kPredicate, 0, swizzle(3, 0, 0, 0))), "p0.w");
    EXPECT_EQ(failureOf([] { glsl::predicateText(operand(kTemp, 0)); }), "predicate is not p0");
}

// --- Instructions -------------------------------------------------------------

TEST(Sm3GlslInstructions, ArithmeticStatements) {
    struct Case {
        bool pixel;
        Op op;
        const char* text;
    };
    const Src r1 = reg(kTemp, 1), r2 = reg(kTemp, 2), r3 = reg(kTemp, 3);
    const Dst r0 = out(kTemp, 0);
    const Case cases[] = {
        {false, {.opcode = kMov, .dst = Dst{.type = kTemp, .mask = 3, .resultModifier = 1}, .sources = {reg(kConst, 0)}},
         "r0.xy = (clamp(qzObj.v[0], 0.0, 1.0)).xy;"},
        {false, {.opcode = kAdd, .dst = out(kTemp, 0, 3), .sources = {r1, r2}}, "r0.xy = (r1 + r2).xy;"},
        {false, {.opcode = 3, .dst = r0, .sources = {r1, r2}}, "r0.xyzw = (r1 - r2).xyzw;"},
        {false, {.opcode = kMad, .dst = r0, .sources = {r1, r2, r3}}, "r0.xyzw = (r1 * r2 + r3).xyzw;"},
        {false, {.opcode = 6, .dst = out(kTemp, 0, 8), .sources = {reg(kTemp, 1, swizzle(2, 2, 2, 2))}},
         "r0.w = (vec4(1.0 / (r1).zzzz.x)).w;"},
        {false, {.opcode = 7, .dst = r0, .sources = {r1}}, "r0.xyzw = (vec4(inversesqrt(abs(r1.x)))).xyzw;"},
        {false, {.opcode = kDp3, .dst = r0, .sources = {r1, r2}}, "r0.xyzw = (vec4(dot((r1).xyz, (r2).xyz))).xyzw;"},
        {false, {.opcode = kDp4, .dst = r0, .sources = {r1, r2}}, "r0.xyzw = (vec4(dot(r1, r2))).xyzw;"},
        {false, {.opcode = 12, .dst = r0, .sources = {r1, r2}}, "r0.xyzw = (vec4(lessThan(r1, r2))).xyzw;"},
        {false, {.opcode = 14, .dst = r0, .sources = {r1}}, "r0.xyzw = (vec4(exp2(r1.x))).xyzw;"},
        {false, {.opcode = 79, .dst = r0, .sources = {r1}}, "r0.xyzw = (vec4(log2(abs(r1.x)))).xyzw;"},
        {false, {.opcode = 18, .dst = r0, .sources = {r1, r2, r3}}, "r0.xyzw = (mix(r3, r2, r1)).xyzw;"},
        {false, {.opcode = 32, .dst = r0, .sources = {r1, r2}}, "r0.xyzw = (vec4(pow(abs(r1.x), r2.x))).xyzw;"},
        {false, {.opcode = 33, .dst = r0, .sources = {r1, r2}},
         "r0.xyzw = (vec4(cross((r1).xyz, (r2).xyz), 0.0)).xyzw;"},
        {false, {.opcode = 37, .dst = out(kTemp, 0, 3), .sources = {r1}},
         "r0.xy = (vec4(cos(r1.x), sin(r1.x), 0.0, 0.0)).xy;"},
        {false, {.opcode = kCmp, .dst = r0, .sources = {r1, r2, r3}},
         "r0.xyzw = (mix(r3, r2, greaterThanEqual(r1, vec4(0.0)))).xyzw;"},
        {true, {.opcode = 90, .dst = r0, .sources = {r1, r2, r3}},
         "r0.xyzw = (vec4(dot((r1).xy, (r2).xy) + r3.x)).xyzw;"},
        {true, {.opcode = 92, .dst = r0, .sources = {r1}}, "r0.xyzw = ((QZ_DFDY_SIGN * dFdy(r1))).xyzw;"},
        {false, {.opcode = 24, .dst = out(kTemp, 0, 3), .sources = {reg(kInput, 0), reg(kConst, 10)}},
         "r0.xy = (vec4(dot((v0).xyz, (qzFrame.vs[10]).xyz), dot((v0).xyz, (qzFrame.vs[11]).xyz), 0.0, 0.0)).xy;"},
        {false, {.opcode = kM4x4, .dst = out(kOutput, 0), .sources = {reg(kInput, 0), reg(kConst, 0, kXyzw, 1)}},
         "o0.xyzw = (vec4(dot((v0), ((-qzObj.v[0]))), dot((v0), ((-qzObj.v[1]))), dot((v0), ((-qzObj.v[2]))), "
         "dot((v0), ((-qzObj.v[3]))))).xyzw;"},
        {false, {.opcode = kMova, .dst = out(kAddress, 0, 1), .sources = {r1}}, "a0.x = ivec4(floor(r1 + 0.5)).x;"},
        {true, {.opcode = kSetp, .dst = out(kPredicate, 0, 1), .sources = {r1, reg(kConst, 3)}, .control = 1},
         "p0.x = greaterThan(r1, qzFrame.ps[3]).x;"},
        {true, {.opcode = kTexkill, .dst = out(kTemp, 1, 7)}, "if (any(lessThan((r1).xyz, vec3(0.0)))) discard;"},
        {true, {.opcode = kTexkill, .dst = out(kTemp, 1, 4)}, "if ((r1).z < 0.0) discard;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Program p(Stream(c.pixel).op(c.op).end());
        EXPECT_EQ(p.last(), c.text);
    }
}

TEST(Sm3GlslInstructions, TextureFetches) {
    struct Case {
        uint8_t textureType;
        Op op;
        const char* text;
    };
    const Src r1 = reg(kTemp, 1), s0 = reg(kSampler, 0);
    const Dst r0 = out(kTemp, 0);
    const Case cases[] = {
        {2, {.opcode = kTexld, .dst = r0, .sources = {r1, s0}}, "r0.xyzw = (texture(s0, (r1).xy)).xyzw;"},
        {4, {.opcode = kTexld, .dst = r0, .sources = {r1, s0}}, "r0.xyzw = (texture(s0, (r1).xyz)).xyzw;"},
        {3, {.opcode = kTexld, .dst = r0, .sources = {r1, s0}, .control = 2},
         "r0.xyzw = (texture(s0, (r1).xyz, (r1).w)).xyzw;"},
        {2, {.opcode = kTexld, .dst = r0, .sources = {r1, s0}, .control = 1}, "r0.xyzw = (textureProj(s0, r1)).xyzw;"},
        {2, {.opcode = kTexld, .dst = out(kTemp, 0, 1), .sources = {r1, reg(kSampler, 0, swizzle(3, 3, 3, 3))}},
         "r0.x = ((texture(s0, (r1).xy)).wwww).x;"},
        {2, {.opcode = kTexldl, .dst = r0, .sources = {r1, s0}}, "r0.xyzw = (textureLod(s0, (r1).xy, (r1).w)).xyzw;"},
        {2, {.opcode = 93, .dst = r0, .sources = {r1, s0, reg(kTemp, 2), reg(kTemp, 3)}},
         "r0.xyzw = (textureGrad(s0, (r1).xy, (r2).xy, (r3).xy)).xyzw;"},
        {3, {.opcode = 93, .dst = r0, .sources = {r1, s0, reg(kTemp, 2), reg(kTemp, 3)}},
         "r0.xyzw = (textureGrad(s0, (r1).xyz, (r2).xyz, (r3).xyz)).xyzw;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Program p(Stream(true).dclSampler(0, c.textureType).op(c.op).end());
        EXPECT_EQ(p.last(), c.text);
    }

    // Cookie and shadow kinds come from the program writer's retyping.
    Program cookie(Stream(true).dclSampler(13, 2).op({.opcode = kTexld, .dst = r0, .sources = {r1, reg(kSampler, 13)}}).end());
    cookie.info.samplerTypes[13] = 5;
    EXPECT_EQ(cookie.last(), "r0.xyzw = (qzCookie(s13, vec4((r1).xy, 0.0, 1.0), 1u)).xyzw;");
    Program shadow(Stream(true).dclSampler(5, 2).op({.opcode = kTexldl, .dst = r0, .sources = {r1, reg(kSampler, 5)}}).end());
    shadow.info.samplerTypes[5] = 6;
    EXPECT_EQ(shadow.last(),
              "r0.xyzw = (vec4(qzFrame.bools.z != 0u ? textureLod(s5, (r1).xyz, 0.0) : 1.0)).xyzw;");
}

TEST(Sm3GlslInstructions, ControlFlowLines) {
    struct Case {
        Op op;
        const char* text;
    };
    const Case cases[] = {
        {{.opcode = kRep, .sources = {reg(kConstInt, 0)}},
         "for (int qzRep0 = 0; qzRep0 < int(vec4(qzFrame.psI[0]).x); ++qzRep0) {"},
        {{.opcode = kLoopOp, .sources = {reg(kLoop, 0), reg(kConstInt, 1)}},
         "aL = int(vec4(qzFrame.psI[1]).y); for (int qzLoop0 = 0; qzLoop0 < int(vec4(qzFrame.psI[1]).x); ++qzLoop0, "
         "aL += int(vec4(qzFrame.psI[1]).z)) {"},
        {{.opcode = kEndloop}, "}"},
        {{.opcode = kEndrep}, "}"},
        {{.opcode = kEndif}, "}"},
        {{.opcode = kElse}, "} else {"},
        {{.opcode = kBreak}, "break;"},
        {{.opcode = kIf, .sources = {reg(kConstBool, 9)}}, "if (((qzFrame.bools.y >> 9u) & 1u) != 0u) {"},
        {{.opcode = kIf, .sources = {reg(kPredicate, 0, swizzle(1, 1, 1, 1), 13)}}, "if (!p0.y) {"},
        {{.opcode = kIfc, .sources = {reg(kTemp, 0), reg(kConst, 4, swizzle(1, 1, 1, 1))}, .control = 4},
         "if (r0.x < (qzFrame.ps[4]).yyyy.x) {"},
        {{.opcode = kBreakc, .sources = {reg(kTemp, 0), reg(kTemp, 1)}, .control = 5}, "if (r0.x != r1.x) break;"},
        {{.opcode = kBreakp, .sources = {reg(kPredicate, 0)}}, "if (p0.x) break;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Program p(Stream(true).op(c.op).end());
        EXPECT_EQ(p.last(), c.text);
    }

    // loop and rep share one counter.
    Program p(Stream(true)
                  .op({.opcode = kLoopOp, .sources = {reg(kLoop, 0), reg(kConstInt, 0)}})
                  .op({.opcode = kEndloop})
                  .op({.opcode = kRep, .sources = {reg(kConstInt, 0)}})
                  .end());
    int counter = 0;
    EXPECT_NE(glsl::emitInstruction(p.ctx, p.shader.instructions[0], counter).find("qzLoop0"), std::string::npos);
    glsl::emitInstruction(p.ctx, p.shader.instructions[1], counter);
    EXPECT_NE(glsl::emitInstruction(p.ctx, p.shader.instructions[2], counter).find("qzRep1"), std::string::npos);
    EXPECT_EQ(counter, 2);
}

TEST(Sm3GlslInstructions, Failures) {
    struct Case {
        bool pixel;
        uint8_t samplerType; ///< 0: no sampler declared
        Op op;
        const char* error;
    };
    const Src r1 = reg(kTemp, 1), s0 = reg(kSampler, 0);
    const Dst r0 = out(kTemp, 0);
    const Case cases[] = {
        {false, 0, {.opcode = kCall, .sources = {reg(18, 0)}}, "unsupported opcode call"},
        {false, 0, {.opcode = kRet}, "unsupported opcode ret"},
        {true, 0, {.opcode = 80, .dst = r0, .sources = {r1, r1, r1}}, "unsupported opcode cnd"},
        {true, 0, {.opcode = 64, .dst = r0}, "unsupported opcode texcoord"},
        {true, 0, {.opcode = kPhase}, "unsupported opcode phase"},
        {false, 0, {.opcode = kMul, .dst = r0, .sources = {r1}}, "missing operands for mul"},
        {false, 0, {.opcode = kMad, .dst = r0, .sources = {r1, r1}}, "missing operands for mad"},
        {true, 0, {.opcode = 93, .dst = r0, .sources = {r1, s0, r1}}, "missing operands for texldd"},
        {false, 0, {.opcode = kMov, .dst = Dst{.type = kTemp, .shift = 1}, .sources = {r1}},
         "result shift (SM1) not supported"},
        {false, 0, {.opcode = kMov, .dst = Dst{.type = kTemp, .shift = -1}, .sources = {r1}},
         "result shift (SM1) not supported"},
        {false, 0, {.opcode = kMov, .dst = out(kConst, 0), .sources = {r1}}, "unsupported destination register type 2"},
        {true, 2, {.opcode = kTexld, .dst = r0, .sources = {r1, r1}}, "texture op without sampler"},
        {true, 3, {.opcode = kTexld, .dst = r0, .sources = {r1, s0}, .control = 1},
         "projected fetch from non-2D sampler"},
        {true, 2, {.opcode = kSetp, .dst = out(kPredicate, 0), .sources = {r1, r1}, .control = 0}, "bad comparison"},
        {true, 2, {.opcode = kIfc, .sources = {r1, r1}, .control = 7}, "bad comparison"},
        {true, 2, {.opcode = kIf, .sources = {r1}}, "predicate is not p0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Stream s(c.pixel);
        if (c.samplerType) s.dclSampler(0, c.samplerType);
        Program p(s.op(c.op).end());
        EXPECT_EQ(failureOf([&] { p.last(); }), c.error);
    }
    Program shadow(Stream(true).dclSampler(0, 2).op({.opcode = kTexld, .dst = r0, .sources = {r1, s0}}).end());
    shadow.info.samplerTypes[0] = 6;
    EXPECT_EQ(failureOf([&] { shadow.last(); }), "non-compare fetch from the shadow map");
}

// The set the survey of the asset tool reports against must be the set the
// instruction writer really handles: every opcode number is tried.
TEST(Sm3GlslInstructions, TranslatedOpcodesAreExactlyTheHandledOnes) {
    Program p(Stream(true).dclSampler(0, kTexture2d).end());
    const std::set<unsigned> readByTheProgramWriter = {kNop, kDcl, kDef, kDefi, kDefb};
    unsigned translated = 0;
    for (unsigned opcode = 0; opcode <= 0xFFFF; ++opcode) {
        Instruction ins;
        ins.opcode = uint16_t(opcode);
        ins.control = 4; // a valid comparison for ifc, breakc and setp
        ins.hasDest = true;
        ins.sources = {operand(kTemp, 1), operand(kSampler, 0), operand(kTemp, 2), operand(kTemp, 3)};
        int counter = 0;
        const std::string failure = failureOf([&] { glsl::emitInstruction(p.ctx, ins, counter); });
        const bool written = failure.rfind("unsupported opcode ", 0) != 0;
        const bool expected = written || readByTheProgramWriter.count(opcode) != 0;
        EXPECT_EQ(qz::render::sm3::translatesOpcode(uint16_t(opcode)), expected) << opcode << ": " << failure;
        translated += expected;
    }
    EXPECT_EQ(translated, 58u); // 45 of opcodes 0-48 (not call, callnz, ret, label), 13 of 64-96

    // The program writer refuses the others before writing anything.
    Stream bump(true);
    bump.dclSampler(0, kTexture2d).op({.opcode = 67, .dst = out(kTemp, 0), .sources = {reg(kSampler, 0)}});
    EXPECT_EQ(translateFailure(bump.end()), "unsupported opcode texbem");
}

// --- Programs ---------------------------------------------------------------

/// The pixel program of the worked example: texld of s0 at texture
/// coordinate 0, moved to colour output 0.
Stream texturedPixel() {
    Stream s(true);
    s.dcl(kUsageTexcoord, 0, out(kInput, 0)).dclSampler(0, kTexture2d);
    s.op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kInput, 0), reg(kSampler, 0)}});
    s.op({.opcode = kMov, .dst = out(kColorOut, 0), .sources = {reg(kTemp, 0)}});
    return s.end();
}

TEST(Sm3GlslProgram, PixelProgramWorkedExample) {
    ProgramInfo info;
    const std::string text = translate(texturedPixel(), false, &info);
    ASSERT_EQ(text.rfind("#version 450\n#ifdef QZ_VULKAN\n", 0), 0u);
    const std::vector<std::string> expected = {
        "QZ_SAMPLER(0) uniform sampler2D s0;",
        "layout(location = 0) in vec4 qzVar0;",
        "layout(location = 0) out vec4 qzColor;",
        "#ifdef QZ_SUN",
        "float qzSunBegin(bool sunLit);",
        "vec4 qzSunEnd(vec4 c);",
        "void qzLightsBegin(uint slots, out float vis[6]);",
        "#endif",
        "void main() {",
        "#ifdef QZ_SUN",
        "    float qzSunVis = qzSunBegin(false);",
        "#else",
        "    const float qzSunVis = 1.0;",
        "#endif",
        "    vec4 v0 = qzVar0;",
        "    vec4 oC0 = vec4(0.0);",
        "    vec4 r0 = vec4(0.0);",
        "    r0.xyzw = (texture(s0, (v0).xy)).xyzw;",
        "    oC0.xyzw = (r0).xyzw;",
        "    qzColor = oC0;",
        "#ifdef QZ_SUN",
        "    qzColor = qzSunEnd(qzColor);",
        "#endif",
        "    if (qzMat.fixedParams.z >= 0.0 && qzColor.a < qzMat.fixedParams.z) discard; // D3DRS_ALPHAREF test",
        "    if (qzObj.opacity < 1.0) qzColor.a = ((int(qzMat.fixedParams.w) & 8) != 0 ? 1.0 : qzColor.a) * "
        "qzObj.opacity;",
        "}",
    };
    EXPECT_EQ(linesBetween(text, "#define QZ_LIGHT_ROW(s, r) qzFrame.lights[min(QZ_LIGHT(s), 63u) * 9u + (r)]", ""),
              expected);
    EXPECT_EQ(info.samplerMask, 1u);
    EXPECT_EQ(info.samplerTypes[0], 2u);
    EXPECT_EQ(info.attributeMask, 0u);
    EXPECT_FALSE(info.readsSunColor);
}

TEST(Sm3GlslProgram, PixelProgramPrologueAndEpilogue) {
    // No colour output at all, light and sun reads, vPos, vFace, depth, centroid input.
    Stream s(true);
    s.dcl(kUsageColor, 1, Dst{.type = kInput, .number = 2, .resultModifier = 4});
    s.dcl(11, 0, out(kInput, 4));
    s.dcl(0, 0, out(kMisc, 0)).dcl(0, 0, out(kMisc, 1));
    s.op({.opcode = kMul, .dst = out(kTemp, 3), .sources = {reg(kConst, 187), reg(kConst, 212)}});
    s.op({.opcode = kMov, .dst = out(kDepthOut, 0, 1), .sources = {reg(kMisc, 0)}});
    ProgramInfo info;
    const std::string text = translate(s.end(), false, &info);
    EXPECT_NE(text.find("layout(location = 9) centroid in vec4 qzVar9;\n"), std::string::npos);
    EXPECT_NE(text.find("layout(location = 10) in vec4 qzVar10;\n"), std::string::npos);
    const std::vector<std::string> prologue = {
        "#ifdef QZ_SUN",
        "    float qzSunVis = qzSunBegin(true);",
        "#else",
        "    const float qzSunVis = 1.0;",
        "#endif",
        "#ifdef QZ_SUN",
        "    float qzLightVis[6];",
        "    qzLightsBegin(2u, qzLightVis);",
        "#else",
        "    const float qzLightVis[6] = float[6](1.0, 1.0, 1.0, 1.0, 1.0, 1.0);",
        "#endif",
        "    vec4 v2 = qzVar9;",
        "    vec4 v4 = qzVar10;",
        "    vec4 vPos = vec4(gl_FragCoord.x - 0.5, (QZ_DFDY_SIGN > 0.0 ? gl_FragCoord.y : qzFrame.screen.y - "
        "gl_FragCoord.y) - 0.5, 0.0, 0.0);",
        "    vec4 vFace = vec4(gl_FrontFacing ? -1.0 : 1.0);",
        "    vec4 oC0 = vec4(0.0);",
        "    vec4 oDepth = vec4(gl_FragCoord.z);",
        "    vec4 r0 = vec4(0.0);",
        "    vec4 r1 = vec4(0.0);",
        "    vec4 r2 = vec4(0.0);",
        "    vec4 r3 = vec4(0.0);",
        "    r3.xyzw = ((QZ_LIGHT_ROW(1, 4u) * qzLightVis[1]) * (qzFrame.ps[212] * qzSunVis)).xyzw;",
        "    oDepth.x = (vPos).x;",
        "    qzColor = oC0;",
    };
    EXPECT_EQ(linesBetween(text, "void main() {", "#ifdef QZ_SUN").size(), 0u); // the sun block comes first
    const std::vector<std::string> lines = linesBetween(text, "void main() {", "}");
    ASSERT_GE(lines.size(), prologue.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(prologue.size())), prologue);
    EXPECT_EQ(lines.back(), "    gl_FragDepth = oDepth.x;");
    EXPECT_TRUE(info.readsSunColor);

    Stream bad(true);
    bad.dcl(kUsagePosition, 0, out(kInput, 0)).end();
    EXPECT_EQ(translateFailure(bad), "unsupported PS input usage 0");
}

TEST(Sm3GlslProgram, SamplerRetyping) {
    const auto program = [](std::vector<CtabConstant> constants, bool alsoTexld) {
        Stream s(true);
        s.ctab(Ctab{.target = "ps_3_0", .constants = std::move(constants)});
        s.dclSampler(5, kTexture2d).dclSampler(12, kTexture2d).dclSampler(13, kTexture2d).dclSampler(14, kTextureCube);
        s.op({.opcode = kTexldl, .dst = out(kTemp, 0), .sources = {reg(kTemp, 1), reg(kSampler, 5)}});
        if (alsoTexld) s.op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kTemp, 1), reg(kSampler, 5)}});
        s.op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kTemp, 1), reg(kSampler, 12)}});
        s.op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kTemp, 1), reg(kSampler, 13)}});
        return s.end();
    };
    const CtabConstant shadow{.name = "ShadowMapSampler", .registerSet = 3, .registerIndex = 5};
    const CtabConstant cookies{.name = "ModulationMapSamplers", .registerSet = 3, .registerIndex = 12, .registerCount = 2};

    ProgramInfo info;
    std::string text = translate(program({shadow, cookies}, false), false, &info);
    EXPECT_NE(text.find("QZ_SAMPLER(5) uniform sampler2DShadow s5;\n"), std::string::npos);
    EXPECT_NE(text.find("QZ_SAMPLER(12) uniform sampler2DArray s12;\n"), std::string::npos);
    EXPECT_NE(text.find("QZ_SAMPLER(13) uniform sampler2DArray s13;\n"), std::string::npos);
    EXPECT_NE(text.find("QZ_SAMPLER(14) uniform samplerCube s14;\n"), std::string::npos);
    EXPECT_EQ(count(text, "vec4 qzCookie(sampler2DArray s, vec4 c, uint slot) {"), 1u);
    EXPECT_NE(text.find("qzCookie(s12, vec4((r1).xy, 0.0, 1.0), 0u)"), std::string::npos);
    EXPECT_EQ(info.samplerMask, (1u << 5) | (1u << 12) | (1u << 13) | (1u << 14));
    EXPECT_EQ(info.samplerTypes[5], 6u);
    EXPECT_EQ(info.samplerTypes[12], 5u);
    EXPECT_EQ(info.samplerTypes[14], 3u);

    // A texld of the shadow sampler keeps it 2D; a wrong register set, a
    // cookie range that misses 13, or no table at all retype nothing.
    text = translate(program({shadow, cookies}, true), false, &info);
    EXPECT_NE(text.find("QZ_SAMPLER(5) uniform sampler2D s5;\n"), std::string::npos);
    CtabConstant floatSet = shadow;
    floatSet.registerSet = 2;
    CtabConstant only12 = cookies;
    only12.registerCount = 1;
    translate(program({floatSet, only12}, false), false, &info);
    EXPECT_EQ(info.samplerTypes[5], 2u);
    EXPECT_EQ(info.samplerTypes[12], 5u);
    EXPECT_EQ(info.samplerTypes[13], 2u);
    text = translate(program({}, false), false, &info);
    EXPECT_EQ(text.find("qzCookie"), std::string::npos);
}

// A sampler whose declaration carries a texture type the format does not
// define (damaged byte code) is a 2D sampler, in the declaration and in
// what the renderer is told: it never poses as the cookie array (5) or the
// shadow atlas (6).
TEST(Sm3GlslProgram, UnknownSamplerTypesAre2d) {
    for (const uint8_t type : {uint8_t(1), uint8_t(5), uint8_t(6), uint8_t(14)}) {
        SCOPED_TRACE(int(type));
        Stream s(true);
        s.dclSampler(0, type);
        s.op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kTemp, 1), reg(kSampler, 0)}});
        ProgramInfo info;
        const std::string text = translate(s.end(), false, &info);
        EXPECT_NE(text.find("QZ_SAMPLER(0) uniform sampler2D s0;\n"), std::string::npos);
        EXPECT_EQ(info.samplerTypes[0], 2);
    }
}

TEST(Sm3GlslProgram, VertexProgramInterface) {
    Stream s(false);
    s.dcl(kUsagePosition, 0, out(kInput, 0)).dcl(kUsageNormal, 0, out(kInput, 1));
    s.dcl(kUsageTexcoord, 1, out(kInput, 2)).dcl(kUsageColor, 0, out(kInput, 3));
    s.dcl(1, 0, out(kInput, 4)); // blend weights
    s.dcl(kUsageTexcoord, 2, out(kInput, 5));
    s.dcl(kUsagePosition, 0, out(kOutput, 0)).dcl(kUsageTexcoord, 3, out(kOutput, 1));
    s.dcl(kUsageColor, 0, out(kOutput, 2)).dcl(11, 0, out(kOutput, 3)).dcl(4, 0, out(kOutput, 4));
    s.op({.opcode = kM4x4, .dst = out(kOutput, 0), .sources = {reg(kInput, 0), reg(kConst, 0)}});
    s.op({.opcode = kMov, .dst = out(kOutput, 6), .sources = {reg(kInput, 4)}}); // written, never declared
    ProgramInfo info;
    const std::string text = translate(s.end(), true, &info);
    for (const char* line : {"invariant gl_Position;\n", "layout(location = 0) in vec4 qzAttr0;\n",
                             "layout(location = 1) in vec4 qzAttr1;\n", "layout(location = 5) in vec4 qzAttr5;\n",
                             "    vec4 v4 = vec4(0.0, 0.0, 0.0, 1.0); // unsupplied input\n",
                             "    vec4 v5 = vec4(0.0, 0.0, 0.0, 1.0); // unsupplied input\n",
                             "layout(location = 3) out vec4 qzVar3;\n", "layout(location = 8) out vec4 qzVar8;\n",
                             "layout(location = 10) out vec4 qzVar10;\n", "    vec4 o4 = vec4(0.0);\n",
                             "    vec4 o6 = vec4(0.0);\n", "    qzVar8 = qzAttr4;\n", "    qzVar3 = o1;\n",
                             "    gl_Position = o0;\n#ifndef QZ_VULKAN\n"
                             "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n#endif\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The colour attribute is declared once although it is both input and looked up.
    EXPECT_EQ(count(text, "in vec4 qzAttr4;"), 1u);
    EXPECT_EQ(text.find("qzVar6"), std::string::npos);
    EXPECT_EQ(info.attributeMask, 1 | 2 | 16 | 32);

    // Without the colour input the lookup declares the attribute itself.
    Stream lookup(false);
    lookup.dcl(kUsageColor, 0, out(kOutput, 0));
    const std::string lookupText = translate(lookup.end(), true, &info);
    EXPECT_EQ(count(lookupText, "layout(location = 4) in vec4 qzAttr4;\n"), 1u);
    EXPECT_EQ(info.attributeMask, 16);
    EXPECT_NE(translate(lookup, false).find("    qzVar8 = o0;\n"), std::string::npos);

    Stream secondPosition(false);
    secondPosition.dcl(kUsagePosition, 1, out(kOutput, 0));
    EXPECT_EQ(translateFailure(secondPosition.end()), "unsupported VS output usage 0");
    Stream normalOut(false);
    normalOut.dcl(kUsageNormal, 0, out(kOutput, 0));
    EXPECT_EQ(translateFailure(normalOut.end()), "unsupported VS output usage 3");
}

TEST(Sm3GlslProgram, LocalsAndIndentation) {
    Stream s(false);
    s.def(out(kConst, 9), {1.0f, -0.5f, 0.1f, 2e20f}).def(out(kConst, 3), {0, 0, 0, 0});
    s.defi(out(kConstInt, 0), {4, -2, 1, 0}).defb(out(kConstBool, 1), true);
    s.op({.opcode = kMova, .dst = out(kAddress, 0, 1), .sources = {reg(kTemp, 0)}});
    s.op({.opcode = kLoopOp, .sources = {reg(kLoop, 0), reg(kConstInt, 0)}});
    s.op({.opcode = kIf, .sources = {reg(kConstBool, 1)}});
    s.op({.opcode = kSetp, .dst = out(kPredicate, 0), .sources = {reg(kTemp, 0), reg(kConst, 9)}, .control = 2});
    s.op({.opcode = kElse});
    s.op({.opcode = kMov, .dst = out(kTemp, 0), .predicate = reg(kPredicate, 0), .sources = {reg(kTemp, 1)}});
    s.op({.opcode = kEndif});
    s.op({.opcode = kEndloop});
    s.op({.opcode = kBreak});
    s.op({.opcode = kNop});
    const std::vector<std::string> expected = {
        "    vec4 r0 = vec4(0.0);",
        "    vec4 r1 = vec4(0.0);",
        "    ivec4 a0 = ivec4(0);",
        "    int aL = 0;",
        "    bvec4 p0 = bvec4(false);",
        "    const vec4 c3_def = vec4(0.0, 0.0, 0.0, 0.0);",
        "    const vec4 c9_def = vec4(1.0, -0.5, 0.100000001, 2.00000004e+20);",
        "    const ivec4 i0_def = ivec4(4, -2, 1, 0);",
        "    a0.x = ivec4(floor(r0 + 0.5)).x;",
        "    aL = int(vec4(i0_def).y); for (int qzLoop0 = 0; qzLoop0 < int(vec4(i0_def).x); ++qzLoop0, aL += "
        "int(vec4(i0_def).z)) {",
        "        if (true) {",
        "            p0.xyzw = equal(r0, c9_def).xyzw;",
        "        } else {",
        "            if (p0.x) { r0.xyzw = (r1).xyzw; }",
        "        }",
        "    }",
        "    break;",
    };
    EXPECT_EQ(linesBetween(translate(s.end()), "void main() {", "}"), expected);

    // An unbalanced closing line never indents below one level.
    Stream unbalanced(true);
    unbalanced.op({.opcode = kEndif}).op({.opcode = kMov, .dst = out(kColorOut, 0), .sources = {reg(kTemp, 0)}});
    const std::string text = translate(unbalanced.end());
    EXPECT_NE(text.find("\n    }\n    oC0.xyzw = (r0).xyzw;\n"), std::string::npos);
}

TEST(Sm3GlslProgram, FailuresAbandonTheProgram) {
    Stream s(true);
    s.op({.opcode = kMov, .dst = out(kColorOut, 0), .sources = {reg(kConst, 230)}});
    EXPECT_EQ(translateFailure(s.end()), "PS constant out of range");
    Stream call(false);
    call.op({.opcode = kCall, .sources = {reg(18, 0)}});
    EXPECT_EQ(translateFailure(call.end()), "unsupported opcode call");
}

} // namespace
