#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace qz::formats {

/// The game's table of localized strings for one language
/// ("pc-w\local\locals.bin").
///
/// File layout (little-endian): header word, string count C, C string
/// offsets (0 means the empty string), then NUL-terminated UTF-8 strings at
/// their offsets. A table made by parseLocalText() holds, for every non-zero
/// offset, a position inside `bytes` with a NUL at or after it.
struct LocalText {
    std::vector<uint8_t> bytes;    ///< the whole file as read
    std::vector<uint32_t> offsets; ///< per string index: byte offset into `bytes`, or 0 for ""
    uint32_t header = 0;           ///< the file's first word, carried and not interpreted

    /// Shown for an index below 0 or not below the string count.
    static constexpr std::string_view kOutOfRange = "ERROR OUT OF TABLE RANGE";
    /// Shown in place of a string that is not valid UTF-8.
    static constexpr std::string_view kInvalidUtf8 = "Invalid UTF8 encoding";

    /// String `index`, a view into `bytes` valid while the table lives; the
    /// empty string for offset 0, kOutOfRange for a bad index, kInvalidUtf8
    /// for a string that fails the UTF-8 check. Never throws.
    std::string_view get(int index) const;
};

/// Checks the bytes of a locals.bin file and makes its table. Throws
/// vrx::FormatError "locals.bin: truncated header", "locals.bin: offset table
/// truncated" or "locals.bin: string <index> truncated".
LocalText parseLocalText(std::vector<uint8_t> bytes);

/// Loads "pc-w\local\locals.bin" of `language` from the archives of
/// `gameDir` (spec mask 1 << (language & 31)). Empty when that language has
/// no such file; vrx::FormatError when the file or the archives are malformed.
std::optional<LocalText> loadLocalText(const std::filesystem::path& gameDir, unsigned language);

} // namespace qz::formats
