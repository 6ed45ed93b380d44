#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qz::importer {

/// "0x" followed by eight lower-case hexadecimal digits ("0x%08x").
std::string hex32(uint32_t value);

/// Two lower-case hexadecimal digits per byte, high nibble first, in byte
/// order, no separators; empty for no bytes.
std::string hexBytes(std::span<const uint8_t> bytes);

/// `text` with the ASCII capitals A-Z lowered; every other byte, 0x80-0xFF
/// included, is left as it is.
std::string toLower(std::string text);

/// `seconds` since 1970-01-01 00:00:00 UTC as "%Y-%m-%dT%H:%M:%SZ" (20
/// characters). The value is taken as unsigned, so it is never before 1970.
std::string utcTimestamp(uint32_t seconds);

/// The non-empty lines of `bytes`: a CR or an LF ends a line, empty lines are
/// dropped, a last line without a break is kept; nothing is trimmed.
std::vector<std::string> splitLines(std::span<const uint8_t> bytes);

/// The non-empty NUL-separated pieces of `bytes`, copied unchanged; a last
/// piece without a terminating NUL is kept.
std::vector<std::string> splitNul(std::span<const uint8_t> bytes);

/// True when `path` is `directory` or lies inside it. Both are made absolute
/// and weakly canonical (links resolved as far as the path exists) and then
/// compared component by component, so /a/b-c is not inside /a/b. May throw
/// std::filesystem::filesystem_error when canonicalising fails.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& directory);

} // namespace qz::importer
