#pragma once

#include "update/Options.h"

#include <optional>
#include <string>
#include <string_view>

namespace qz::update {

// The release public key as text: 64 lower-case hexadecimal characters for
// its 32 bytes, as `qz-sign` writes it to release.pub.hex and as the build
// compiles it into the launcher and the signing tool (the CMake setting
// QZ_RELEASE_PUBLIC_KEY; empty by default, and then updates are unavailable).

/// The key `text` encodes: trailing white space (space, tab, line feed,
/// vertical tab, form feed, carriage return) removed, then exactly 64
/// characters of "0"-"9" and "a"-"f"; none otherwise (upper case, leading
/// white space and other lengths are refused).
std::optional<PublicKey> parseHexKey(std::string_view text);

/// The 64 lower-case hexadecimal characters of `key`.
std::string hexOf(const PublicKey& key);

} // namespace qz::update
