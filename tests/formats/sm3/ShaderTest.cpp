#include "formats/sm3/Shader.h"

#include "support/scene/Sm3.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

using namespace qz::testkit::sm3;
using qz::render::sm3::Instruction;
using qz::render::sm3::parseShader;
using qz::render::sm3::Shader;
using qz::render::sm3::SourceOperand;

Shader parse(const std::vector<uint8_t>& bytes) { return parseShader(bytes.data(), bytes.size()); }
Shader parse(const Stream& s) { return parse(s.bytes()); }
Shader parseWords(const std::vector<uint32_t>& words) { return parse(toBytes(words)); }

std::string errorOf(const std::vector<uint8_t>& bytes) {
    try {
        parse(bytes);
    } catch (const qz::vrx::FormatError& e) {
        return e.what();
    }
    return "(parsed)";
}

Src reg(uint8_t type, uint16_t number) { return Src{.type = type, .number = number}; }
Dst out(uint8_t type, uint16_t number, uint8_t mask = 0xF) { return Dst{.type = type, .number = number, .mask = mask}; }

constexpr uint32_t kVs30 = 0xFFFE0300;
constexpr uint32_t kPs30 = 0xFFFF0300;
constexpr uint8_t kLabelReg = 18; ///< label register type

TEST(Sm3Shader, VersionTokenAndEndOnly) {
    struct Case {
        uint32_t version;
        bool pixel;
        uint8_t major, minor;
    };
    for (const Case& c : {Case{kVs30, false, 3, 0}, Case{kPs30, true, 3, 0}, Case{0xFFFE0200, false, 2, 0},
                          Case{0xFFFF0201, true, 2, 1}, Case{0xFFFF0400, true, 4, 0}}) {
        SCOPED_TRACE(c.version);
        const Shader s = parseWords({c.version, kEndToken});
        EXPECT_EQ(s.pixel, c.pixel);
        EXPECT_EQ(s.major, c.major);
        EXPECT_EQ(s.minor, c.minor);
        EXPECT_TRUE(s.instructions.empty());
        EXPECT_TRUE(s.constants.empty());
        EXPECT_EQ(s.creator, "");
        EXPECT_EQ(s.tokenCount, 2u);
    }
}

TEST(Sm3Shader, TokensAfterTheEndAreIgnored) {
    // Any token whose low half is 0xFFFF ends the stream.
    const Shader s = parseWords({kVs30, instructionToken(kNop, 0), 0x1234FFFF, 0xDEADBEEF, 7});
    EXPECT_EQ(s.tokenCount, 3u);
    ASSERT_EQ(s.instructions.size(), 1u);
    EXPECT_EQ(s.instructions[0].opcode, kNop);
}

TEST(Sm3Shader, DeclarationsAndDefinitions) {
    Stream st(false);
    st.dcl(kUsagePosition, 0, out(kInput, 0))
        .dcl(kUsageTexcoord, 3, out(kInput, 2, 0x3))
        .dcl(kUsageColor, 1, out(kOutput, 5))
        .dcl(kUsageTexcoord, 0, Dst{.type = kOutput, .number = 6, .relative = Address{.type = kLoop}})
        .dclSampler(7, kTextureCube)
        .def(out(kConst, 200), {1.0f, -0.5f, 0.0f, 3.25f})
        .defi(out(kConstInt, 3), {-1, 0, 255, 2147483647})
        .defb(out(kConstBool, 9), true)
        .end();
    const Shader s = parse(st);
    ASSERT_EQ(s.instructions.size(), 8u);
    const auto& in = s.instructions;

    EXPECT_EQ(in[0].opcode, kDcl);
    EXPECT_TRUE(in[0].hasDest);
    EXPECT_EQ(in[0].dest.type, kInput);
    EXPECT_EQ(in[0].usage, kUsagePosition);
    EXPECT_TRUE(in[0].sources.empty());

    EXPECT_EQ(in[1].usage, kUsageTexcoord);
    EXPECT_EQ(in[1].usageIndex, 3);
    EXPECT_EQ(in[1].dest.number, 2);
    EXPECT_EQ(in[1].dest.writeMask, 0x3);

    EXPECT_EQ(in[2].usage, kUsageColor);
    EXPECT_EQ(in[2].usageIndex, 1);
    EXPECT_EQ(in[2].dest.type, kOutput);
    EXPECT_EQ(in[2].dest.number, 5);

    // A relative dcl destination consumes its address token.
    EXPECT_EQ(in[3].dest.number, 6);
    EXPECT_TRUE(in[3].sources.empty());

    EXPECT_EQ(in[4].dest.type, kSampler);
    EXPECT_EQ(in[4].dest.number, 7);
    EXPECT_EQ(in[4].textureType, kTextureCube);
    EXPECT_EQ(in[4].usage, 0);

    EXPECT_EQ(in[5].opcode, kDef);
    EXPECT_EQ(in[5].dest.type, kConst);
    EXPECT_EQ(in[5].dest.number, 200);
    EXPECT_EQ(in[5].values[0], std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(in[5].values[1], std::bit_cast<uint32_t>(-0.5f));
    EXPECT_EQ(in[5].values[2], 0u);
    EXPECT_EQ(in[5].values[3], std::bit_cast<uint32_t>(3.25f));
    EXPECT_EQ(in[5].usage, 0);

    EXPECT_EQ(in[6].opcode, kDefi);
    EXPECT_EQ(in[6].values, (std::array<uint32_t, 4>{0xFFFFFFFFu, 0, 255, 0x7FFFFFFFu}));

    EXPECT_EQ(in[7].opcode, kDefb);
    EXPECT_EQ(in[7].dest.type, kConstBool);
    EXPECT_EQ(in[7].values, (std::array<uint32_t, 4>{1, 0, 0, 0}));

    for (const Instruction& i : in) EXPECT_FALSE(i.predicated);
    EXPECT_EQ(s.tokenCount, st.words().size());
}

TEST(Sm3Shader, RegisterTypesUseBothTypeFields) {
    // Types 0-31 are split over bits 28-30 and 11-12; numbers use 11 bits.
    Stream st(true);
    const uint8_t types[] = {kTemp, kConst, kDepthOut, kConstBool, kMisc, kPredicate, 31};
    for (uint8_t t : types) st.op({.opcode = kMov, .dst = out(t, 2047), .sources = {reg(t, 1234)}});
    const Shader s = parse(st.end());
    ASSERT_EQ(s.instructions.size(), std::size(types));
    for (size_t i = 0; i < std::size(types); ++i) {
        SCOPED_TRACE(int(types[i]));
        const Instruction& ins = s.instructions[i];
        EXPECT_TRUE(ins.hasDest);
        EXPECT_EQ(ins.dest.type, types[i]);
        EXPECT_EQ(ins.dest.number, 2047);
        ASSERT_EQ(ins.sources.size(), 1u);
        EXPECT_EQ(ins.sources[0].type, types[i]);
        EXPECT_EQ(ins.sources[0].number, 1234);
        EXPECT_FALSE(ins.sources[0].relative);
    }
}

TEST(Sm3Shader, DestinationFields) {
    struct Case {
        uint8_t mask, modifier;
        int8_t shift;
    };
    const Case cases[] = {{0x1, 0, 0}, {0x8, 1, 0}, {0xA, 2, 1}, {0x7, 4, -1}, {0xF, 5, 7}, {0xC, 0xF, -8}};
    Stream st(true);
    for (const Case& c : cases)
        st.op({.opcode = kAdd,
               .dst = Dst{.type = kTemp, .number = 3, .mask = c.mask, .resultModifier = c.modifier, .shift = c.shift},
               .sources = {reg(kTemp, 0), reg(kTemp, 1)}});
    const Shader s = parse(st.end());
    ASSERT_EQ(s.instructions.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.instructions[i].dest.writeMask, cases[i].mask);
        EXPECT_EQ(s.instructions[i].dest.resultModifier, cases[i].modifier);
        EXPECT_EQ(s.instructions[i].dest.shift, cases[i].shift);
        EXPECT_EQ(s.instructions[i].sources.size(), 2u);
    }
}

TEST(Sm3Shader, SourceSwizzlesModifiersAndRelativeAddressing) {
    Stream st(false);
    st.op({.opcode = kMad,
           .dst = out(kTemp, 0),
           .sources = {Src{.type = kConst, .number = 4, .relative = Address{.type = kAddress, .component = 1}},
                       Src{.type = kTemp, .number = 1, .swizzle = swizzle(3, 2, 1, 0), .modifier = 1},
                       Src{.type = kInput, .number = 2, .swizzle = swizzle(1, 1, 1, 1), .modifier = 13}}})
        .op({.opcode = kMov,
             .dst = out(kOutput, 1),
             .sources = {Src{.type = kConst, .number = 88, .modifier = 11,
                             .relative = Address{.type = kLoop, .number = 0, .component = 3}}}})
        .end();
    const Shader s = parse(st);
    ASSERT_EQ(s.instructions.size(), 2u);
    const auto& m = s.instructions[0].sources;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].type, kConst);
    EXPECT_EQ(m[0].number, 4);
    EXPECT_TRUE(m[0].relative);
    EXPECT_EQ(m[0].relativeType, kAddress);
    EXPECT_EQ(m[0].relativeNumber, 0);
    EXPECT_EQ(m[0].relativeComponent, 1);
    EXPECT_EQ(m[0].swizzle, kXyzw);
    EXPECT_EQ(m[0].modifier, 0);
    EXPECT_EQ(m[1].swizzle, 0x1B);
    EXPECT_EQ(m[1].modifier, 1);
    EXPECT_FALSE(m[1].relative);
    EXPECT_EQ(m[2].swizzle, 0x55);
    EXPECT_EQ(m[2].modifier, 13);

    const SourceOperand& r = s.instructions[1].sources.at(0);
    EXPECT_EQ(r.number, 88);
    EXPECT_TRUE(r.relative);
    EXPECT_EQ(r.relativeType, kLoop);
    EXPECT_EQ(r.relativeComponent, 3);
    EXPECT_EQ(r.modifier, 11);
}

TEST(Sm3Shader, RelativeDestinationAddressIsSkipped) {
    Stream st(false);
    st.op({.opcode = kMov,
           .dst = Dst{.type = kOutput, .number = 3, .relative = Address{.type = kLoop}},
           .sources = {reg(kTemp, 5)}})
        .end();
    const Shader s = parse(st);
    ASSERT_EQ(s.instructions.size(), 1u);
    EXPECT_EQ(s.instructions[0].dest.number, 3);
    ASSERT_EQ(s.instructions[0].sources.size(), 1u);
    EXPECT_EQ(s.instructions[0].sources[0].number, 5);
}

TEST(Sm3Shader, PredicatedInstructions) {
    const Src p0{.type = kPredicate, .number = 0, .swizzle = swizzle(2, 2, 2, 2), .modifier = 13};
    Stream st(true);
    st.op({.opcode = kSetp, .dst = out(kPredicate, 0), .sources = {reg(kTemp, 0), reg(kConst, 1)}, .control = 4})
        .op({.opcode = kMov, .dst = out(kTemp, 2), .predicate = p0, .sources = {reg(kTemp, 3)}})
        .op({.opcode = kBreak, .predicate = p0})
        .op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kTemp, 1), reg(kSampler, 2)}, .control = 2})
        .end();
    const Shader s = parse(st);
    ASSERT_EQ(s.instructions.size(), 4u);
    EXPECT_EQ(s.instructions[0].control, 4);
    EXPECT_FALSE(s.instructions[0].predicated);
    EXPECT_EQ(s.instructions[0].predicate.relativeType, kAddress);
    EXPECT_EQ(s.instructions[0].predicate.swizzle, kXyzw);

    const Instruction& mov = s.instructions[1];
    EXPECT_TRUE(mov.predicated);
    EXPECT_EQ(mov.predicate.type, kPredicate);
    EXPECT_EQ(mov.predicate.swizzle, 0xAA);
    EXPECT_EQ(mov.predicate.modifier, 13);
    EXPECT_EQ(mov.dest.number, 2);
    ASSERT_EQ(mov.sources.size(), 1u);
    EXPECT_EQ(mov.sources[0].number, 3);

    EXPECT_TRUE(s.instructions[2].predicated);
    EXPECT_FALSE(s.instructions[2].hasDest);
    EXPECT_TRUE(s.instructions[2].sources.empty());

    EXPECT_EQ(s.instructions[3].control, 2);
    EXPECT_EQ(s.instructions[3].sources.at(1).type, kSampler);
}

TEST(Sm3Shader, OpcodesWithoutDestinationReadOnlySources) {
    const Src b3 = reg(kConstBool, 3);
    Stream st(false);
    st.op({.opcode = kNop})
        .op({.opcode = kCall, .sources = {reg(kLabelReg, 1)}})       // l1
        .op({.opcode = 26, .sources = {reg(kLabelReg, 1), b3}})      // callnz
        .op({.opcode = kLoopOp, .sources = {reg(kLoop, 0), reg(kConstInt, 0)}})
        .op({.opcode = kEndloop})
        .op({.opcode = kRep, .sources = {reg(kConstInt, 1)}})
        .op({.opcode = kEndrep})
        .op({.opcode = kIf, .sources = {b3}})
        .op({.opcode = kIfc, .sources = {reg(kTemp, 0), reg(kTemp, 1)}, .control = 5})
        .op({.opcode = kElse})
        .op({.opcode = kEndif})
        .op({.opcode = kBreakc, .sources = {reg(kTemp, 0), reg(kConst, 2)}, .control = 1})
        .op({.opcode = kBreakp, .sources = {reg(kPredicate, 0)}})
        .op({.opcode = kPhase})
        .op({.opcode = kRet})
        .op({.opcode = kLabel, .sources = {reg(kLabelReg, 1)}})
        .end();
    const Shader s = parse(st);
    const size_t sourceCounts[] = {0, 1, 2, 2, 0, 1, 0, 1, 2, 0, 0, 2, 1, 0, 0, 1};
    ASSERT_EQ(s.instructions.size(), std::size(sourceCounts));
    for (size_t i = 0; i < std::size(sourceCounts); ++i) {
        SCOPED_TRACE(s.instructions[i].opcode);
        EXPECT_FALSE(s.instructions[i].hasDest);
        EXPECT_EQ(s.instructions[i].dest.writeMask, 15);
        EXPECT_EQ(s.instructions[i].sources.size(), sourceCounts[i]);
    }
    EXPECT_EQ(s.instructions[13].opcode, kPhase);
    EXPECT_EQ(s.instructions[8].control, 5);
    EXPECT_EQ(s.instructions[2].sources[1].type, kConstBool);
}

TEST(Sm3Shader, ArithmeticLengthDecidesTheSourceCount) {
    // No operand count is known per opcode: every token up to the end is a
    // source, and an unknown opcode reads the same way.
    Stream st(false);
    st.op({.opcode = kMov, .dst = out(kTemp, 0), .sources = {reg(kTemp, 1), reg(kTemp, 2), reg(kTemp, 3)}})
        .op({.opcode = 200, .dst = out(kTemp, 1), .sources = {reg(kConst, 9)}})
        .op({.opcode = kMov, .dst = out(kTemp, 2)})
        .op({.opcode = kMov})   // length 0: no destination, no sources
        .end();
    const Shader s = parse(st);
    ASSERT_EQ(s.instructions.size(), 4u);
    EXPECT_EQ(s.instructions[0].sources.size(), 3u);
    EXPECT_EQ(s.instructions[1].opcode, 200);
    EXPECT_TRUE(s.instructions[1].hasDest);
    EXPECT_EQ(s.instructions[1].sources.size(), 1u);
    EXPECT_TRUE(s.instructions[2].hasDest);
    EXPECT_TRUE(s.instructions[2].sources.empty());
    EXPECT_FALSE(s.instructions[3].hasDest);
    EXPECT_EQ(s.instructions[3].dest.writeMask, 15);
    EXPECT_TRUE(s.instructions[3].sources.empty());
}

TEST(Sm3Shader, ConstantTables) {
    Ctab first{.creator = "first creator",
               .constants = {{.name = "WorldViewProj", .registerSet = 2, .registerIndex = 8, .registerCount = 4},
                             {.name = "UseFog", .registerSet = 0, .registerIndex = 3, .registerCount = 1},
                             {.name = "Steps", .registerSet = 1, .registerIndex = 0, .registerCount = 2},
                             {.name = "DiffuseMap", .registerSet = 3, .registerIndex = 1, .registerCount = 1}}};
    Ctab second{.creator = "second", .target = "ps_3_0", .constants = {{.name = "Tint", .registerIndex = 100}}};
    Stream st(true);
    st.ctab(first)
        .op({.opcode = kMov, .dst = out(kColorOut, 0), .sources = {reg(kConst, 100)}})
        .comment({0x12345678, 0x42415443})   // not a table: no FourCC first
        .comment({0x42415443, 1, 2, 3, 4, 5}) // "CTAB" but only six tokens: skipped
        .ctab(second)
        .end();
    const Shader s = parse(st);
    ASSERT_EQ(s.instructions.size(), 1u);
    EXPECT_EQ(s.creator, "second");
    ASSERT_EQ(s.constants.size(), 5u);
    const std::string names[] = {"WorldViewProj", "UseFog", "Steps", "DiffuseMap", "Tint"};
    const uint16_t sets[] = {2, 0, 1, 3, 2}, indices[] = {8, 3, 0, 1, 100}, counts[] = {4, 1, 2, 1, 1};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.constants[i].name, names[i]);
        EXPECT_EQ(s.constants[i].registerSet, sets[i]);
        EXPECT_EQ(s.constants[i].registerIndex, indices[i]);
        EXPECT_EQ(s.constants[i].registerCount, counts[i]);
    }
    EXPECT_EQ(s.tokenCount, st.words().size());
}

TEST(Sm3Shader, ConstantTableTextOffsets) {
    // Texts run to a NUL or the end of the table; an offset outside gives "".
    const uint32_t fourCc = 0x42415443;
    const auto text = [](char a, char b, char c, char d) {
        return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
               uint32_t(uint8_t(d)) << 24;
    };
    // Data bytes: header 0-27 (count 2, records at 28), records 28-67, "abcd" at 68.
    std::vector<uint32_t> body{fourCc, 28, 68, kPs30, 2, 28, 0, 0,
                               /*record 0*/ 70, 0x00050002, 0x00000007, 0, 0,
                               /*record 1*/ 1000, 0x00010003, 0x00000002, 0, 0, text('a', 'b', 'c', 'd')};
    const Shader s = parse(Stream(true).comment(body).end());
    EXPECT_EQ(s.creator, "abcd");
    ASSERT_EQ(s.constants.size(), 2u);
    EXPECT_EQ(s.constants[0].name, "cd");
    EXPECT_EQ(s.constants[0].registerSet, 2);
    EXPECT_EQ(s.constants[0].registerIndex, 5);
    EXPECT_EQ(s.constants[0].registerCount, 7);
    EXPECT_EQ(s.constants[1].name, "");
    EXPECT_EQ(s.constants[1].registerSet, 3);
}

TEST(Sm3Shader, ShortestConstantTableRecord) {
    // A record needs only its first ten bytes inside the table; a seven-token
    // comment leaves 24 bytes of table, so a record at 14 still fits.
    const Shader s = parse(Stream(false).comment({0x42415443, 0, 0, 0, 1, 14, 0}).end());
    ASSERT_EQ(s.constants.size(), 1u);
    EXPECT_EQ(s.constants[0].registerSet, 0);
}

std::vector<uint8_t> words(std::vector<uint32_t> w) { return toBytes(w); }

TEST(Sm3Shader, MalformedStreams) {
    const uint32_t mov2 = instructionToken(kMov, 2);
    const uint32_t r0 = dstTokens(out(kTemp, 0))[0];
    const std::vector<uint32_t> relC4 = srcTokens(Src{.type = kConst, .number = 4, .relative = Address{}});
    const uint32_t ctab = 0x42415443;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    const Case cases[] = {
        {"empty", {}, "empty shader"},
        {"six bytes", {0x00, 0x03, 0xFE, 0xFF, 0xFF, 0xFF}, "shader size not a multiple of 4"},
        {"one byte", {0x00}, "shader size not a multiple of 4"},
        {"version only", words({kVs30}), "shader token stream truncated"},
        {"ps 1.1", words({0xFFFF0101, kEndToken}), "shader model 1 is not supported"},
        {"vs 1.1", words({0xFFFE0101, kEndToken}), "shader model 1 is not supported"},
        {"no version", words({0x00000300, kEndToken}), "not a D3D9 shader version token"},
        {"just below version", words({0xFFFDFFFF, kEndToken}), "not a D3D9 shader version token"},
        {"no end token", words({kVs30, mov2, r0, r0}), "shader token stream truncated"},
        {"comment past end", words({kVs30, commentToken(3), 1, kEndToken}), "shader comment past end"},
        {"longest comment", words({kVs30, commentToken(0x7FFF), kEndToken}), "shader comment past end"},
        {"comment at the last token", words({kVs30, commentToken(1), kEndToken}), "shader token stream truncated"},
        {"instruction past end", words({kVs30, instructionToken(kMov, 3), r0, kEndToken}),
         "instruction past end of shader"},
        {"instruction to the last token", words({kVs30, mov2, r0, kEndToken}), "shader token stream truncated"},
        {"dcl length 3", words({kVs30, instructionToken(kDcl, 3), usageToken(0), r0, r0, kEndToken}),
         "bad operand count for dcl"},
        {"dcl length 1", words({kVs30, instructionToken(kDcl, 1), usageToken(0), instructionToken(kNop, 0), kEndToken}),
         "bad operand count for dcl"},
        {"dcl at the end", words({kVs30, instructionToken(kDcl, 1), usageToken(0)}), "shader token stream truncated"},
        {"def five values", words({kVs30, instructionToken(kDef, 6), r0, 1, 2, 3, 4, 5, kEndToken}),
         "bad operand count for def"},
        {"def three values", words({kVs30, instructionToken(kDef, 4), r0, 1, 2, 3, kEndToken}),
         "bad operand count for def"},
        {"defi relative", words({kVs30, instructionToken(kDefi, 5), r0 | 1u << 13, 1, 2, 3, 4, kEndToken}),
         "bad operand count for defi"},
        {"defb two values", words({kVs30, instructionToken(kDefb, 3), r0, 1, 0, kEndToken}),
         "bad operand count for defb"},
        {"def values at the end", words({kVs30, instructionToken(kDef, 1), r0, 1}), "shader token stream truncated"},
        {"relative source at the end", words({kVs30, mov2, r0, relC4[0], relC4[1], kEndToken}),
         "shader token stream truncated"},
        {"relative destination at the end", words({kVs30, instructionToken(kMov, 1), r0 | 1u << 13, kEndToken}),
         "shader token stream truncated"},
        {"predicated length 0", words({kVs30, instructionToken(kMov, 0, 0, true), kEndToken}),
         "shader token stream truncated"},
        {"predicated without predicate", words({kVs30, instructionToken(kMov, 1, 0, true), r0, kEndToken}),
         "shader token stream truncated"},
        {"predicated break without predicate", words({kVs30, instructionToken(kBreak, 0, 0, true), kEndToken}),
         "shader token stream truncated"},
        {"CTAB records past the comment", words({kVs30, commentToken(7), ctab, 28, 0, kVs30, 1, 28, 0, kEndToken}),
         "CTAB truncated"},
        {"CTAB huge count", words({kVs30, commentToken(7), ctab, 28, 0, kVs30, 0xFFFFFFFF, 0, 0, kEndToken}),
         "CTAB truncated"},
        {"CTAB info offset near 4 GiB",
         words({kVs30, commentToken(7), ctab, 28, 0, kVs30, 1, 0xFFFFFFF8, 0, kEndToken}), "CTAB truncated"},
        {"CTAB record count field cut", words({kVs30, commentToken(7), ctab, 28, 0, kVs30, 1, 15, 0, kEndToken}),
         "CTAB truncated"},
        {"CTAB second record past end",
         words({kVs30, commentToken(12), ctab, 28, 0, kVs30, 2, 24, 0, 0, 0, 0, 0, 0, kEndToken}), "CTAB truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.bytes), c.error);
    }
}

TEST(Sm3Shader, NullPointerWithZeroSize) {
    EXPECT_THROW(parseShader(nullptr, 0), qz::vrx::FormatError);
}

} // namespace
