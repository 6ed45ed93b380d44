#include "formats/sm3/Shader.h"

#include "formats/sm3/Opcode.h"
#include "vrx/ByteView.h"
#include "vrx/FormatError.h"

#include <span>
#include <string>

namespace qz::render::sm3 {
namespace {

using vrx::FormatError;

constexpr uint32_t kVersionVertex = 0xFFFE0000; ///< lowest version token
constexpr uint32_t kVersionPixel = 0xFFFF0000;  ///< lowest pixel-shader version token
constexpr uint32_t kCtabFourCc = 0x42415443;    ///< "CTAB" read as a little-endian word
constexpr uint32_t kCtabMinTokens = 7;          ///< shortest comment read as a constant table
constexpr size_t kCtabRecordSize = 20;          ///< bytes of one constant record
constexpr size_t kCtabRecordFields = 10;        ///< record bytes read: name offset, set, index, count
constexpr uint32_t kRelativeBit = 1u << 13;
constexpr uint32_t kPredicatedBit = 1u << 28;

constexpr const char* kTruncated = "shader token stream truncated";

/// The token array, its size and a read position.
struct TokenStream {
    std::span<const uint32_t> tokens;
    size_t pos = 0;

    /// The token at the position, advancing past it.
    uint32_t next() {
        if (pos >= tokens.size()) throw FormatError(kTruncated);
        return tokens[pos++];
    }
    /// Like next(), but the token must lie before `end` (an instruction's end).
    uint32_t nextBefore(size_t end) {
        if (pos >= end) throw FormatError(kTruncated);
        return next();
    }
};

/// Register type: bits 28-30 plus bits 11-12 shifted up by three.
uint8_t registerType(uint32_t token) {
    return uint8_t(((token >> 28) & 7) | ((token >> 11) & 3) << 3);
}
uint16_t registerNumber(uint32_t token) { return uint16_t(token & 0x7FF); }
bool isRelative(uint32_t token) { return (token & kRelativeBit) != 0; }

DestOperand decodeDest(uint32_t token) {
    DestOperand d;
    d.type = registerType(token);
    d.number = registerNumber(token);
    d.writeMask = uint8_t((token >> 16) & 0xF);
    d.resultModifier = uint8_t((token >> 20) & 0xF);
    d.shift = int8_t(int(((token >> 24) & 0xF) ^ 8) - 8);
    return d;
}

SourceOperand decodeSource(uint32_t token) {
    SourceOperand s;
    s.type = registerType(token);
    s.number = registerNumber(token);
    s.swizzle = uint8_t(token >> 16);
    s.modifier = uint8_t((token >> 24) & 0xF);
    s.relative = isRelative(token);
    return s;
}

void applyAddress(SourceOperand& s, uint32_t address) {
    s.relativeType = registerType(address);
    s.relativeNumber = registerNumber(address);
    s.relativeComponent = uint8_t((address >> 16) & 3);
}

/// A source (or predicate) register token with its address token, both
/// inside the instruction that ends at `end`.
SourceOperand readSource(TokenStream& s, size_t end) {
    SourceOperand src = decodeSource(s.nextBefore(end));
    if (src.relative) applyAddress(src, s.nextBefore(end));
    return src;
}

bool hasNoDestination(uint16_t opcode) {
    return opcode == kOpNop || (opcode >= kOpCall && opcode <= kOpLabel) ||
           (opcode >= kOpRep && opcode <= kOpBreakc) || opcode == kOpBreakp || opcode == kOpPhase;
}

/// A `dcl`: usage token, then the destination (its address token consumed).
void readDeclaration(TokenStream& s, Instruction& ins) {
    const uint32_t usage = s.next();
    ins.usage = uint8_t(usage & 0x1F);
    ins.usageIndex = uint8_t((usage >> 16) & 0xF);
    ins.textureType = uint8_t((usage >> 27) & 0xF);
    const uint32_t dest = s.next();
    if (isRelative(dest)) s.next();
    ins.hasDest = true;
    ins.dest = decodeDest(dest);
}

/// A `defb`, `defi` or `def`: destination, then one or four value words.
void readDefinition(TokenStream& s, Instruction& ins) {
    const uint32_t dest = s.next();
    if (isRelative(dest)) s.next();
    ins.hasDest = true;
    ins.dest = decodeDest(dest);
    const size_t count = ins.opcode == kOpDefb ? 1 : ins.values.size();
    for (size_t i = 0; i < count; ++i) ins.values[i] = s.next();
}

/// Any other instruction: destination unless the opcode has none, the
/// predicate when predicated, then sources up to the instruction's end.
void readOperands(TokenStream& s, size_t end, Instruction& ins) {
    if (!hasNoDestination(ins.opcode)) {
        if (s.pos == end) {
            if (ins.predicated) throw FormatError(kTruncated);
            return;
        }
        const uint32_t dest = s.nextBefore(end);
        if (isRelative(dest)) s.nextBefore(end);
        ins.hasDest = true;
        ins.dest = decodeDest(dest);
    }
    if (ins.predicated) ins.predicate = readSource(s, end);
    while (s.pos < end) ins.sources.push_back(readSource(s, end));
}

/// Reads the instruction whose token is at s.pos and whose `length` tokens
/// follow it (the caller has checked that they lie inside the stream).
Instruction readInstruction(TokenStream& s, size_t length) {
    const uint32_t token = s.next();
    const size_t end = s.pos + length;
    Instruction ins;
    ins.opcode = uint16_t(token);
    ins.control = uint8_t(token >> 16);
    ins.predicated = (token & kPredicatedBit) != 0;
    switch (ins.opcode) {
    case kOpDcl: readDeclaration(s, ins); break;
    case kOpDefb:
    case kOpDefi:
    case kOpDef: readDefinition(s, ins); break;
    default: readOperands(s, end, ins); break;
    }
    if (s.pos != end) throw FormatError(std::string("bad operand count for ") + opcodeName(ins.opcode));
    return ins;
}

/// Text from `offset` up to a NUL or the end of `data`; empty when the
/// offset lies outside.
std::string tableText(std::span<const uint8_t> data, size_t offset) {
    std::string text;
    for (size_t i = offset; i < data.size() && data[i] != 0; ++i) text.push_back(char(data[i]));
    return text;
}

/// A D3DX constant table: `data` is the comment's bytes after the FourCC;
/// every offset is relative to its first byte.
void readConstantTable(std::span<const uint8_t> data, Shader& shader) {
    const auto word = [&](size_t offset) {
        if (!vrx::fits(data.size(), offset, 4)) throw FormatError("CTAB truncated");
        return vrx::loadU32(data.data() + offset);
    };
    const uint32_t creatorOffset = word(4);
    const uint32_t count = word(12);
    const uint32_t infoOffset = word(16);
    shader.creator = tableText(data, creatorOffset);
    // Each record must lie inside the data, so a hostile count fails at the
    // first record past the end long before it could exhaust anything.
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t record = infoOffset + i * kCtabRecordSize;
        if (!vrx::fits(data.size(), record, kCtabRecordFields)) throw FormatError("CTAB truncated");
        const uint8_t* r = data.data() + record;
        ConstantInfo c;
        c.name = tableText(data, vrx::loadU32(r));
        c.registerSet = vrx::loadU16(r + 4);
        c.registerIndex = vrx::loadU16(r + 6);
        c.registerCount = vrx::loadU16(r + 8);
        shader.constants.push_back(std::move(c));
    }
}

/// The comment whose token is at s.pos: a constant table or skipped.
void readComment(TokenStream& s, std::span<const uint8_t> bytes, Shader& shader) {
    const size_t at = s.pos;
    const size_t length = (s.tokens[at] >> 16) & 0x7FFF;
    if (length >= s.tokens.size() - at) throw FormatError("shader comment past end");
    if (length >= kCtabMinTokens && s.tokens[at + 1] == kCtabFourCc)
        readConstantTable(bytes.subspan((at + 2) * 4, (length - 1) * 4), shader);
    s.pos = at + 1 + length;
}

Shader parseWords(std::span<const uint32_t> tokens, std::span<const uint8_t> bytes) {
    if (tokens.empty()) throw FormatError("empty shader");
    const uint32_t version = tokens[0];
    if (version < kVersionVertex) throw FormatError("not a D3D9 shader version token");
    Shader shader;
    shader.pixel = version >= kVersionPixel;
    shader.major = uint8_t(version >> 8);
    shader.minor = uint8_t(version);
    if (shader.major < 2) throw FormatError("shader model 1 is not supported");

    TokenStream s{tokens, 1};
    for (;;) {
        if (s.pos >= tokens.size()) throw FormatError(kTruncated);
        const uint32_t token = tokens[s.pos];
        const uint16_t kind = uint16_t(token);
        if (kind == kOpEnd) {
            shader.tokenCount = s.pos + 1;
            return shader;
        }
        if (kind == kOpComment) {
            readComment(s, bytes, shader);
            continue;
        }
        const size_t length = (token >> 24) & 0xF;
        if (length >= tokens.size() - s.pos) throw FormatError("instruction past end of shader");
        shader.instructions.push_back(readInstruction(s, length));
    }
}

} // namespace

Shader parseShader(const uint8_t* data, size_t size) {
    if (size % 4 != 0) throw FormatError("shader size not a multiple of 4");
    const std::span<const uint8_t> bytes(data, size);
    std::vector<uint32_t> tokens(size / 4);
    for (size_t i = 0; i < tokens.size(); ++i) tokens[i] = vrx::loadU32(data + 4 * i);
    return parseWords(tokens, bytes);
}

} // namespace qz::render::sm3
