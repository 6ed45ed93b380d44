// One shader-model-3 program as one GLSL 4.50 shader: the declarations both
// renderers rely on (uniform blocks, samplers, attributes, varyings), main()
// with the program's registers as locals, the translated instructions and
// the hand-over of the results. QZ_VULKAN switches binding numbers and two
// conventions; QZ_SUN switches the sun and light-visibility hooks on.

#include "formats/sm3/Opcode.h"
#include "formats/sm3/Operands.h"
#include "render/sm3/Glsl.h"

#include <algorithm>
#include <string>

namespace qz::render::sm3 {
namespace glsl {
namespace {

using std::string;
using std::to_string;

constexpr uint16_t kOpLoop = 27, kOpEndloop = 29, kOpEndrep = 39, kOpIf = 40, kOpIfc = 41, kOpElse = 42,
                   kOpEndif = 43, kOpTexld = 66, kOpTexldl = 95;

constexpr uint8_t kUsagePosition = 0, kUsagePointSize = 4, kUsageTexcoord = 5, kUsageFog = 11;
constexpr uint8_t kKind2d = 2, kKindCookie = 5, kKindShadow = 6;
constexpr uint8_t kConstantSetSampler = 3;
constexpr uint8_t kColourAttribute = 4;
constexpr uint8_t kColourAttributeBit = 16;

constexpr const char* kHeader =
    "#version 450\n"
    "#ifdef QZ_VULKAN\n"
    "#define QZ_UBO(s, b, gl) layout(std140, set = s, binding = b)\n"
    "#define QZ_SAMPLER(n) layout(set = 1, binding = 1 + n)\n"
    "#define QZ_DFDY_SIGN 1.0\n"
    "#else\n"
    "#define QZ_UBO(s, b, gl) layout(std140, binding = gl)\n"
    "#define QZ_SAMPLER(n) layout(binding = n)\n"
    "#define QZ_DFDY_SIGN -1.0\n"
    "#endif\n"
    "QZ_UBO(0, 0, 0) uniform QzFrame { vec4 vs[256]; vec4 ps[224]; ivec4 vsI[16]; ivec4 psI[16]; uvec4 bools; "
    "vec4 screen; vec4 lights[576]; vec4 irradiance[896]; } qzFrame;\n"
    "QZ_UBO(1, 0, 1) uniform QzMaterial { vec4 vs[40]; vec4 ps[40]; vec4 fixedParams; } qzMat;\n"
    "#ifdef QZ_VULKAN\n"
    "layout(push_constant) uniform QzObject { vec4 v[8]; uvec2 lightSet; float opacity; uint irradiance; "
    "vec4 inst[3]; vec4 waves[4]; } qzObj;\n"
    "#else\n"
    "layout(std140, binding = 2) uniform QzObject { vec4 v[8]; uvec2 lightSet; float opacity; uint irradiance; "
    "vec4 inst[3]; vec4 waves[4]; } qzObj;\n"
    "#endif\n"
    "// Light table index of PS light slot s (0-5), 255 = slot empty.\n"
    "#define QZ_LIGHT(s) ((qzObj.lightSet[(s) >> 2] >> (8u * uint((s) & 3))) & 255u)\n"
    "// Row r of light slot s's table entry (9 rows per light: ShaderTranslate).\n"
    "#define QZ_LIGHT_ROW(s, r) qzFrame.lights[min(QZ_LIGHT(s), 63u) * 9u + (r)]\n";

constexpr const char* kCookieFunction =
    "vec4 qzCookie(sampler2DArray s, vec4 c, uint slot) {\n"
    "    float layer = QZ_LIGHT_ROW(slot, 8u).x;\n"
    "    return layer < 0.0 ? vec4(1.0) : texture(s, vec3(c.xy / c.w, layer));\n"
    "}\n";

/// Counts the registers an operand of an instruction touches.
void noteRegister(Context& ctx, uint8_t type, uint16_t number) {
    switch (type) {
    case kRegTemp:
        if (number + 1 > ctx.tempCount) ctx.tempCount = number + 1;
        break;
    case kRegAddress:
        if (!ctx.shader.pixel) ctx.usesAddress = true;
        break;
    case kRegOutput: ctx.outputs.emplace(number, nullptr); break;
    case kRegColorOut:
        if (number + 1 > ctx.colorOutputCount) ctx.colorOutputCount = number + 1;
        break;
    case kRegDepthOut: ctx.writesDepth = true; break;
    case kRegLoop: ctx.usesLoopCounter = true; break;
    case kRegPredicate: ctx.usesPredicate = true; break;
    default: break;
    }
}

void firstPass(Context& ctx) {
    ProgramInfo& info = ctx.info;
    for (const Instruction& ins : ctx.shader.instructions) {
        if (ins.opcode == kOpDcl) {
            const uint16_t n = ins.dest.number;
            switch (ins.dest.type) {
            case kRegSampler:
                info.samplerMask = uint16_t(info.samplerMask | 1u << (n % 16));
                // Cube (3) and volume (4) as declared; every other texture
                // type, unknown ones included, is a 2D sampler. The cookie
                // and shadow kinds come only from the retyping below.
                info.samplerTypes[n % 16] =
                    ins.textureType == 3 || ins.textureType == 4 ? ins.textureType : kKind2d;
                break;
            case kRegInput: ctx.inputs[n] = &ins; break;
            case kRegOutput: ctx.outputs[n] = &ins; break;
            case kRegMisc: ctx.misc.insert(n); break;
            default: break;
            }
            continue;
        }
        if (ins.opcode == kOpDef) ctx.floatDefs[ins.dest.number] = &ins;
        if (ins.opcode == kOpDefi) ctx.intDefs[ins.dest.number] = &ins;
        if (ins.opcode == kOpDefb) ctx.boolDefs[ins.dest.number] = &ins;
        if (ins.opcode == kOpLoop) ctx.usesLoopCounter = true;
        if (ins.hasDest) noteRegister(ctx, ins.dest.type, ins.dest.number);
        for (const SourceOperand& src : ins.sources) {
            noteRegister(ctx, src.type, src.number);
            if (src.relative) noteRegister(ctx, src.relativeType, src.relativeNumber);
        }
    }
}

const ConstantInfo* samplerConstant(const Shader& shader, const char* name) {
    for (const ConstantInfo& c : shader.constants)
        if (c.name == name && c.registerSet == kConstantSetSampler) return &c;
    return nullptr;
}

bool declared2d(const ProgramInfo& info, unsigned s) {
    return (info.samplerMask >> s & 1u) != 0 && info.samplerTypes[s] == kKind2d;
}

/// Pixel programs: the light cookies and the shadow map, named by the
/// constant table, get sampler kinds of their own.
void retypeSamplers(Context& ctx) {
    ProgramInfo& info = ctx.info;
    if (const ConstantInfo* cookies = samplerConstant(ctx.shader, "ModulationMapSamplers")) {
        for (unsigned s : {12u, 13u})
            if (s >= cookies->registerIndex && s < unsigned(cookies->registerIndex) + cookies->registerCount &&
                declared2d(info, s))
                info.samplerTypes[s] = kKindCookie;
    }
    if (const ConstantInfo* shadow = samplerConstant(ctx.shader, "ShadowMapSampler")) {
        const unsigned s = shadow->registerIndex;
        if (s > 15 || !declared2d(info, s)) return;
        bool lod = false, plain = false;
        for (const Instruction& ins : ctx.shader.instructions) {
            if (ins.sources.size() < 2 || ins.sources[1].type != kRegSampler || ins.sources[1].number != s) continue;
            lod = lod || ins.opcode == kOpTexldl;
            plain = plain || ins.opcode == kOpTexld;
        }
        if (lod && !plain) info.samplerTypes[s] = kKindShadow;
    }
}

const char* samplerType(uint8_t kind) {
    switch (kind) {
    case 3: return "samplerCube";
    case 4: return "sampler3D";
    case kKindCookie: return "sampler2DArray";
    case kKindShadow: return "sampler2DShadow";
    default: return "sampler2D";
    }
}

void writePixelInterface(Context& ctx, string& d, string& p, string& e) {
    for (const auto& [n, dcl] : ctx.inputs) {
        int location = 0;
        switch (dcl->usage) {
        case kUsageTexcoord: location = dcl->usageIndex; break;
        case kUsageColor: location = 8 + dcl->usageIndex; break;
        case kUsageFog: location = 10; break;
        default: throw Fail("unsupported PS input usage " + to_string(dcl->usage));
        }
        const string l = to_string(location);
        d += "layout(location = " + l + ") " + ((dcl->dest.resultModifier & kResultCentroid) ? "centroid " : "") +
             "in vec4 qzVar" + l + ";\n";
        p += "    vec4 v" + to_string(n) + " = qzVar" + l + ";\n";
    }
    if (ctx.misc.count(0))
        p += "    vec4 vPos = vec4(gl_FragCoord.x - 0.5, (QZ_DFDY_SIGN > 0.0 ? gl_FragCoord.y : qzFrame.screen.y - "
             "gl_FragCoord.y) - 0.5, 0.0, 0.0);\n";
    if (ctx.misc.count(1)) p += "    vec4 vFace = vec4(gl_FrontFacing ? -1.0 : 1.0);\n";
    d += "layout(location = 0) out vec4 qzColor;\n"
         "#ifdef QZ_SUN\n"
         "float qzSunBegin(bool sunLit);\n"
         "vec4 qzSunEnd(vec4 c);\n"
         "void qzLightsBegin(uint slots, out float vis[6]);\n"
         "#endif\n";
    for (int j = 0; j < std::max(ctx.colorOutputCount, 1); ++j) p += "    vec4 oC" + to_string(j) + " = vec4(0.0);\n";
    if (ctx.writesDepth) p += "    vec4 oDepth = vec4(gl_FragCoord.z);\n";
    e += "    qzColor = oC0;\n"
         "#ifdef QZ_SUN\n"
         "    qzColor = qzSunEnd(qzColor);\n"
         "#endif\n"
         "    if (qzMat.fixedParams.z >= 0.0 && qzColor.a < qzMat.fixedParams.z) discard; // D3DRS_ALPHAREF test\n"
         "    if (qzObj.opacity < 1.0) qzColor.a = ((int(qzMat.fixedParams.w) & 8) != 0 ? 1.0 : qzColor.a) * "
         "qzObj.opacity;\n";
    if (ctx.writesDepth) e += "    gl_FragDepth = oDepth.x;\n";
}

/// The attribute location and attributeMask bit of a vertex input, or -1
/// for an input the renderers do not supply.
int attributeOf(const Instruction& dcl, uint8_t& bit) {
    struct Attribute {
        uint8_t usage, index;
        int location;
        uint8_t bit;
    };
    static constexpr Attribute kAttributes[] = {
        {kUsagePosition, 0, 0, 1}, {3, 0, 1, 2},  {kUsageTexcoord, 0, 2, 4},  {kUsageTexcoord, 1, 5, 32},
        {6, 0, 6, 64},             {7, 0, 7, 128}, {kUsageColor, 0, kColourAttribute, kColourAttributeBit},
    };
    for (const Attribute& a : kAttributes)
        if (a.usage == dcl.usage && a.index == dcl.usageIndex) {
            bit = a.bit;
            return a.location;
        }
    return -1;
}

void writeVertexInterface(Context& ctx, string& d, string& p, string& e) {
    d += "invariant gl_Position;\n";
    for (const auto& [n, dcl] : ctx.inputs) {
        uint8_t bit = 0;
        const int location = attributeOf(*dcl, bit);
        if (location < 0) {
            p += "    vec4 v" + to_string(n) + " = vec4(0.0, 0.0, 0.0, 1.0); // unsupplied input\n";
            continue;
        }
        const string a = to_string(location);
        d += "layout(location = " + a + ") in vec4 qzAttr" + a + ";\n";
        p += "    vec4 v" + to_string(n) + " = qzAttr" + a + ";\n";
        ctx.info.attributeMask = uint8_t(ctx.info.attributeMask | bit);
    }
    for (const auto& [n, dcl] : ctx.outputs) {
        const string o = "o" + to_string(n);
        p += "    vec4 " + o + " = vec4(0.0);\n";
        if (!dcl) continue;
        int location = 0;
        if (dcl->usage == kUsagePosition && dcl->usageIndex == 0) {
            e += "    gl_Position = " + o + ";\n"
                 "#ifndef QZ_VULKAN\n"
                 "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
                 "#endif\n";
            continue;
        }
        if (dcl->usage == kUsagePointSize) continue;
        if (dcl->usage == kUsageTexcoord) location = dcl->usageIndex;
        else if (dcl->usage == kUsageColor) location = 8 + dcl->usageIndex;
        else if (dcl->usage == kUsageFog) location = 10;
        else throw Fail("unsupported VS output usage " + to_string(dcl->usage));
        const string l = to_string(location);
        string value = o;
        if (dcl->usage == kUsageColor && dcl->usageIndex == 0 && ctx.colorFromVertex) {
            const string a = to_string(kColourAttribute);
            value = "qzAttr" + a;
            if (!(ctx.info.attributeMask & kColourAttributeBit))
                d += "layout(location = " + a + ") in vec4 qzAttr" + a + ";\n";
            ctx.info.attributeMask |= kColourAttributeBit;
        }
        d += "layout(location = " + l + ") out vec4 qzVar" + l + ";\n";
        e += "    qzVar" + l + " = " + value + ";\n";
    }
}

/// Registers and local constants, for both kinds of program.
void writeLocals(const Context& ctx, string& p) {
    for (int j = 0; j < ctx.tempCount; ++j) p += "    vec4 r" + to_string(j) + " = vec4(0.0);\n";
    if (ctx.usesAddress) p += "    ivec4 a0 = ivec4(0);\n";
    if (ctx.usesLoopCounter) p += "    int aL = 0;\n";
    if (ctx.usesPredicate) p += "    bvec4 p0 = bvec4(false);\n";
    for (const auto& [n, def] : ctx.floatDefs)
        p += "    const vec4 c" + to_string(n) + "_def = vec4(" + floatText(def->values[0]) + ", " +
             floatText(def->values[1]) + ", " + floatText(def->values[2]) + ", " + floatText(def->values[3]) + ");\n";
    for (const auto& [n, def] : ctx.intDefs)
        p += "    const ivec4 i" + to_string(n) + "_def = ivec4(" + to_string(int32_t(def->values[0])) + ", " +
             to_string(int32_t(def->values[1])) + ", " + to_string(int32_t(def->values[2])) + ", " +
             to_string(int32_t(def->values[3])) + ");\n";
}

string writeBody(Context& ctx) {
    string b;
    int loopCounter = 0;
    int depth = 1;
    for (const Instruction& ins : ctx.shader.instructions) {
        const uint16_t op = ins.opcode;
        if (!translatesOpcode(op)) throw Fail(string("unsupported opcode ") + opcodeName(op));
        if (op == kOpNop || op == kOpDcl || op == kOpDef || op == kOpDefi || op == kOpDefb) continue;
        if (op == kOpEndloop || op == kOpEndrep || op == kOpElse || op == kOpEndif) --depth;
        string statement = emitInstruction(ctx, ins, loopCounter);
        if (ins.predicated && ins.hasDest) statement = "if (" + predicateText(ins.predicate) + ") { " + statement + " }";
        b.append(4 * size_t(std::max(depth, 1)), ' ');
        b += statement;
        b += '\n';
        if (op == kOpLoop || op == kOpRep || op == kOpIf || op == kOpIfc || op == kOpElse) ++depth;
    }
    return b;
}

/// The sun and light visibility, first thing in a pixel program's main().
string visibilityBlock(const Context& ctx) {
    string v = "#ifdef QZ_SUN\n"
               "    float qzSunVis = qzSunBegin(";
    v += ctx.info.readsSunColor ? "true" : "false";
    v += ");\n"
         "#else\n"
         "    const float qzSunVis = 1.0;\n"
         "#endif\n";
    if (ctx.lightSlots != 0)
        v += "#ifdef QZ_SUN\n"
             "    float qzLightVis[6];\n"
             "    qzLightsBegin(" + to_string(ctx.lightSlots) + "u, qzLightVis);\n"
             "#else\n"
             "    const float qzLightVis[6] = float[6](1.0, 1.0, 1.0, 1.0, 1.0, 1.0);\n"
             "#endif\n";
    return v;
}

} // namespace

string writeProgram(Context& ctx) {
    firstPass(ctx);
    const ProgramInfo& info = ctx.info;
    if (ctx.shader.pixel) retypeSamplers(ctx);

    string d = kHeader, p, e;
    bool cookies = false;
    for (unsigned s = 0; s < 16; ++s) {
        if (!(info.samplerMask >> s & 1u)) continue;
        d += "QZ_SAMPLER(" + to_string(s) + ") uniform " + samplerType(info.samplerTypes[s]) + " s" + to_string(s) + ";\n";
        cookies = cookies || info.samplerTypes[s] == kKindCookie;
    }
    if (cookies) d += kCookieFunction;

    if (ctx.shader.pixel) writePixelInterface(ctx, d, p, e);
    else writeVertexInterface(ctx, d, p, e);
    writeLocals(ctx, p);
    const string b = writeBody(ctx);
    if (ctx.shader.pixel) p = visibilityBlock(ctx) + p;
    return d + "void main() {\n" + p + b + e + "}\n";
}

} // namespace glsl

std::string translateToGlsl(const Shader& shader, bool colorFromVertex, ProgramInfo& info) {
    info = ProgramInfo{};
    glsl::Context ctx(shader, info);
    ctx.colorFromVertex = colorFromVertex;
    return glsl::writeProgram(ctx);
}

} // namespace qz::render::sm3
