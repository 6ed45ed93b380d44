#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qz::importer {

/// What the scan reports of a Windows PE image: two COFF header fields and
/// the contents of the version resource.
struct PeInfo {
    uint16_t machine = 0;   ///< COFF machine field; 0 when it lies beyond the data
    uint32_t timeStamp = 0; ///< COFF time-date stamp, seconds since 1970; 0 when beyond the data
    std::optional<std::string> fileVersion;    ///< "a.b.c.d" of the fixed file information
    std::optional<std::string> productVersion; ///< "a.b.c.d" of the fixed product version
    /// String table entries (key, value), UTF-8, in the order met.
    std::vector<std::pair<std::string, std::string>> strings;

    friend bool operator==(const PeInfo&, const PeInfo&) = default;
};

/// Deepest level of the version resource tree that is parsed (levels 0 to 5).
inline constexpr uint32_t kMaxVersionDepth = 6;
/// Longest version node key read, in UTF-16 code units.
inline constexpr uint64_t kMaxVersionKeyUnits = 64;

/// The machine, time stamp and version resource of the PE image `bytes`;
/// empty when the bytes are no PE image (shorter than 64 bytes, no MZ, or no
/// PE signature where e_lfanew points). Every field is read only after its
/// bounds are checked: malformed data yields less information, never an
/// exception.
std::optional<PeInfo> readPeInfo(std::span<const uint8_t> bytes);

/// Parses the sibling version nodes in [start, end) of `bytes` (whose first
/// `length` bytes are readable; `end` must not exceed it) and their children,
/// adding what they hold to `info`. The root call passes depth 0 and
/// `inStringTables` false. Keys and values are read only inside their node.
void walkVersionNodes(const uint8_t* bytes, uint64_t length, uint64_t start, uint64_t end, uint32_t depth,
                      bool inStringTables, PeInfo& info);

} // namespace qz::importer
