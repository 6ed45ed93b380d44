#pragma once

#include "update/Transport.h"

#include <string_view>

namespace qz::launcher {

/// What a launcher program is built with.
struct LauncherBuild {
    std::string_view releaseKeyText; ///< the release public key (64 lower-case hex characters), empty for none
    update::Transport transport;     ///< the updater's HTTPS transport
};

/// The whole of qz-launcher: the command line, the update-only modes
/// (--check-update, --update) and the window mode. Returns the exit status.
int runLauncher(int argc, char** argv, const LauncherBuild& build);

} // namespace qz::launcher
