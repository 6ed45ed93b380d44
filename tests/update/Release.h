#pragma once

// Fixtures of the updater's tests: key pairs made at run time, release
// manifests written as qz-sign writes them, and an in-memory release server.

#include "update/Error.h"
#include "update/Options.h"
#include "update/Transport.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qz::update::test {

/// The message of the qz::update::Error that `f` throws, or "no error".
template <typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

/// A fresh Ed25519 key pair.
struct KeyPair {
    PublicKey publicKey{};
    std::array<unsigned char, 64> secretKey{};
    static KeyPair make();
};

/// `size` pseudo-random bytes from `seed` (the same ones on every run).
std::string pattern(size_t size, uint32_t seed = 7);

/// The SHA-256 of `bytes` as 64 lower-case hexadecimal characters.
std::string sha256Hex(std::string_view bytes);

/// One file of a test release.
struct ReleaseFile {
    std::string path;
    std::string content;
    bool executable = false;
};

/// A release: its version, channel, minimum version and files.
struct Release {
    std::string version;
    std::vector<ReleaseFile> files;
    std::string channel = "stable";
    std::string minVersion = {};
    std::string changelog = {};
};

/// The manifest text of `release` with the files' addresses under
/// `baseUrl` (which ends with "/").
std::string manifestText(const Release& release, const std::string& baseUrl);

/// The detached signature of `text`.
std::string signatureOf(std::string_view text, const KeyPair& key);

/// A release server in memory: bodies by address. The transport keeps the
/// contract: bytes from the offset, the cap, RangeUnsupported where asked.
class FakeServer {
public:
    std::map<std::string, std::string> bodies;
    std::vector<std::string> fetched;       ///< addresses, in order
    std::vector<uint64_t> offsets;          ///< the offset of each fetch
    bool ignoreRanges = false;              ///< answer every offset with RangeUnsupported
    size_t pieceBytes = 65536;              ///< the size of the pieces handed to the sink

    /// Publishes `release` under `baseUrl`: its files, manifest.json and its
    /// signature by `key`. Returns the manifest's address.
    std::string publish(const Release& release, const std::string& baseUrl, const KeyPair& key);

    Transport transport();
};

/// An empty directory tree helper: writes `content` to `path` (parents made).
void writeText(const std::filesystem::path& path, std::string_view content);
/// The whole content of `path` as text.
std::string readText(const std::filesystem::path& path);
/// The permission bits of `path` (not following a link).
unsigned modeOf(const std::filesystem::path& path);

/// The files of a directory tree with their contents, relative paths in
/// order: a snapshot to compare trees before and after.
std::map<std::string, std::string> treeOf(const std::filesystem::path& dir);

/// Checks that `releaseDir` holds exactly `release` (every file with its
/// digest and mode, the stored manifest and signature) and nothing else.
void expectRelease(const std::filesystem::path& releaseDir, const Release& release);

} // namespace qz::update::test
