// Fuzzes the profile reader with the input as profile.json text: every input
// gives a profile or a standard exception (which start-up turns into the
// default profile), and a profile that was read writes a file that reads
// back to the same profile.
#include "save/Profile.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz::save;
    Profile profile;
    try {
        profile = parseProfile(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    if (!(parseProfile(profile.toJson().dump()) == profile)) __builtin_trap();
    return 0;
}
