#pragma once

#include "update/Download.h"
#include "update/Manifest.h"
#include "update/Transport.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz::update {

/// An Ed25519 public key.
using PublicKey = std::array<unsigned char, 32>;

/// The updater's settings. The launcher fills them from its paths and its
/// settings record; the check reads `installRoot` (for the installed
/// version), `manifestUrl`, `channel`, `publicKey`, `transport`, `enabled`,
/// `log`, `appImage` and `ownVersion`; the install steps the rest.
struct Options {
    std::filesystem::path installRoot;              ///< the updater-managed install root
    std::string manifestUrl;                        ///< HTTPS address of manifest.json
    std::string channel = "stable";                 ///< the release channel followed
    PublicKey publicKey{};                          ///< the release public key built into the launcher
    Transport transport;                            ///< fetches every document and file
    bool enabled = true;                            ///< the user's switch
    std::vector<std::filesystem::path> protectedDirs; ///< directories the install root must not overlap
    Log log;                                        ///< progress lines; may be empty
    std::filesystem::path appImage;                 ///< the AppImage run from; empty when none
    std::string ownVersion;                         ///< the launcher's own release version
    std::filesystem::path applicationsDir;          ///< where the user's desktop entries live
};

/// The outcome of a check or an install.
struct CheckResult {
    /// 0 disabled (nothing fetched), 1 up to date, 2 update available, 3 installed.
    int state = 0;
    std::optional<std::string> installed; ///< the installed version, when one is known
    std::string version;                  ///< the manifest's "version"
    std::string channel;                  ///< the manifest's "channel"
    std::string changelog;                ///< the manifest's "changelog"
    std::string minVersion;               ///< the manifest's "min_version"
    std::vector<FileEntry> files;         ///< the manifest's files
    std::filesystem::path appImagePath;   ///< after an AppImage update: the path to start the new one from
};

/// The signed check: honours `enabled` and QZ_DISABLE_UPDATES (state 0,
/// nothing fetched), fetches the manifest (cap 1 MiB) and its ".sig" (cap 64
/// bytes) into `manifestBytes` and `signatureBytes`, verifies the signature
/// over the exact bytes before reading any of them, parses the manifest,
/// checks the channel and compares with the installed version: state 1 when
/// equal, 2 when newer or nothing is installed. Throws Error: "no transport",
/// "not an https URL: '<url>'", "manifest signature verification failed",
/// "manifest channel '<offered>' != configured '<configured>'", "rollback
/// refused: offered <version> is older than installed <installed>",
/// "installed <installed> is below min_version <min>; reinstall manually", the
/// manifest's and the transport's own errors. The vectors keep what was
/// fetched before a failure.
CheckResult checkSigned(const Options& options, std::vector<char>& manifestBytes, std::vector<char>& signatureBytes);

/// `checkSigned` with the fetched bytes discarded.
CheckResult check(const Options& options);

} // namespace qz::update
