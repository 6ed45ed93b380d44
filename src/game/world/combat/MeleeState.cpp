// The melee record saved with the objects state and read back.

#include "game/camera/JsonValues.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/MeleeJson.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace qz::game {
namespace {

using Json = nlohmann::json;

constexpr int64_t kLastMove = int64_t(MeleeMove::knockDown);

/// The value of `key` read by `as`; `fallback` when the key is missing.
template <typename T, typename As>
T read(const Json& object, const char* key, T fallback, As as) {
    const auto found = object.find(key);
    return found == object.end() ? fallback : as(*found);
}

bool asBool(const Json& value) { return value.get<bool>(); }

/// The move 0..9; anything else (a fraction or a number out of range
/// included) is refused with its text.
MeleeMove moveOf(const Json& value) {
    const bool inRange = value.is_number_float() ? value.get<double>() >= 0.0 && value.get<double>() <= double(kLastMove)
                                                  : value.get<int64_t>() >= 0 && value.get<int64_t>() <= kLastMove;
    if (!inRange || (value.is_number_float() && value.get<double>() != std::floor(value.get<double>())))
        throw std::runtime_error("melee move " + value.dump());
    return MeleeMove(value.is_number_float() ? int(value.get<double>()) : int(value.get<int64_t>()));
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
    for (const Json& e : *found) map[jsonInt32(e.at(0))] = readValue(e.at(1));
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
    m.move = read(value, "move", MeleeMove::none, moveOf);
    m.target = read(value, "target", 0, jsonInt32);
    m.object = read(value, "object", 0, jsonInt32);
    m.phase = read(value, "phase", 0, jsonInt32);
    m.landed = read(value, "landed", false, asBool);
    m.sprint = read(value, "sprint", false, asBool);
    m.swallow = read(value, "swallow", false, asBool);
    m.timer = read(value, "timer", 0.0f, jsonFloat);
    if (const auto vel = value.find("vel"); vel != value.end()) m.vel = vec3FromJson(*vel);
    if (const auto held = value.find("held"); held != value.end() && held->is_array() && held->size() == 4)
        for (std::size_t i = 0; i < 4; ++i) m.held[i] = (*held)[i].get<bool>();
    readPairs(value, "thrown", m.thrown, jsonFloat);
    readPairs(value, "launch", m.launch, vec3FromJson);
    readPairs(value, "lastPos", m.lastPos, vec3FromJson);
    return m;
}

Json Combat::saveMelee() const { return meleeStateToJson(melee_); }

void Combat::loadMelee(const Json& value) {
    melee_ = MeleeState{};
    melee_ = meleeStateFromJson(value);
}

Json Combat::saveMelee(const std::optional<glm::vec3>& frame) const {
    MeleeState framed = melee_;
    if (!frame) {
        for (const auto& entry : framed.lastPos) framed.thrown.erase(entry.first);
        framed.lastPos.clear();
    } else {
        for (auto& entry : framed.lastPos) entry.second -= *frame;
    }
    return meleeStateToJson(framed);
}

void Combat::restoreMelee(MeleeState melee, const std::optional<glm::vec3>& frame) {
    melee_ = std::move(melee);
    if (!frame) {
        // The saved unit is not in: its released objects are not tracked on.
        for (const auto& entry : melee_.lastPos) melee_.thrown.erase(entry.first);
        melee_.lastPos.clear();
    } else if (*frame != glm::vec3(0.0f)) {
        for (auto& entry : melee_.lastPos) entry.second += *frame;
    }
}

} // namespace qz::game
