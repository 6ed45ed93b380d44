#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz::importer {

/// The target of an extract as a name hash: text beginning with "0x" or
/// "0X" is read as a hexadecimal hash (std::invalid_argument "stoul" when no
/// number follows the prefix; std::runtime_error "bad hash <target>" when
/// characters follow the number or it does not fit 32 bits), anything else
/// is a name and gives its qz::vrx::nameHash.
uint32_t parseTarget(const std::string& target);

/// One archive entry taken out of an install.
struct ExtractedEntry {
    std::string archive;        ///< "patch" or "bigfile"
    uint32_t hash = 0;          ///< the target hash
    uint32_t specMask = 0;      ///< the chosen entry's spec mask
    uint64_t variants = 0;      ///< entries of that archive with the hash, whatever their masks
    std::vector<uint8_t> bytes; ///< the entry, CDRM-unpacked unless raw
};

/// Bytes per part file of the archives that extract reads.
inline constexpr uint64_t kExtractPartSize = 0x7FF00000;

/// The first entry with `hash` (and exactly `specMask`, when given) of
/// gameDir/patch.000, else of gameDir/bigfile.000. A container of 16 bytes
/// or more that begins with "CDRM" is unpacked unless `raw`. Once an entry
/// is chosen, any failure throws (qz::vrx::FormatError of the index, the
/// part check, the read or the unpacking); no qualifying entry throws
/// std::runtime_error "no record for <hash>[ with spec mask <mask>]".
ExtractedEntry extractEntry(const std::filesystem::path& gameDir, uint32_t hash, std::optional<uint32_t> specMask,
                            bool raw);

} // namespace qz::importer
