#pragma once

#include "launcher/LauncherPaths.h"
#include "settings/Settings.h"
#include "update/Options.h"

#include <QString>

namespace qz::launcher {

/// The updater's settings from the launcher's paths and settings: install
/// root, manifest address, channel, release key, transport, switch,
/// protected game directory, AppImage, own version, applications directory;
/// `log` left empty. Throws std::runtime_error "this build has no release
/// key compiled in; updates are unavailable" without a key.
update::Options makeUpdateOptions(const LauncherPaths& paths, const app::Settings& settings);

/// The one-line outcome of a check or an install.
QString updateStatusText(const update::CheckResult& result);

/// The update-only command-line modes: loads the settings, checks (or, with
/// `install`, checks and installs), prints `updateStatusText` on the
/// standard output and returns 0; the updater's log lines go to the error
/// stream as "update: <line>". A failure prints "Update failed: <message>"
/// on the error stream and returns 1.
int runUpdateOnly(const LauncherPaths& paths, bool install);

} // namespace qz::launcher
