#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qz::update {

// Version numbers: one to four parts separated by ".", each one to nine
// ASCII digits (leading zeros allowed, no sign, no white space). The value is
// the parts read as unsigned 32-bit numbers, padded with zeros to four, so
// 1.2, 1.2.0 and 01.2.0.0 are the same version.

/// The four numbers of `text`. Throws Error "malformed version '<text>'".
std::vector<uint32_t> parseVersion(std::string_view text);

/// -1 when `a` is older than `b`, 0 when they are the same version, 1 when
/// `a` is newer. Throws Error "malformed version '<text>'" for either.
int compareVersions(std::string_view a, std::string_view b);

} // namespace qz::update
