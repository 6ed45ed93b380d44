#include "launcher/LauncherPaths.h"

#include "settings/XdgDirs.h"
#include "update/ReleaseKey.h"

#include <cstdlib>
#include <utility>

namespace qz::launcher {
namespace {

namespace fs = std::filesystem;

fs::path dataDir() { return app::xdgDir("XDG_DATA_HOME", ".local/share"); }

/// `dir`/quillmoor/`name`, or empty when `dir` is (no home directory).
fs::path quillmoorDir(const fs::path& dir, const char* name) {
    return dir.empty() ? fs::path() : dir / "quillmoor" / name;
}

} // namespace

LauncherPaths::LauncherPaths(std::string_view releaseKeyText, update::Transport fetch)
    : config(app::xdgDir("XDG_CONFIG_HOME", ".config") / "quillmoor" / "config.json"),
      saves(dataDir() / "quillmoor" / "saves"),
      saveBackups(dataDir() / "quillmoor" / "save-backups"),
      logs(app::xdgDir("XDG_STATE_HOME", ".local/state") / "quillmoor" / "logs"),
      installRoot(quillmoorDir(dataDir(), "install")),
      transport(std::move(fetch)) {
    if (const char* appImagePath = std::getenv("APPIMAGE")) appImage = appImagePath;
    if (const auto key = update::parseHexKey(releaseKeyText)) {
        releaseKey = *key;
        hasReleaseKey = true;
    }
}

fs::path applicationsDirectory() {
    const fs::path data = dataDir();
    return data.empty() ? fs::path() : data / "applications";
}

} // namespace qz::launcher
