// Fuzzes the release key text: accepted only as 64 lower-case hexadecimal
// characters followed by white space, and then encoded back unchanged.
#include "update/ReleaseKey.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto key = qz::update::parseHexKey(input);
    if (!key) return 0;
    const std::string hex = qz::update::hexOf(*key);
    if (input.substr(0, 64) != hex) __builtin_trap();
    for (const char c : input.substr(64))
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') __builtin_trap();
    return 0;
}
