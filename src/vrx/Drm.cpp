#include "vrx/Drm.h"

#include "vrx/FormatError.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace qz::vrx {
namespace {

constexpr uint32_t kCdrmMagic = 0x4D524443; // "CDRM"
constexpr uint32_t kDrmVersion = 19;
constexpr size_t kRelocationHeader = 20;
/// Deflate cannot expand by more than about 1032:1; a zlib block that claims
/// more than this from its stored bytes cannot decode to its declared length.
constexpr uint64_t kMaxZlibRatio = 1100;

constexpr uint64_t align16(uint64_t x) { return (x + 15) & ~uint64_t(15); }

std::string numbered(const char* head, uint64_t number, const char* tail = "") {
    return head + std::to_string(number) + tail;
}

/// The five list counts at the head of a relocation block of at least 20 bytes.
struct RelocationCounts {
    uint64_t local, cross, third, fourth, fifth;

    explicit RelocationCounts(ByteView block)
        : local(readU32(block.data, block.size, 0)), cross(readU32(block.data, block.size, 4)),
          third(readU32(block.data, block.size, 8)), fourth(readU32(block.data, block.size, 12)),
          fifth(readU32(block.data, block.size, 16)) {}

    uint64_t crossStart() const { return kRelocationHeader + 8 * local; }
    uint64_t thirdStart() const { return crossStart() + 8 * cross; }
    uint64_t fifthStart() const { return thirdStart() + 4 * (third + fourth); }
};

/// Offsets beyond size_t cannot be read; clamp them so the bounded read fails.
size_t clampOffset(uint64_t offset) {
    return offset > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(offset);
}

void inflateBlock(const uint8_t* src, uint32_t storedLength, uint8_t* dst, uint32_t unpackedLength, uint32_t block) {
    uint8_t dummy = 0;
    uLongf produced = unpackedLength;
    const int result = uncompress(unpackedLength ? dst : &dummy, &produced, src, storedLength);
    if (result != Z_OK || produced != unpackedLength) throw FormatError(numbered("CDRM block ", block, " zlib error"));
}

} // namespace

std::string_view sectionTypeName(uint8_t type) {
    static constexpr std::array<std::string_view, 14> kNames = {
        "general", "empty",  "animation", "pushbuffer_wc", "pushbuffer", "texture",        "wave",
        "dtpdata", "script", "shaderlib", "material",      "object",     "renderresource", "pdamap"};
    return type < kNames.size() ? kNames[type] : std::string_view("unknown");
}

bool isCdrm(std::span<const uint8_t> bytes) {
    return bytes.size() >= 16 && loadU32(bytes.data()) == kCdrmMagic;
}

void appendCdrmBlock(uint32_t record, std::span<const uint8_t> stored, uint32_t index, std::vector<uint8_t>& out) {
    const uint32_t type = record & 0xFF;
    const uint32_t unpacked = record >> 8;
    if (type == 1) {
        if (stored.size() < unpacked) throw FormatError("CDRM stored block smaller than declared");
        out.insert(out.end(), stored.begin(), stored.begin() + unpacked);
    } else if (type == 2) {
        // Grow the output only by what the block can really produce.
        if (unpacked > uint64_t(stored.size()) * kMaxZlibRatio || stored.size() > UINT32_MAX)
            throw FormatError(numbered("CDRM block ", index, " zlib error"));
        const size_t at = out.size();
        out.resize(at + unpacked);
        inflateBlock(stored.data(), uint32_t(stored.size()), out.data() + at, unpacked, index);
    } else if (!(type == 0 && unpacked == 0)) {
        throw FormatError(numbered("CDRM block type ", type, " unsupported"));
    }
}

std::vector<uint8_t> unpackCdrm(const std::vector<uint8_t>& input) {
    return unpackCdrm(std::span<const uint8_t>(input));
}

std::vector<uint8_t> unpackCdrm(std::span<const uint8_t> input) {
    const uint8_t* in = input.data();
    const size_t size = input.size();
    const uint32_t blocks = readU32(in, size, 8);
    // The block table starts at 16 and must end within the input.
    if (size < 16 ? blocks != 0 : blocks > size / 8 - 2) throw FormatError("CDRM block table truncated");

    std::vector<uint8_t> out;
    uint64_t p = align16(16 + 8 * uint64_t(blocks));
    for (uint32_t k = 0; k < blocks; ++k) {
        const uint32_t head = loadU32(in + 16 + 8 * size_t(k));
        const uint32_t stored = loadU32(in + 20 + 8 * size_t(k));
        if (p > size || size - p < stored) throw FormatError(numbered("CDRM block ", k, " truncated"));
        appendCdrmBlock(head, input.subspan(p, stored), k, out);
        p = align16(p + stored);
    }
    return out;
}

Drm parseDrm(std::vector<uint8_t> input) {
    Drm drm;
    drm.bytes = isCdrm(input) ? unpackCdrm(input) : std::move(input);
    const uint8_t* file = drm.bytes.data();
    const size_t size = drm.bytes.size();

    drm.version = readU32(file, size, 0);
    if (drm.version != kDrmVersion) throw FormatError(numbered("DRM version ", drm.version, " (expected 19)"));
    const uint32_t list1 = readU32(file, size, 4);
    const uint32_t list2 = readU32(file, size, 8);
    const uint32_t count = readU32(file, size, 20);
    if (count > (size - 24) / 20) throw FormatError("DRM section table truncated");
    const uint64_t tableEnd = 24 + 20 * uint64_t(count);
    if (size - tableEnd < uint64_t(list1) + list2) throw FormatError("DRM dependency table truncated");

    drm.dependencies = splitNames(file + tableEnd, list1);
    std::vector<std::string> second = splitNames(file + tableEnd + list1, list2);
    drm.dependencies.insert(drm.dependencies.end(), std::make_move_iterator(second.begin()),
                            std::make_move_iterator(second.end()));

    drm.sections.reserve(count);
    uint64_t q = tableEnd + list1 + list2;
    for (uint32_t k = 0; k < count; ++k) {
        const size_t record = 24 + 20 * size_t(k);
        Drm::Section s;
        const uint32_t dataLength = readU32(file, size, record);
        s.type = readU8(file, size, record + 4);
        s.flags = readU8(file, size, record + 5);
        s.extra = readU16(file, size, record + 6);
        s.packed = readU32(file, size, record + 8);
        s.id = readU32(file, size, record + 12);
        s.specMask = readU32(file, size, record + 16);
        const uint32_t relocationLength = s.packed >> 8;
        if (size - q < relocationLength || size - q - relocationLength < dataLength)
            throw FormatError(numbered("DRM section ", k, " exceeds file"));
        s.relocationBytes = ByteView{file + q, relocationLength};
        s.data = ByteView{file + q + relocationLength, dataLength};
        q += uint64_t(relocationLength) + dataLength;
        drm.sections.push_back(s);
    }
    return drm;
}

std::vector<std::string> splitNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) continue;
        if (i > start) names.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
        start = i + 1;
    }
    return names;
}

std::unordered_map<uint32_t, Pointer> Drm::relocations(unsigned sectionIndex) const {
    const ByteView block = sections.at(sectionIndex).relocationBytes;
    std::unordered_map<uint32_t, Pointer> map;
    if (block.size < kRelocationHeader) return map;
    const uint8_t* b = block.data;
    const size_t n = block.size;
    const uint64_t local = readU32(b, n, 0);
    const uint64_t cross = readU32(b, n, 4);
    map.reserve(static_cast<size_t>(std::min<uint64_t>(local + cross, n / 8)));

    for (uint64_t i = 0; i < local; ++i) {
        const size_t at = clampOffset(kRelocationHeader + 8 * i);
        const uint32_t slot = readU32(b, n, at);
        map[slot] = Pointer{sectionIndex, readU32(b, n, clampOffset(at + uint64_t(4)))};
    }
    const uint64_t crossStart = kRelocationHeader + 8 * local;
    for (uint64_t j = 0; j < cross; ++j) {
        const size_t at = clampOffset(crossStart + 8 * j);
        const uint32_t a = readU32(b, n, at);
        const uint32_t w = readU32(b, n, clampOffset(at + uint64_t(4)));
        const uint32_t target = a & 0x3FFF;
        if (target >= sections.size()) throw FormatError(numbered("external relocation to section ", target));
        const uint32_t slot = ((a >> 14) | ((w & 0x3F) << 18)) * 4;
        map[slot] = Pointer{target, w >> 6};
    }
    return map;
}

void Drm::requireBytes(Pointer at, size_t count, const char* what) const {
    const ByteView data = sections.at(at.section).data;
    if (!fits(data.size, at.offset, count)) throw FormatError(std::string(what) + " past section end");
}

std::optional<uint32_t> Drm::Section::findLocalPointer(uint32_t slot) const {
    const uint8_t* b = relocationBytes.data;
    const size_t n = relocationBytes.size;
    const uint64_t local = readU32(b, n, 0);
    for (uint64_t i = 0; i < local; ++i) {
        const size_t at = clampOffset(kRelocationHeader + 8 * i);
        if (readU32(b, n, at) == slot) return readU32(b, n, clampOffset(at + uint64_t(4)));
    }
    return std::nullopt;
}

std::optional<uint32_t> Drm::Section::localPointer(uint32_t slot) const {
    if (relocationBytes.size < kRelocationHeader) return std::nullopt;
    return findLocalPointer(slot);
}

uint32_t Drm::Section::requireLocalPointer(uint32_t slot) const {
    const std::optional<uint32_t> target = localPointer(slot);
    if (!target) throw FormatError(numbered("missing relocated pointer at ", slot));
    return *target;
}

namespace {

/// Type of the first (or, with `last`, the last) id reference of `entries`
/// entries from `start` whose slot is `offset`; -1 when none. `onTruncated`
/// decides the message for an entry past the block.
template <typename OnTruncated>
int scanIdRefs(ByteView block, uint64_t start, uint64_t entries, uint32_t offset, bool last, int found,
               OnTruncated onTruncated) {
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t at = start + 4 * i;
        if (!fits(block.size, clampOffset(at), 4)) onTruncated(at);
        const uint32_t entry = loadU32(block.data + at);
        if (uint64_t(entry & 0x1FFFFFF) * 4 != offset) continue;
        found = int(entry >> 25);
        if (!last) return found;
    }
    return found;
}

} // namespace

int Drm::Section::idRefType(uint32_t offset) const {
    if (relocationBytes.size < kRelocationHeader) return -1;
    const RelocationCounts c(relocationBytes);
    return scanIdRefs(relocationBytes, c.fifthStart(), c.fifth, offset, false, -1, [](uint64_t at) {
        throw FormatError(numbered("truncated read at offset ", at));
    });
}

int Drm::Section::resourceRefType(uint32_t offset) const {
    if (relocationBytes.size < kRelocationHeader) return -1;
    const RelocationCounts c(relocationBytes);
    const auto truncated = [](uint64_t) { throw FormatError("resource relocation table truncated"); };
    const int third = scanIdRefs(relocationBytes, c.thirdStart(), c.third, offset, true, -1, truncated);
    return scanIdRefs(relocationBytes, c.fifthStart(), c.fifth, offset, true, third, truncated);
}

} // namespace qz::vrx
