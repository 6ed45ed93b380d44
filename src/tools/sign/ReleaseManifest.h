#pragma once

#include <filesystem>
#include <string>

namespace qz::tools::sign {

/// What the manifest command fills the manifest from besides the files.
struct ManifestOptions {
    std::string version;       ///< "version", unchanged
    std::string channel;       ///< "channel"
    std::string baseUrl;       ///< the files' address prefix ("/" appended when missing)
    std::string minVersion;    ///< "min_version"; empty when not given
    std::string changelogFile; ///< the file "changelog" is read from; empty: no change log
};

/// The manifest text of the release directory `dir`: one record per regular
/// file that is not a symbolic link (names beginning "." included, linked
/// directories not entered), in the order of their relative paths compared
/// component by component; "executable" only for files with the
/// owner-execute bit; pretty-printed with two spaces, keys in byte order,
/// UTF-8 unescaped, one line feed at the end; then checked by the updater's
/// own manifest parser. Throws the file system's errors, "cannot read
/// <path>", the JSON library's type error 316 for text that is not UTF-8, and
/// the parser's refusals. The same directory always gives the same bytes.
std::string buildManifest(const std::filesystem::path& dir, const ManifestOptions& options);

} // namespace qz::tools::sign
