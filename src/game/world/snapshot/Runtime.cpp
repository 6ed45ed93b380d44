// The "runtime" part of the world snapshot and the save body: the camera
// state, the hair, the player's unit, air and submersion, the joint limits,
// the animation layers and bones, and the water state.

#include "game/anim/AnimLibrary.h"
#include "game/camera/JsonValues.h"
#include "game/world/World.h"
#include "game/world/snapshot/RuntimeState.h"

#include <algorithm>
#include <exception>

namespace qz::game {
namespace {

using nlohmann::json;

constexpr uint8_t kWaterVolume = 10;
constexpr size_t kWaterVolumeParameters = 16; ///< points of a volume before the ones a modifier moves
constexpr size_t kMatrixFloats = 16;

/// The library's name of `clip`; null for no clip or one it does not hold.
json clipName(const AnimLibrary* library, const anim::Clip* clip) {
    if (!clip || !library) return nullptr;
    for (const auto& [name, held] : library->clips)
        if (&held == clip) return name;
    return nullptr;
}

json layerJson(const AnimLibrary* library, const anim::BlendQueue::Entry& l) {
    return json::array({clipName(library, l.clip), l.time, double(l.speed), double(l.fadeIn), double(l.elapsed),
                        l.loop, l.additive, clipName(library, l.next), double(l.nextWeight), l.mirror});
}

json limitsJson(const std::map<int, float>& limits) {
    json pairs = json::array();
    for (const auto& [id, limit] : limits) pairs.push_back(json::array({id, double(limit)}));
    return pairs;
}

json waterJson(const std::map<int, WaterModifier>& modifiers) {
    json list = json::array();
    for (const auto& [id, m] : modifiers)
        list.push_back(json::array({id, double(m.level), double(m.targetLevel), double(m.rate), m.fromGroup,
                                    m.toGroup, double(m.speed), vec3ToJson(m.from), vec3ToJson(m.to)}));
    return list;
}

} // namespace

json World::saveRuntime() const {
    json r = json::object();
    r["camera"] = cameras_.save([this](int markup) { return toMarkupRef(markup); });
    json points = json::array();
    for (const std::vector<glm::vec3>* list : {&hair.positions, &hair.previousPositions, &hair.previousTargets})
        for (glm::vec3 p : *list) points.push_back(vec3ToJson(p));
    r["hair"] = std::move(points);
    r["playerUnit"] = playerUnit;
    r["air"] = double(air);
    r["submerged"] = submerged;
    r["hingeLimits"] = json::array({limitsJson(hingeLower), limitsJson(hingeUpper)});
    r["limitsOff"] = limitsOff;
    json layers = json::array();
    for (const anim::BlendQueue::Entry& l : playerAnim.entries) layers.push_back(layerJson(anims, l));
    r["anim"] = std::move(layers);
    r["aimTime"] = aimTime;
    json bones = json::array();
    for (const glm::mat4& m : playerBones)
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) bones.push_back(double(m[c][row]));
    r["bones"] = std::move(bones);
    r["water"] = waterJson(waterModifiers);
    if (!waterDamage.empty()) {
        json zones = json::array();
        for (const auto& [id, z] : waterDamage) zones.push_back(json::array({id, double(z.amount), double(z.remaining)}));
        r["waterDamage"] = std::move(zones);
    }
    return r;
}

namespace {

/// Applies read joint limits and water state to the World; cannot fail but
/// for what applyWaterModifier throws.
void applyWaterAndHinges(World& w, WaterAndHingeState s) {
    w.waterModifiers = std::move(s.modifiers);
    for (const LoadedUnit& unit : w.units) {
        const size_t end = std::min(w.collision.markups.size(), unit.markupBase + unit.collision.markups.size());
        for (size_t i = unit.markupBase; i < end; ++i) {
            formats::MarkupItem& item = w.collision.markups[i];
            if (item.kind == kWaterVolume && item.points.size() > kWaterVolumeParameters &&
                w.waterModifiers.contains(int(item.id)))
                w.applyWaterModifier(item, glm::vec2(unit.offset), unit.offset.z);
        }
    }
    w.waterDamage = std::move(s.damage);
    w.hingeLower = std::move(s.lower);
    w.hingeUpper = std::move(s.upper);
    w.limitsOff = std::move(s.limitsOff);
    w.bodyObjectCount = -1; // the object bodies and joints are rebuilt next tick
}

} // namespace

void World::loadWaterAndHingeState(const json& runtime) { applyWaterAndHinges(*this, parseWaterAndHingeState(runtime)); }

std::optional<std::string> World::loadRuntime(const json& runtime) {
    if (!runtime.is_object()) return std::nullopt;
    RuntimeState s;
    try {
        s = parseRuntime(*this, runtime);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }

    submerged = s.submerged;
    air = s.air;
    applyWaterAndHinges(*this, std::move(s.waterAndHinges));
    cameras_.restore(std::move(s.camera));
    playerUnit = std::move(s.playerUnit);
    if (s.hair.size() == 3 * hair.points()) {
        const auto third = std::ptrdiff_t(hair.points());
        hair.positions.assign(s.hair.begin(), s.hair.begin() + third);
        hair.previousPositions.assign(s.hair.begin() + third, s.hair.begin() + 2 * third);
        hair.previousTargets.assign(s.hair.begin() + 2 * third, s.hair.end());
    }
    if (!playerBones.empty() && s.bones.size() == kMatrixFloats * playerBones.size())
        for (size_t m = 0; m < playerBones.size(); ++m)
            for (int c = 0; c < 4; ++c)
                for (int row = 0; row < 4; ++row) playerBones[m][c][row] = s.bones[kMatrixFloats * m + 4 * c + row];
    previousPlayerBones = playerBones;
    playerAnim.entries = std::move(s.layers);
    aimTime = s.aimTime;
    return std::nullopt;
}

} // namespace qz::game
