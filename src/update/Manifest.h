#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::update {

// The release manifest `manifest.json`: one JSON object naming a release's
// version, channel, change log, minimum installed version and files. It is
// untrusted until its detached signature `manifest.json.sig` (64 raw
// Ed25519 bytes over the exact file) has been checked, and stays constrained
// afterwards: relative paths inside the installed tree only, HTTPS addresses
// only, never a name the install step reserves, never game data.

/// Largest manifest accepted, in bytes; the manifest fetch is capped at it.
inline constexpr size_t kMaxManifestBytes = 1u << 20;
/// Size of the detached signature file, in bytes.
inline constexpr size_t kSignatureBytes = 64;

/// The names kept beside an installed release; a manifest may not list them.
inline constexpr std::string_view kInstalledManifestName = ".qz-manifest.json";
inline constexpr std::string_view kInstalledSignatureName = ".qz-manifest.json.sig";

/// One file of a release.
struct FileEntry {
    std::string path;        ///< relative path inside an installed version, "/" between components
    uint64_t size = 0;       ///< exact size, bytes
    std::string sha256;      ///< SHA-256 of the content, 64 lower-case hexadecimal characters
    std::string url;         ///< HTTPS address the file is downloaded from
    bool executable = false; ///< installed with mode 0755 instead of 0644

    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

/// One parsed and validated release.
struct Manifest {
    std::string version;          ///< a valid version number, the document's text unchanged
    std::string channel;          ///< never empty
    std::string changelog;        ///< free text; empty when absent
    std::string minVersion;       ///< oldest version that may update to this one; empty: no minimum
    std::vector<FileEntry> files; ///< document order; never empty, paths distinct

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

/// Parses and validates a manifest document. Throws Error: "manifest too
/// large" (over 1 MiB), "manifest: " + the JSON library's message (syntax,
/// missing key, wrong type, top level not an object), "malformed version
/// '<text>'", "manifest: empty channel", the path, address, digest ("manifest:
/// bad sha256 for <path>"), size ("manifest: bad size for <path>") and
/// duplicate ("manifest: duplicate path <path>") refusals in entry order,
/// "manifest: no files". The first failure ends the parse.
Manifest parseManifest(std::string_view bytes);

/// Refuses a release file path: "manifest: bad path '<path>'" (empty, over
/// 255 bytes, leading "/", a backslash or NUL, an empty, "." or ".."
/// component), "manifest: reserved path '<path>'" (exactly one of the two
/// installed-manifest names), "manifest: refusing game-data-like path
/// '<path>'" (by the file name, whatever the letter case: an extension of a
/// dot and three digits, .drm .exe .dll .mul .fsb .big, a name of seven or more
/// characters beginning "bigfile", a name beginning "patch.").
void validatePath(const std::string& path);

/// Refuses an address that is not longer than eight bytes, does not begin
/// with "https://" (lower case), or holds a byte at or below 0x20 or 0x7F:
/// Error "not an https URL: '<url>'".
void requireHttps(const std::string& url);

} // namespace qz::update
