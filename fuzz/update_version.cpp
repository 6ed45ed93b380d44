// Fuzzes version numbers: the input is two texts split at the first line
// feed; the comparison is refused for a malformed one, and otherwise
// reflexive and antisymmetric, and agrees with the four parsed numbers.
#include "update/Error.h"
#include "update/Version.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string_view a = input.substr(0, split);
    const std::string_view b = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    int order = 0;
    try {
        order = qz::update::compareVersions(a, b);
    } catch (const qz::update::Error&) {
        return 0;
    }
    if (qz::update::compareVersions(b, a) != -order || qz::update::compareVersions(a, a) != 0) __builtin_trap();
    const auto x = qz::update::parseVersion(a);
    const auto y = qz::update::parseVersion(b);
    if (x.size() != 4 || y.size() != 4 || (x < y ? -1 : x > y ? 1 : 0) != order) __builtin_trap();
    return 0;
}
