#include "game/camera/JsonValues.h"

#include "settings/Numbers.h"

#include <limits>
#include <string>

namespace qz::game {

nlohmann::json vec3ToJson(glm::vec3 v) { return nlohmann::json::array({double(v.x), double(v.y), double(v.z)}); }

glm::vec3 vec3FromJson(const nlohmann::json& value) {
    if (!value.is_array())
        throw nlohmann::json::type_error::create(302, std::string("type must be array, but is ") + value.type_name(),
                                                 &value);
    return {jsonFloat(value.at(0)), jsonFloat(value.at(1)), jsonFloat(value.at(2))};
}

float jsonFloat(const nlohmann::json& value) {
    if (value.is_number_float()) return app::narrowToFloat(value.get<double>());
    return value.get<float>();
}

double jsonDouble(const nlohmann::json& value) { return value.get<double>(); }

int32_t jsonInt32(const nlohmann::json& value) {
    if (value.is_number_float()) return app::truncateToInt32(value.get<double>());
    return value.get<int32_t>();
}

uint64_t jsonUint64(const nlohmann::json& value) {
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!(v > 0.0)) return 0;
        if (v >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
        return uint64_t(v);
    }
    return value.get<uint64_t>();
}

bool jsonBool(const nlohmann::json& value) { return value.get<bool>(); }

glm::vec3 jsonVec3(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 3)
        throw nlohmann::json::type_error::create(302, "expected [x, y, z]", &value);
    return {jsonFloat(value[0]), jsonFloat(value[1]), jsonFloat(value[2])};
}

} // namespace qz::game
