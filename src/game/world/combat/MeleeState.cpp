// The melee record saved with the objects state and read back.

#include "game/camera/JsonValues.h"
#include "game/world/World.h"
#include "game/world/combat/MeleeJson.h"

#include <stdexcept>
#include <string>

namespace qz::game {
namespace {

using Json = nlohmann::json;

constexpr int64_t kLastMove = int64_t(MeleeMove::knockDown);

template <typename T>
T read(const Json& object, const char* key, T fallback) {
    const auto found = object.find(key);
    return found == object.end() ? fallback : found->get<T>();
}

template <typename T, typename Write>
Json pairs(const std::map<int, T>& map, Write write) {
    Json out = Json::array();
    for (const auto& [uid, value] : map) out.push_back(Json::array({uid, write(value)}));
    return out;
}

template <typename T, typename Read>
void readPairs(const Json& object, const char* key, std::map<int, T>& map, Read readValue) {
    const auto found = object.find(key);
    if (found == object.end()) return;
    for (const Json& e : *found) map[e.at(0).get<int>()] = readValue(e.at(1));
}

} // namespace

Json meleeStateToJson(const MeleeState& m) {
    const auto seconds = [](float s) { return Json(s); };
    return {{"move", int(m.move)},
            {"target", m.target},
            {"object", m.object},
            {"landed", m.landed},
            {"sprint", m.sprint},
            {"phase", m.phase},
            {"vel", vec3ToJson(m.vel)},
            {"timer", m.timer},
            {"swallow", m.swallow},
            {"held", Json::array({m.held[0], m.held[1], m.held[2], m.held[3]})},
            {"thrown", pairs(m.thrown, seconds)},
            {"launch", pairs(m.launch, vec3ToJson)},
            {"lastPos", pairs(m.lastPos, vec3ToJson)}};
}

MeleeState meleeStateFromJson(const Json& value) {
    MeleeState m;
    if (!value.is_object()) return m;
    const int64_t move = read<int64_t>(value, "move", 0);
    if (move < 0 || move > kLastMove) throw std::runtime_error("melee move " + std::to_string(move));
    m.move = MeleeMove(move);
    m.target = read<int32_t>(value, "target", 0);
    m.object = read<int32_t>(value, "object", 0);
    m.phase = read<int32_t>(value, "phase", 0);
    m.landed = read<bool>(value, "landed", false);
    m.sprint = read<bool>(value, "sprint", false);
    m.swallow = read<bool>(value, "swallow", false);
    m.timer = read<float>(value, "timer", 0.0f);
    if (const auto vel = value.find("vel"); vel != value.end()) m.vel = vec3FromJson(*vel);
    if (const auto held = value.find("held"); held != value.end() && held->is_array() && held->size() == 4)
        for (std::size_t i = 0; i < 4; ++i) m.held[i] = (*held)[i].get<bool>();
    readPairs(value, "thrown", m.thrown, [](const Json& s) { return s.get<float>(); });
    readPairs(value, "launch", m.launch, vec3FromJson);
    readPairs(value, "lastPos", m.lastPos, vec3FromJson);
    return m;
}

Json World::saveMelee() const { return meleeStateToJson(melee); }

void World::loadMelee(const Json& value) {
    melee = MeleeState{};
    melee = meleeStateFromJson(value);
}

} // namespace qz::game
