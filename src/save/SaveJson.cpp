#include "save/SaveJson.h"

#include "game/world/World.h"
#include "save/SaveError.h"
#include "settings/Numbers.h"

#include <cstdint>
#include <limits>

namespace qz::save {
namespace {

bool isObjectReference(const std::string& name) { return !name.empty() && name[0] == '@'; }

} // namespace

float readFloat(const nlohmann::json& value) {
    if (value.is_number_float()) return app::narrowToFloat(value.get<double>());
    return value.get<float>();
}

std::int32_t readInt32(const nlohmann::json& value) {
    if (value.is_number_float()) return app::truncateToInt32(value.get<double>());
    return value.get<std::int32_t>();
}

std::uint64_t readUint64(const nlohmann::json& value) {
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!(v > 0.0)) return 0;
        if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
        return std::uint64_t(v);
    }
    return value.get<std::uint64_t>();
}

nlohmann::json vec2Json(glm::vec2 v) { return nlohmann::json::array({double(v.x), double(v.y)}); }

nlohmann::json vec3Json(glm::vec3 v) { return nlohmann::json::array({double(v.x), double(v.y), double(v.z)}); }

glm::vec3 readVec3(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 3) throw SaveError("expected [x, y, z]");
    return {readFloat(value[0]), readFloat(value[1]), readFloat(value[2])};
}

nlohmann::json markupRefJson(const game::World& world, int markupIndex) {
    const std::optional<game::MarkupRef> ref = world.toMarkupRef(markupIndex);
    if (!ref) return nullptr;
    return nlohmann::json::array({ref->unit, ref->index});
}

int resolveMarkupRef(const game::World& world, const nlohmann::json& ref) {
    if (ref.is_null()) return -1;
    const std::int32_t index = readInt32(ref.at(1));
    const auto name = ref.at(0).get<std::string>();
    const int found = world.findMarkup(name, index);
    if (found >= 0) return found;
    if (isObjectReference(name)) return -1; // the carrying object may not exist yet
    throw SaveError("markup " + ref.dump() + " is not loaded");
}

int resolveMarkup(const game::World& world, const std::string& unit, int index, const std::string& what) {
    if (unit.empty()) return -1;
    const int found = world.findMarkup(unit, index);
    if (found >= 0) return found;
    if (isObjectReference(unit)) return -1;
    throw SaveError(what + " " + std::to_string(index) + " of " + unit + " is not loaded");
}

} // namespace qz::save
