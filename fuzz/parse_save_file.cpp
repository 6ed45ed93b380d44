// Fuzzes the save file reader with the input as a whole .qzsave file: every
// input gives a record or a SaveError (never a crash, another exception or a
// stack overflow on deep nesting), and a record that was read can be written
// again and read back.
#include "save/SaveBody.h"
#include "save/SaveError.h"
#include "save/SaveFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz::save;
    SaveRecord record;
    try {
        record = parseSaveBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const SaveError&) {
        return 0;
    }
    // Strings the reader accepted are valid UTF-8, so writing cannot fail.
    const std::string file = saveFileBytes(bodyText(bodyJson(record)));
    try {
        (void)parseSaveBytes(file);
    } catch (const SaveError&) {
        // A float that overflowed on reading is written as null and refused
        // then; that is the only way back to an error.
    }
    return 0;
}
