// The water's part of the "runtime" object of a save or snapshot: the air
// and submersion, the modifiers ("water") and the damage zones
// ("waterDamage").

#include "base/JsonMember.h"
#include "game/camera/JsonValues.h"
#include "game/world/water/Water.h"

#include <algorithm>

namespace qz::game {
namespace {

using nlohmann::json;

constexpr size_t kWaterVolumeParameters = 16; ///< points of a volume before the ones a modifier moves

json waterJson(const std::map<int, WaterModifier>& modifiers) {
    json list = json::array();
    for (const auto& [id, m] : modifiers)
        list.push_back(json::array({id, double(m.level), double(m.targetLevel), double(m.rate), m.fromGroup,
                                    m.toGroup, double(m.speed), vec3ToJson(m.from), vec3ToJson(m.to)}));
    return list;
}

/// The elements of an optional array member; empty when the key is missing,
/// the library's type error for another value.
const json::array_t& optionalList(const json& object, const char* key) {
    static const json::array_t kNone;
    const json* member = findMember(object, key);
    return member ? member->get_ref<const json::array_t&>() : kNone;
}

} // namespace

void Water::save(json& runtime) const {
    runtime["air"] = double(air_);
    runtime["submerged"] = submerged_;
    runtime["water"] = waterJson(levels_.modifiers);
    if (!levels_.damage.empty()) {
        json zones = json::array();
        for (const auto& [id, z] : levels_.damage) zones.push_back(json::array({id, double(z.amount), double(z.remaining)}));
        runtime["waterDamage"] = std::move(zones);
    }
}

WaterLevels Water::parseLevels(const json& runtime) {
    WaterLevels s;
    for (const json& e : optionalList(runtime, "water")) {
        WaterModifier m;
        m.level = jsonFloat(e.at(1));
        m.targetLevel = jsonFloat(e.at(2));
        m.rate = jsonFloat(e.at(3));
        m.fromGroup = int16_t(jsonInt32(e.at(4)));
        m.toGroup = int16_t(jsonInt32(e.at(5)));
        m.speed = jsonFloat(e.at(6));
        m.from = jsonVec3(e.at(7));
        m.to = jsonVec3(e.at(8));
        s.modifiers[jsonInt32(e.at(0))] = m;
    }
    for (const json& e : optionalList(runtime, "waterDamage"))
        s.damage[jsonInt32(e.at(0))] = WaterDamageZone{jsonFloat(e.at(1)), jsonFloat(e.at(2))};
    return s;
}

void Water::restoreLevels(WaterLevels levels, const WaterUnits& live) {
    levels_.modifiers = std::move(levels.modifiers);
    for (const LoadedUnit& unit : live.units) {
        const size_t end = std::min(live.markups.size(), unit.markupBase + unit.collision.markups.size());
        for (size_t i = unit.markupBase; i < end; ++i) {
            formats::MarkupItem& item = live.markups[i];
            if (item.kind == WaterVolume::kKind && item.points.size() > kWaterVolumeParameters &&
                levels_.modifiers.contains(int(item.id)))
                applyWaterModifier(item, glm::vec2(unit.offset), unit.offset.z);
        }
    }
    levels_.damage = std::move(levels.damage);
}

} // namespace qz::game
