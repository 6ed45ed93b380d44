#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::testkit {

/// One node of a version resource (VS_VERSIONINFO tree).
struct VersionNode {
    std::string key{};            ///< ASCII, written as NUL-terminated UTF-16
    uint16_t type = 1;            ///< 1 text, 0 raw bytes
    std::vector<uint8_t> value{}; ///< written as is (UTF-16 text already encoded)
    std::optional<uint16_t> valueLength{}; ///< the value length field; default: units for text, bytes otherwise
    std::vector<VersionNode> children{};
    bool terminateKey = true;     ///< false: no NUL unit after the key
};

/// `text` (ASCII or UTF-8 of the Basic Multilingual Plane) as UTF-16LE code
/// units, with a NUL unit at the end unless `nul` is false.
std::vector<uint8_t> utf16(std::string_view text, bool nul = true);

/// A string table entry: type 1, the value as NUL-terminated UTF-16.
VersionNode stringEntry(std::string key, std::string_view value);

/// The 52-byte fixed file information with its signature 0xFEEF04BD.
std::vector<uint8_t> fixedFileInfo(uint32_t fileHigh, uint32_t fileLow, uint32_t productHigh, uint32_t productLow);

/// The usual tree: VS_VERSION_INFO with `fixed` as its value (type 0), a
/// StringFileInfo holding one table "040904b0" of `strings`, and a
/// VarFileInfo with a Translation value.
VersionNode versionInfo(std::optional<std::vector<uint8_t>> fixed,
                        const std::vector<std::pair<std::string, std::string>>& strings);

/// The bytes of `node` and its children, each node padded to 4 bytes; the
/// node is assumed to start on a 4-byte boundary.
std::vector<uint8_t> writeVersionNode(const VersionNode& node);

/// How to lay out a synthetic PE image: DOS header, PE signature at 64,
/// COFF and optional header, one ".rsrc" section at file offset 0x400 and
/// virtual address 0x1000 holding a three-level resource tree.
struct PeImageSpec {
    bool pe32Plus = false;
    uint16_t machine = 0x014C;
    uint32_t timeStamp = 0;
    std::optional<std::vector<uint8_t>> versionResource{}; ///< the resource data; none: no resource table
    uint32_t resourceType = 16;        ///< type id of the resource's root entry
    bool typeIsDataEntry = false;      ///< the root entry points at the data entry directly
    uint16_t namedRootEntries = 0;     ///< named entries (pointing nowhere useful) before the type entry
};

/// A PE image laid out as `spec` says.
std::vector<uint8_t> writePeImage(const PeImageSpec& spec);

} // namespace qz::testkit
