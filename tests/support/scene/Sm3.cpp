#include "support/scene/Sm3.h"

#include "support/archive/Bytes.h"

#include <bit>

namespace qz::testkit::sm3 {
namespace {

constexpr uint32_t kParameterBit = 1u << 31; ///< set in every parameter token
constexpr uint32_t kRelativeBit = 1u << 13;
constexpr uint32_t kCtabFourCc = 0x42415443; ///< "CTAB"
constexpr uint32_t kCtabHeaderSize = 28;
constexpr uint32_t kCtabRecordSize = 20;

/// Number in bits 0-10, type split into bits 28-30 (low three) and 11-12.
uint32_t registerBits(uint8_t type, uint16_t number) {
    return kParameterBit | (number & 0x7FFu) | uint32_t(type & 7) << 28 | uint32_t((type >> 3) & 3) << 11;
}

uint32_t addressToken(const Address& a) {
    return registerBits(a.type, a.number) | uint32_t(a.component & 3) * 0x55u << 16;
}

void append(std::vector<uint32_t>& out, const std::vector<uint32_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

uint32_t versionToken(bool pixel, uint8_t major, uint8_t minor) {
    return (pixel ? 0xFFFF0000u : 0xFFFE0000u) | uint32_t(major) << 8 | minor;
}

uint32_t instructionToken(uint16_t opcode, unsigned length, uint8_t control, bool predicated) {
    return opcode | uint32_t(control) << 16 | (length & 0xFu) << 24 | (predicated ? 1u << 28 : 0u);
}

uint32_t commentToken(unsigned length) { return 0xFFFEu | (length & 0x7FFFu) << 16; }

uint32_t usageToken(uint8_t usage, uint8_t usageIndex, uint8_t textureType) {
    return kParameterBit | (usage & 0x1Fu) | uint32_t(usageIndex & 0xF) << 16 | uint32_t(textureType & 0xF) << 27;
}

std::vector<uint32_t> dstTokens(const Dst& d) {
    uint32_t t = registerBits(d.type, d.number) | uint32_t(d.mask & 0xF) << 16 |
                 uint32_t(d.resultModifier & 0xF) << 20 | (uint32_t(d.shift) & 0xF) << 24;
    if (!d.relative) return {t};
    return {t | kRelativeBit, addressToken(*d.relative)};
}

std::vector<uint32_t> srcTokens(const Src& s) {
    uint32_t t = registerBits(s.type, s.number) | uint32_t(s.swizzle) << 16 | uint32_t(s.modifier & 0xF) << 24;
    if (!s.relative) return {t};
    return {t | kRelativeBit, addressToken(*s.relative)};
}

std::vector<uint8_t> ctabData(const Ctab& table) {
    const uint32_t count = uint32_t(table.constants.size());
    Bytes b;
    b.u32(kCtabHeaderSize).u32(0).u32(table.version).u32(table.count.value_or(count))
        .u32(table.infoOffset.value_or(kCtabHeaderSize)).u32(0).u32(0);
    const size_t records = b.size();
    b.zeros(size_t(kCtabRecordSize) * count);
    for (uint32_t i = 0; i < count; ++i) {
        const CtabConstant& c = table.constants[i];
        const size_t r = records + size_t(kCtabRecordSize) * i;
        b.putU32(r, uint32_t(b.size()));
        b.putU16(r + 4, c.registerSet).putU16(r + 6, c.registerIndex).putU16(r + 8, c.registerCount);
        b.str(c.name);
    }
    b.putU32(4, uint32_t(b.size()));
    b.str(table.creator);
    b.putU32(24, uint32_t(b.size()));
    b.str(table.target);
    b.align(4);
    return std::move(b).data();
}

Stream& Stream::op(const Op& op) {
    std::vector<uint32_t> operands;
    if (op.dst) append(operands, dstTokens(*op.dst));
    if (op.predicate) append(operands, srcTokens(*op.predicate));
    for (const Src& s : op.sources) append(operands, srcTokens(s));
    words_.push_back(instructionToken(op.opcode, op.length.value_or(unsigned(operands.size())), op.control,
                                      op.predicate.has_value()));
    append(words_, operands);
    return *this;
}

Stream& Stream::dcl(uint8_t usage, uint8_t usageIndex, const Dst& d, uint8_t textureType) {
    std::vector<uint32_t> operands{usageToken(usage, usageIndex, textureType)};
    append(operands, dstTokens(d));
    words_.push_back(instructionToken(kDcl, unsigned(operands.size())));
    append(words_, operands);
    return *this;
}

Stream& Stream::dclSampler(uint16_t number, uint8_t textureType) {
    return dcl(0, 0, Dst{.type = kSampler, .number = number}, textureType);
}

Stream& Stream::def(const Dst& d, std::array<float, 4> values) {
    std::vector<uint32_t> operands = dstTokens(d);
    for (float v : values) operands.push_back(std::bit_cast<uint32_t>(v));
    words_.push_back(instructionToken(kDef, unsigned(operands.size())));
    append(words_, operands);
    return *this;
}

Stream& Stream::defi(const Dst& d, std::array<int32_t, 4> values) {
    std::vector<uint32_t> operands = dstTokens(d);
    for (int32_t v : values) operands.push_back(uint32_t(v));
    words_.push_back(instructionToken(kDefi, unsigned(operands.size())));
    append(words_, operands);
    return *this;
}

Stream& Stream::defb(const Dst& d, bool value) {
    std::vector<uint32_t> operands = dstTokens(d);
    operands.push_back(value ? 1u : 0u);
    words_.push_back(instructionToken(kDefb, unsigned(operands.size())));
    append(words_, operands);
    return *this;
}

Stream& Stream::comment(const std::vector<uint32_t>& body, std::optional<unsigned> length) {
    words_.push_back(commentToken(length.value_or(unsigned(body.size()))));
    append(words_, body);
    return *this;
}

Stream& Stream::ctab(const Ctab& table) {
    const std::vector<uint8_t> data = ctabData(table);
    std::vector<uint32_t> body{kCtabFourCc};
    for (size_t i = 0; i < data.size(); i += 4)
        body.push_back(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                       uint32_t(data[i + 3]) << 24);
    return comment(body);
}

std::vector<uint8_t> Stream::bytes() const { return toBytes(words_); }

std::vector<uint8_t> toBytes(const std::vector<uint32_t>& words) {
    Bytes b;
    for (uint32_t w : words) b.u32(w);
    return std::move(b).data();
}

} // namespace qz::testkit::sm3
