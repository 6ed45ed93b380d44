#pragma once

#include "update/Options.h"
#include "update/Transport.h"

#include <filesystem>
#include <string_view>

namespace qz::launcher {

/// Where the launcher's files are and what the updater gets. Built once by
/// the program's entry; the window keeps a copy. Building it creates nothing
/// on disk. DATA, CONFIG and STATE are the XDG data, config and state
/// directories of the shared home/XDG rule (`qz::app::xdgDir`), the rule by
/// which the game finds its saves directory too.
struct LauncherPaths {
    /// Reads the environment and `releaseKeyText`, the release public key the
    /// program was built with (64 lower-case hexadecimal characters; trailing
    /// white space is ignored). `transport` fetches the updater's documents.
    LauncherPaths(std::string_view releaseKeyText, update::Transport transport);

    std::filesystem::path config;      ///< CONFIG/quillmoor/config.json (replaced by --config)
    std::filesystem::path saves;       ///< DATA/quillmoor/saves: qz-game's save slots
    std::filesystem::path saveBackups; ///< DATA/quillmoor/save-backups
    std::filesystem::path logs;        ///< STATE/quillmoor/logs: logs of started programs
    /// DATA/quillmoor/install, the updater's install root, whose current/bin
    /// the launcher runs programs from; empty when there is no home
    /// directory at all (then there is no install root).
    std::filesystem::path installRoot;
    std::filesystem::path appImage;    ///< $APPIMAGE; empty when not running from an AppImage
    update::Transport transport;       ///< the updater's HTTPS transport
    update::PublicKey releaseKey{};    ///< the release public key; meaningful only with `hasReleaseKey`
    bool hasReleaseKey = false;        ///< whether the key text was accepted
};

/// The user's applications directory (DATA/applications) where desktop
/// entries live; empty when there is no home directory.
std::filesystem::path applicationsDirectory();

} // namespace qz::launcher
