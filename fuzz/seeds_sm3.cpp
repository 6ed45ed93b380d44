// Seeds of the shader byte-code fuzz target: a vertex and a pixel program
// with constant tables, declarations, definitions, relative addressing,
// predication and flow control, and near-valid streams.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/scene/Sm3.h"

namespace qz::fuzzseeds {
namespace {

using namespace testkit::sm3;

Src src(uint8_t type, uint16_t number) { return Src{.type = type, .number = number}; }
Dst dst(uint8_t type, uint16_t number, uint8_t mask = 0xF) { return Dst{.type = type, .number = number, .mask = mask}; }

Stream vertexProgram() {
    Stream s(false);
    s.ctab({.creator = "seed compiler",
            .constants = {{.name = "WorldViewProj", .registerIndex = 8, .registerCount = 4},
                          {.name = "Palette", .registerIndex = 88, .registerCount = 48},
                          {.name = "Skinned", .registerSet = 0, .registerIndex = 2}}})
        .dcl(kUsagePosition, 0, dst(kInput, 0))
        .dcl(kUsageTexcoord, 0, dst(kInput, 1, 0x3))
        .dcl(kUsagePosition, 0, dst(kOutput, 0))
        .dcl(kUsageColor, 0, dst(kOutput, 1))
        .def(dst(kConst, 200), {1.0f, 0.5f, 0.0f, -2.0f})
        .defi(dst(kConstInt, 0), {4, 0, 1, 0})
        .defb(dst(kConstBool, 3), true)
        .op({.opcode = kMova, .dst = dst(kAddress, 0, 0x1), .sources = {src(kInput, 1)}})
        .op({.opcode = kDp4, .dst = dst(kOutput, 0, 0x1), .sources = {src(kInput, 0), src(kConst, 8)}})
        .op({.opcode = kMov,
             .dst = dst(kOutput, 1),
             .sources = {Src{.type = kConst, .number = 88, .relative = Address{.component = 0}}}})
        .op({.opcode = kLoopOp, .sources = {src(kLoop, 0), src(kConstInt, 0)}})
        .op({.opcode = kAdd,
             .dst = dst(kTemp, 0),
             .sources = {src(kTemp, 0), Src{.type = kConst, .number = 10, .relative = Address{.type = kLoop}}}})
        .op({.opcode = kEndloop})
        .op({.opcode = kIf, .sources = {src(kConstBool, 3)}})
        .op({.opcode = kMul, .dst = dst(kTemp, 1), .sources = {src(kTemp, 0), src(kConst, 200)}})
        .op({.opcode = kEndif})
        .end();
    return s;
}

Stream pixelProgram() {
    const Src p0{.type = kPredicate, .swizzle = swizzle(0, 0, 0, 0)};
    Stream s(true);
    s.ctab({.creator = "seed compiler", .target = "ps_3_0", .version = 0xFFFF0300,
            .constants = {{.name = "DiffuseMap", .registerSet = 3}, {.name = "SunColor", .registerIndex = 212}}})
        .dclSampler(0, kTexture2d)
        .dclSampler(1, kTextureCube)
        .dcl(kUsageTexcoord, 0, dst(kInput, 0, 0x3))
        .dcl(0, 0, dst(kMisc, 1))
        .op({.opcode = kTexld, .dst = dst(kTemp, 0), .sources = {src(kInput, 0), src(kSampler, 0)}})
        .op({.opcode = kSetp, .dst = dst(kPredicate, 0), .sources = {src(kTemp, 0), src(kConst, 1)}, .control = 4})
        .op({.opcode = kMov, .dst = dst(kTemp, 1), .predicate = p0, .sources = {src(kConst, 212)}})
        .op({.opcode = kMad,
             .dst = Dst{.type = kColorOut, .number = 0, .resultModifier = 1},
             .sources = {Src{.type = kTemp, .number = 0, .modifier = 1}, src(kTemp, 1),
                         Src{.type = kConst, .number = 2, .swizzle = swizzle(3, 3, 3, 3), .modifier = 11}}})
        .op({.opcode = kTexkill, .dst = dst(kTemp, 0)})
        .end();
    return s;
}

} // namespace

void writeParseShaderSeeds(const std::filesystem::path& dir) {
    using testkit::writeFile;
    const std::vector<uint8_t> vs = vertexProgram().bytes();
    const std::vector<uint8_t> ps = pixelProgram().bytes();
    writeFile(dir / "vs_3_0", vs);
    writeFile(dir / "ps_3_0", ps);
    writeFile(dir / "vs_2_0", Stream(false, 2, 0).op({.opcode = kMov, .dst = dst(kOutput, 0),
                                                     .sources = {src(kInput, 0)}}).end().bytes());
    writeFile(dir / "minimal", Stream(true).end().bytes());
    // Near-valid: cut before the end token, and a dcl one token too long.
    writeFile(dir / "vs-cut", std::vector<uint8_t>(vs.begin(), vs.end() - 4));
    writeFile(dir / "dcl-long",
              Stream(false).word(instructionToken(kDcl, 3)).word(usageToken(0)).word(0x800F0000).word(0).end().bytes());
}

} // namespace qz::fuzzseeds
