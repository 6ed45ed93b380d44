#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::importer {

/// One known build of the game executable.
struct KnownBuild {
    std::string_view sha256; ///< SHA-256 of the whole file, 64 lower-case hexadecimal digits
    std::string_view label;  ///< the store, its product id and, in parentheses, its build id
};

/// The known builds. A row is added only for a digest taken from a real copy
/// of the executable; none has been taken yet, so the table is empty and
/// every executable is reported as "unknown".
inline constexpr std::array<KnownBuild, 0> kKnownBuilds{};

/// The file name of the game executable in the top level of the game directory.
inline constexpr std::string_view kGameExeName = "crd.exe";

/// The label of the row of `table` whose digest equals `sha256` byte for
/// byte (only 64-character digests can match), else "unknown".
std::string buildLabel(std::string_view sha256, std::span<const KnownBuild> table = kKnownBuilds);

/// "i386", "arm", "amd64", "arm64" for the COFF machine types 0x014C,
/// 0x01C0, 0x8664, 0xAA64, else the value as hex32 writes it.
std::string machineName(uint16_t machine);

/// The game executable as the scan found it.
struct GameExe {
    nlohmann::json object;      ///< the manifest's "exe" member
    std::vector<uint8_t> bytes; ///< the whole file; empty when it is missing
};

/// Reads, hashes and identifies gameDir/crd.exe (that name exactly). A
/// missing file or bytes that are no PE image are reported in the object's
/// "error"; a file that exists but cannot be read throws (std::runtime_error
/// "cannot open <path>" or "read error <path>", or
/// std::filesystem::filesystem_error).
GameExe identifyGameExe(const std::filesystem::path& gameDir, std::span<const KnownBuild> table = kKnownBuilds);

} // namespace qz::importer
