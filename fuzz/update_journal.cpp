// Fuzzes the readers of the swap journal and of an installed release's
// .qz-manifest.json: any bytes give a version or none, never an exception;
// a journal written for a version reads back as that version.
#include "update/InstallRoot.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> version = qz::update::versionMember(input);
    if (version) {
        const std::optional<std::string> again = qz::update::versionMember(qz::update::journalText(*version));
        if (again != version) __builtin_trap();
    }
    return 0;
}
