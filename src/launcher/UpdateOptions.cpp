#include "launcher/UpdateOptions.h"

#include "launcher/Launcher.h"
#include "launcher/Text.h"
#include "settings/SettingsFile.h"
#include "update/AppImage.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace qz::launcher {

update::Options makeUpdateOptions(const LauncherPaths& paths, const app::Settings& settings) {
    if (!paths.hasReleaseKey) throw std::runtime_error("this build has no release key compiled in; updates are unavailable");
    update::Options options;
    options.installRoot = paths.installRoot;
    options.manifestUrl = settings.manifestUrl;
    options.channel = settings.updateChannel;
    options.publicKey = paths.releaseKey;
    options.transport = paths.transport;
    options.enabled = settings.updatesEnabled;
    if (!settings.gameDir.empty()) options.protectedDirs.push_back(settings.gameDir);
    options.appImage = paths.appImage;
    options.ownVersion = kLauncherVersion;
    options.applicationsDir = applicationsDirectory();
    return options;
}

QString updateStatusText(const update::CheckResult& result) {
    const QString version = qs(result.version);
    switch (result.state) {
    case 0: return "Updates are disabled.";
    case 1: return "Up to date (" + version + ").";
    case 2: return "Signed update " + version + " available.";
    default:
        if (!result.appImagePath.empty())
            return "Installed " + version + " as " + pathText(result.appImagePath) +
                   " (old one kept as .bak); restart to use it.";
        return "Installed " + version + "; previous version kept for rollback.";
    }
}

int runUpdateOnly(const LauncherPaths& paths, bool install) {
    try {
        const app::Settings settings = app::loadSettings(paths.config);
        update::Options options = makeUpdateOptions(paths, settings);
        options.log = [](const std::string& line) { std::fprintf(stderr, "update: %s\n", line.c_str()); };
        const update::CheckResult result = install ? update::installUpdate(options) : update::check(options);
        std::printf("%s\n", utf8(updateStatusText(result)).c_str());
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Update failed: %s\n", e.what());
        return 1;
    }
}

} // namespace qz::launcher
