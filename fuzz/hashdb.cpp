// Store hash databases: the input is read as a database's zip file. Malformed
// input may only raise std::runtime_error, never crash or allocate beyond the
// 64 MiB limit of the extracted table.
#include "importer/HashDb.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)qz::importer::decodeHashDb(std::span(data, size));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
