#include "importer/PeInfo.h"

#include "vrx/ByteView.h"

#include <algorithm>

namespace qz::importer {
namespace {

constexpr uint32_t kVersionResourceType = 16;
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BDu;
constexpr uint64_t kFixedInfoBytes = 52;

/// Bounded little-endian reads over the whole image; a value that does not
/// lie wholly inside the data is reported as absent.
class Image {
public:
    Image(const uint8_t* data, uint64_t length) : data_(data), length_(length) {}

    uint64_t length() const { return length_; }
    bool has(uint64_t offset, uint64_t width) const { return offset <= length_ && length_ - offset >= width; }
    std::optional<uint16_t> u16(uint64_t offset) const {
        if (!has(offset, 2)) return std::nullopt;
        return vrx::loadU16(data_ + offset);
    }
    std::optional<uint32_t> u32(uint64_t offset) const {
        if (!has(offset, 4)) return std::nullopt;
        return vrx::loadU32(data_ + offset);
    }

private:
    const uint8_t* data_;
    uint64_t length_;
};

constexpr uint64_t align4(uint64_t x) { return (x + 3) & ~uint64_t(3); }

/// One UTF-16 code unit as UTF-8, by itself (surrogate halves separately).
void appendUnit(std::string& out, uint16_t unit) {
    if (unit < 0x80) {
        out.push_back(char(unit));
    } else if (unit < 0x800) {
        out.push_back(char(0xC0 | (unit >> 6)));
        out.push_back(char(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (unit >> 12)));
        out.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(char(0x80 | (unit & 0x3F)));
    }
}

std::string versionText(uint32_t high, uint32_t low) {
    return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." + std::to_string(low >> 16) + "." +
           std::to_string(low & 0xFFFF);
}

/// Where the section headers put a relative virtual address in the file.
struct SectionTable {
    uint64_t first = 0; ///< file offset of the first 40-byte header
    uint32_t count = 0; ///< headers listed by the COFF header

    std::optional<uint64_t> map(const Image& image, uint32_t rva) const {
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t header = first + 40 * uint64_t(i);
            if (!image.has(header + 8, 16)) return std::nullopt;
            const uint32_t virtualSize = *image.u32(header + 8);
            const uint32_t virtualAddress = *image.u32(header + 12);
            const uint32_t rawSize = *image.u32(header + 16);
            const uint32_t rawPointer = *image.u32(header + 20);
            const uint64_t extent = std::max(virtualSize, rawSize);
            if (virtualAddress <= rva && rva < uint64_t(virtualAddress) + extent)
                return uint64_t(rva) - virtualAddress + rawPointer;
        }
        return std::nullopt;
    }
};

/// One resource directory entry: its name-or-id field and its offset field.
struct DirectoryEntry {
    uint32_t id = 0;
    uint32_t offset = 0;
};

/// The first entry of the resource directory at `directory` whose id is
/// `wantedId` (any entry when none is given), scanning named and id entries
/// in order. Empty when the directory's header or an entry scanned lies
/// beyond the data, or when no entry qualifies.
std::optional<DirectoryEntry> findEntry(const Image& image, uint64_t directory, std::optional<uint32_t> wantedId) {
    if (!image.has(directory, 16)) return std::nullopt;
    const uint32_t count = uint32_t(*image.u16(directory + 12)) + *image.u16(directory + 14);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = directory + 16 + 8 * uint64_t(i);
        const std::optional<uint32_t> id = image.u32(at);
        const std::optional<uint32_t> offset = image.u32(at + 4);
        if (!id || !offset) return std::nullopt;
        if (!wantedId || *id == *wantedId) return DirectoryEntry{*id, *offset};
    }
    return std::nullopt;
}

/// Follows the resource tree from the root directory at `root` to the
/// version resource and walks it.
void readVersionResource(const Image& image, const uint8_t* bytes, const SectionTable& sections, uint64_t root,
                         PeInfo& info) {
    const std::optional<DirectoryEntry> type = findEntry(image, root, kVersionResourceType);
    if (!type || !(type->offset & kSubdirectoryBit)) return;
    const std::optional<DirectoryEntry> name = findEntry(image, root + (type->offset & ~kSubdirectoryBit), std::nullopt);
    if (!name || !(name->offset & kSubdirectoryBit)) return;
    const std::optional<DirectoryEntry> language =
        findEntry(image, root + (name->offset & ~kSubdirectoryBit), std::nullopt);
    if (!language || (language->offset & kSubdirectoryBit)) return;

    const uint64_t dataEntry = root + language->offset;
    const std::optional<uint32_t> rva = image.u32(dataEntry);
    const std::optional<uint32_t> size = image.u32(dataEntry + 4);
    if (!rva || !size) return;
    const std::optional<uint64_t> start = sections.map(image, *rva);
    if (!start || !image.has(*start, *size)) return;
    walkVersionNodes(bytes, image.length(), *start, *start + *size, 0, false, info);
}

/// Reads UTF-16 text from `at`: at most `maxUnits` units, none at or past
/// `limit`, stopping after a NUL unit. Returns the text and where it ended
/// (after the NUL when one was met).
std::pair<std::string, uint64_t> readUnits(const Image& image, uint64_t at, uint64_t limit, uint64_t maxUnits) {
    std::string text;
    for (uint64_t i = 0; i < maxUnits && at + 2 <= limit; ++i) {
        const uint16_t unit = *image.u16(at);
        at += 2;
        if (unit == 0) break;
        appendUnit(text, unit);
    }
    return {std::move(text), at};
}

} // namespace

void walkVersionNodes(const uint8_t* bytes, uint64_t length, uint64_t start, uint64_t end, uint32_t depth,
                      bool inStringTables, PeInfo& info) {
    if (depth >= kMaxVersionDepth) return;
    const Image image(bytes, length);
    end = std::min(end, length);
    while (start + 6 <= end) {
        const uint16_t nodeLength = *image.u16(start);
        const uint16_t valueLength = *image.u16(start + 2);
        const uint16_t type = *image.u16(start + 4);
        if (nodeLength < 6 || start + nodeLength > end) return;
        const uint64_t nodeEnd = start + nodeLength;

        // Keys and values end with their node, so a hostile length field
        // never makes one node yield more text than it holds.
        auto [key, keyEnd] = readUnits(image, start + 6, nodeEnd, kMaxVersionKeyUnits);
        const uint64_t value = align4(keyEnd);

        if (depth == 0 && valueLength >= kFixedInfoBytes && image.has(value, kFixedInfoBytes) &&
            *image.u32(value) == kFixedInfoSignature) {
            info.fileVersion = versionText(*image.u32(value + 8), *image.u32(value + 12));
            info.productVersion = versionText(*image.u32(value + 16), *image.u32(value + 20));
        }
        const bool stringEntry = depth == 3 && inStringTables;
        if (stringEntry) {
            std::string text = type == 1 ? readUnits(image, value, nodeEnd, valueLength).first : std::string();
            info.strings.emplace_back(key, std::move(text));
        }

        const uint64_t children = align4(value + (type == 1 ? uint64_t(valueLength) * 2 : valueLength));
        walkVersionNodes(bytes, length, children, nodeEnd, depth + 1,
                         inStringTables || stringEntry || key == "StringFileInfo", info);
        start = align4(nodeEnd);
    }
}

std::optional<PeInfo> readPeInfo(std::span<const uint8_t> bytes) {
    const Image image(bytes.data(), bytes.size());
    if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return std::nullopt;
    const uint64_t pe = *image.u32(60);
    const std::optional<uint32_t> signature = image.u32(pe);
    if (!signature || *signature != 0x00004550u) return std::nullopt;

    PeInfo info;
    info.machine = image.u16(pe + 4).value_or(0);
    const uint16_t sectionCount = image.u16(pe + 6).value_or(0);
    info.timeStamp = image.u32(pe + 8).value_or(0);
    const uint16_t optionalSize = image.u16(pe + 20).value_or(0);

    const uint64_t optional = pe + 24;
    const std::optional<uint16_t> magic = image.u16(optional);
    if (!magic) return info;
    const std::optional<uint32_t> resourceRva = image.u32(optional + (*magic == 0x20B ? 112 : 96) + 16);
    if (!resourceRva || *resourceRva == 0) return info;
    const SectionTable sections{optional + optionalSize, sectionCount};
    if (const std::optional<uint64_t> root = sections.map(image, *resourceRva))
        readVersionResource(image, bytes.data(), sections, *root, info);
    return info;
}

} // namespace qz::importer
