// The joint limits of the "runtime" part of a save or snapshot: the hinge
// limits scripts set and the objects whose limits they switched off.

#include "base/JsonMember.h"
#include "game/camera/JsonValues.h"
#include "game/world/objects/joints/ObjectJoints.h"

namespace qz::game {
namespace {

using nlohmann::json;

json limitsJson(const std::map<int, float>& limits) {
    json pairs = json::array();
    for (const auto& [id, limit] : limits) pairs.push_back(json::array({id, double(limit)}));
    return pairs;
}

/// The elements of an array; the library's type error for another value.
const json::array_t& arrayOf(const json& value) { return value.get_ref<const json::array_t&>(); }

std::map<int, float> limitMap(const json& pairs) {
    std::map<int, float> limits;
    for (const json& pair : arrayOf(pairs)) limits[jsonInt32(pair.at(0))] = jsonFloat(pair.at(1));
    return limits;
}

} // namespace

void ObjectJoints::save(json& runtime) const {
    runtime["hingeLimits"] = json::array({limitsJson(hingeLower_), limitsJson(hingeUpper_)});
    runtime["limitsOff"] = limitsOff_;
}

HingeLimits ObjectJoints::parseHingeLimits(const json& runtime) {
    HingeLimits s;
    const json& limits = runtime.at("hingeLimits");
    s.lower = limitMap(limits.at(0));
    s.upper = limitMap(limits.at(1));
    return s;
}

std::set<int> ObjectJoints::parseLimitsOff(const json& runtime) {
    std::set<int> off;
    if (const json* member = findMember(runtime, "limitsOff"))
        for (const json& id : arrayOf(*member)) off.insert(jsonInt32(id));
    return off;
}

void ObjectJoints::restore(HingeLimits limits) {
    hingeLower_ = std::move(limits.lower);
    hingeUpper_ = std::move(limits.upper);
    limitsOff_ = std::move(limits.limitsOff);
}

} // namespace qz::game
