#pragma once

#include "update/Options.h"

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace qz::tools::sign {

// The key directory of qz-sign: "release.key" (the 64-byte Ed25519 secret
// key as libsodium keeps it, the 32-byte seed then the 32-byte public key;
// mode 0600) and "release.pub.hex" (the public key as 64 lower-case
// hexadecimal characters and a line feed; mode 0644), in a directory of
// mode 0700 that may not lie inside a git work tree.

/// The default key directory: $XDG_CONFIG_HOME/quillmoor-signing when that
/// variable begins with "/", else $HOME/.config/quillmoor-signing (HOME as
/// set), else the password database's home; none when there is no home.
std::optional<std::filesystem::path> defaultKeyDirectory();

/// A secret key in one fixed buffer, wiped with sodium_memzero when it has
/// served (`wipe`) and at the latest when the object goes.
class SecretKey {
public:
    SecretKey() = default;
    ~SecretKey() { wipe(); }
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    static constexpr size_t size() { return kBytes; }
    void wipe();

    static constexpr size_t kBytes = 64;

private:
    std::array<unsigned char, kBytes> bytes_{};
};

/// Reads release.key of `keyDir` into `key`. Throws std::runtime_error "cannot
/// read <path>" or "release.key has wrong size" (not exactly 64 bytes).
void loadSecretKey(const std::filesystem::path& keyDir, SecretKey& key);

/// How `writeFileWithMode` treats an existing file.
enum class Existing { replace, refuse };

/// Writes `bytes` to `path` and gives it exactly the permission bits `mode`:
/// created with `mode` (never with looser bits first), never through a
/// symbolic link, with `Existing::refuse` only when nothing is in its place.
/// Throws std::runtime_error "cannot write <path>: <system message>"; a file
/// this call created is removed again on failure.
void writeFileWithMode(const std::filesystem::path& path, std::span<const unsigned char> bytes, unsigned mode,
                       Existing existing);

/// The bytes of `text`.
std::span<const unsigned char> bytesOf(std::string_view text);

/// The keygen command: refuses a key directory inside a git work tree and
/// an existing release.key (anything in its place, a dangling link
/// included) or a release.pub.hex that is a symbolic link, creates the
/// directory with mode 0700, a fresh key pair and both key files, prints the
/// public key line on `out` and "qz-sign: wrote <key path> (secret) and
/// release.pub.hex" on `err`. The pair appears whole: each file is written
/// under its name with ".tmp" appended and renamed into place,
/// release.pub.hex first and release.key last, so that a run killed at any
/// moment leaves either both new files or no release.key (and keygen can run
/// again). Two runs in one directory take turns (a lock on the directory).
void keygen(const std::filesystem::path& keyDir, std::ostream& out, std::ostream& err);

/// The pubkey command: prints the public key of release.key as hex and a
/// line feed on `out`.
void pubkey(const std::filesystem::path& keyDir, std::ostream& out);

/// The public key of a secret key.
update::PublicKey publicKeyOf(const SecretKey& key);

} // namespace qz::tools::sign
