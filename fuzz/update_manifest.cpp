// Fuzzes the release manifest parser: every input is parsed or refused with
// the updater's error, and every accepted entry keeps the rules the install
// relies on (a safe relative path, an HTTPS address, a lower-case digest,
// distinct paths).
#include "update/Error.h"
#include "update/Manifest.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::update::Manifest manifest;
    try {
        manifest = qz::update::parseManifest(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const qz::update::Error&) {
        return 0;
    }
    if (manifest.files.empty() || manifest.channel.empty()) __builtin_trap();
    std::set<std::string> paths;
    for (const qz::update::FileEntry& entry : manifest.files) {
        try {
            qz::update::validatePath(entry.path);
            qz::update::requireHttps(entry.url);
        } catch (const qz::update::Error&) {
            __builtin_trap();
        }
        if (entry.sha256.size() != 64 || !paths.insert(entry.path).second) __builtin_trap();
        for (const char c : entry.sha256)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) __builtin_trap();
    }
    return 0;
}
