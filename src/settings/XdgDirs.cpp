#include "settings/XdgDirs.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace qz::app {
namespace {

/// The password database's home directory of the real user, when it names an
/// absolute path.
std::optional<std::filesystem::path> passwordDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : size_t(16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
    if (found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
    return found->pw_dir;
}

} // namespace

std::optional<std::filesystem::path> homeDirectory() {
    if (const char* home = std::getenv("HOME")) return std::filesystem::path(home);
    return passwordDatabaseHome();
}

std::filesystem::path xdgDir(const char* variable, const char* homeRelative) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
    const std::optional<std::filesystem::path> home = homeDirectory();
    if (!home) return {};
    return *home / homeRelative;
}

} // namespace qz::app
