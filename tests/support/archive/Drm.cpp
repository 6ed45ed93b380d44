#include "support/archive/Drm.h"

#include "support/archive/Bytes.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace qz::testkit {

std::vector<uint8_t> relocationBlock(const DrmSection& s) {
    if (s.relocationOverride) return *s.relocationOverride;
    const bool any = !s.localPointers.empty() || !s.crossPointers.empty() || !s.thirdList.empty() ||
                     !s.fourthList.empty() || !s.fifthList.empty();
    if (!any && !s.alwaysWriteBlock) return {};

    Bytes b;
    b.u32(uint32_t(s.localPointers.size()))
        .u32(uint32_t(s.crossPointers.size()))
        .u32(uint32_t(s.thirdList.size()))
        .u32(uint32_t(s.fourthList.size()))
        .u32(uint32_t(s.fifthList.size()));
    for (auto [slot, target] : s.localPointers) b.u32(slot).u32(target);
    for (const CrossPointer& c : s.crossPointers) {
        const uint32_t units = c.slot / 4; // 24 bits: 18 in the first word, 6 in the second
        b.u32((c.section & 0x3FFF) | (units & 0x3FFFF) << 14);
        b.u32(((units >> 18) & 0x3F) | c.target << 6);
    }
    for (const IdRef& r : s.thirdList) b.u32(uint32_t(r.type) << 25 | (r.slot / 4));
    for (uint32_t w : s.fourthList) b.u32(w);
    for (const IdRef& r : s.fifthList) b.u32(uint32_t(r.type) << 25 | (r.slot / 4));
    return std::move(b).data();
}

namespace {

void nameList(Bytes& out, const std::vector<std::string>& names) {
    for (const std::string& n : names) out.str(n);
}

size_t nameListBytes(const std::vector<std::string>& names) {
    size_t n = 0;
    for (const std::string& s : names) n += s.size() + 1;
    return n;
}

} // namespace

std::vector<uint8_t> writeDrm(const DrmFile& file) {
    std::vector<std::vector<uint8_t>> blocks;
    for (const DrmSection& s : file.sections) blocks.push_back(relocationBlock(s));

    Bytes b;
    b.u32(file.version)
        .u32(uint32_t(nameListBytes(file.dependencies)))
        .u32(uint32_t(nameListBytes(file.secondDependencies)))
        .u32(0)
        .u32(0)
        .u32(uint32_t(file.sections.size()));
    for (size_t i = 0; i < file.sections.size(); ++i) {
        const DrmSection& s = file.sections[i];
        b.u32(uint32_t(s.data.size())).u8(s.type).u8(s.flags).u16(s.extra);
        b.u32(uint32_t(blocks[i].size()) << 8 | uint32_t(s.subtype & 0x7F) << 1).u32(s.id).u32(s.specMask);
    }
    nameList(b, file.dependencies);
    nameList(b, file.secondDependencies);
    for (size_t i = 0; i < file.sections.size(); ++i) b.raw(blocks[i]).raw(file.sections[i].data);
    return std::move(b).data();
}

CdrmBlock storedBlock(const std::vector<uint8_t>& bytes, size_t slack) {
    CdrmBlock block{1, uint32_t(bytes.size()), bytes};
    block.stored.resize(bytes.size() + slack, 0xEE);
    return block;
}

CdrmBlock zlibBlock(const std::vector<uint8_t>& bytes, int level) {
    uLongf length = compressBound(bytes.size());
    std::vector<uint8_t> out(length);
    if (compress2(out.data(), &length, bytes.data(), bytes.size(), level) != Z_OK)
        throw std::runtime_error("testkit: zlib compress2 failed");
    out.resize(length);
    return CdrmBlock{2, uint32_t(bytes.size()), std::move(out)};
}

CdrmBlock emptyBlock(size_t storedLength) {
    return CdrmBlock{0, 0, std::vector<uint8_t>(storedLength, 0xEE)};
}

std::vector<uint8_t> writeCdrm(const std::vector<CdrmBlock>& blocks) {
    Bytes b;
    b.str("CDRM", false).u32(0).u32(uint32_t(blocks.size())).u32(0);
    for (const CdrmBlock& block : blocks) b.u32(block.unpackedLength << 8 | block.type).u32(uint32_t(block.stored.size()));
    for (const CdrmBlock& block : blocks) b.align(16).raw(block.stored);
    return std::move(b).data();
}

std::vector<uint8_t> packCdrm(const std::vector<uint8_t>& file, size_t blockSize, bool zlib) {
    std::vector<CdrmBlock> blocks;
    for (size_t at = 0; at < file.size(); at += blockSize) {
        const size_t n = std::min(blockSize, file.size() - at);
        std::vector<uint8_t> part(file.begin() + long(at), file.begin() + long(at + n));
        blocks.push_back(zlib ? zlibBlock(part) : storedBlock(part));
    }
    return writeCdrm(blocks);
}

} // namespace qz::testkit
