#include "base/JsonMember.h"

#include <nlohmann/json.hpp>

namespace qz {

const nlohmann::json* findMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace qz
