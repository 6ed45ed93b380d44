// Fuzzes the saved-vector reader with the input as JSON text: a vector, or
// SaveError "expected [x, y, z]", or the JSON library's error.
#include "save/BoundedJson.h"
#include "save/SaveError.h"
#include "save/SaveJson.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz::save;
    try {
        const nlohmann::json value = parseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size));
        const glm::vec3 v = readVec3(value);
        if (!value.is_array() || value.size() != 3) __builtin_trap();
        (void)vec3Json(v).dump();
    } catch (const SaveError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
