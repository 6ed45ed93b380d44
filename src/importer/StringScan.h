#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::importer {

/// Distinct strings in ascending byte order.
using StringSet = std::set<std::string>;

/// Adds to `strings` every name-like run of `bytes`, lowered: 3 to 64
/// digits, ASCII letters or underscores with a NUL right before and right
/// after it. A run ended by any other byte (or by the end) is not taken.
void harvestStrings(std::span<const uint8_t> bytes, StringSet& strings);

/// The text that precedes a music folder name in a music script.
inline constexpr std::string_view kMusicFolderPrefix = "\\cr8\\audio\\music\\";
/// Longest music folder name taken, in bytes.
inline constexpr size_t kMaxMusicNameBytes = 127;

/// The music folder names mentioned in a music script, lowered, in order of
/// appearance, duplicates kept: each name follows \cr8\audio\music\ and ends
/// at the next backslash (a name with no backslash after it, or longer than
/// kMaxMusicNameBytes, is not taken).
std::vector<std::string> musicNames(std::span<const uint8_t> bytes);

} // namespace qz::importer
