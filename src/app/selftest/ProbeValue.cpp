#include "app/selftest/ProbeValue.h"

#include <algorithm>
#include <cmath>

namespace qz::app {

bool ProbeValue::equals(const nlohmann::json& json) const {
    if (const bool* b = boolean()) return json.is_boolean() && json.get<bool>() == *b;
    if (const double* d = number()) {
        if (!json.is_number()) return false;
        const double tolerance = 0.000001 * std::max(1.0, std::fabs(*d));
        return std::fabs(*d - json.get<double>()) <= tolerance;
    }
    if (const std::string* s = string()) return json.is_string() && json.get_ref<const std::string&>() == *s;
    return false;
}

nlohmann::json reportValue(const ProbeValue& value) {
    if (const bool* b = value.boolean()) return *b;
    if (const double* d = value.number()) return std::round(1000.0 * *d) / 1000.0;
    if (const std::string* s = value.string()) return *s;
    if (const auto* list = value.list()) return *list;
    return nullptr;
}

} // namespace qz::app
