// PE images: the input is read as the game executable's bytes. The reader
// must never throw, crash or read outside the input, whatever it holds.
#include "importer/PeInfo.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto info = qz::importer::readPeInfo(std::span(data, size));
    if (info) {
        size_t total = 0;
        for (const auto& [key, value] : info->strings) total += key.size() + value.size();
        // Every key and value comes from inside its node: never more text than input.
        if (total > 3 * size) __builtin_trap();
    }
    return 0;
}
