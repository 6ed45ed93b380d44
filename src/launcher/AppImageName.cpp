#include "launcher/AppImageName.h"

#include "update/Error.h"
#include "update/Version.h"

namespace qz::launcher {

std::string appImageVersion(std::string_view fileName) {
    constexpr std::string_view kPrefix = "Quillmoor-";
    constexpr std::string_view kSuffix = "-x86_64.AppImage";
    if (fileName.size() <= kPrefix.size() + kSuffix.size() || !fileName.starts_with(kPrefix) ||
        !fileName.ends_with(kSuffix))
        return {};
    const std::string version(fileName.substr(kPrefix.size(), fileName.size() - kPrefix.size() - kSuffix.size()));
    try {
        (void)update::compareVersions(version, version);
    } catch (const update::Error&) {
        return {};
    }
    return version;
}

} // namespace qz::launcher
