// The enemy set's saved form: every unit-bound enemy's state keyed by uid
// (positions relative to its unit), spent generators, checkpoint deaths and
// guard spots.
#include "game/ai/Enemies.h"

#include "game/camera/JsonValues.h"

#include <stdexcept>
#include <string>

namespace qz::game::ai {

namespace {

using nlohmann::json;

json floats(const float* v, size_t n) {
    json a = json::array();
    for (size_t i = 0; i < n; ++i) a.push_back(double(v[i]));
    return a;
}

json matrices(const std::vector<glm::mat4>& list) {
    json a = json::array();
    for (const glm::mat4& m : list) a.push_back(floats(&m[0][0], 16));
    return a;
}

const json& requireObject(const json& v) {
    if (!v.is_object())
        throw json::type_error::create(302, std::string("type must be object, but is ") + v.type_name(), &v);
    return v;
}

const json& requireArray(const json& v) {
    if (!v.is_array())
        throw json::type_error::create(302, std::string("type must be array, but is ") + v.type_name(), &v);
    return v;
}

std::vector<glm::mat4> readMatrices(const json& o, const char* key, const char* what) {
    std::vector<glm::mat4> out;
    const auto it = o.find(key);
    if (it == o.end()) return out;
    for (const json& frame : requireArray(*it)) {
        requireArray(frame);
        if (frame.size() != 16) throw std::runtime_error(what + std::to_string(frame.size()) + " values");
        glm::mat4& m = out.emplace_back();
        for (size_t k = 0; k < 16; ++k) (&m[0][0])[k] = jsonFloat(frame[k]);
    }
    return out;
}

int checkedInt(const json& o, const char* key, int low, int high, const char* what) {
    const int v = jsonInt32(o.at(key));
    if (v < low || v > high) throw std::runtime_error(what + std::to_string(v));
    return v;
}

float floatOr(const json& o, const char* key, float fallback) {
    const auto it = o.find(key);
    return it == o.end() ? fallback : jsonFloat(*it);
}

int intOr(const json& o, const char* key, int fallback) {
    const auto it = o.find(key);
    return it == o.end() ? fallback : jsonInt32(*it);
}

void vec3If(const json& o, const char* key, glm::vec3& out) {
    if (const auto it = o.find(key); it != o.end()) out = vec3FromJson(*it);
}

json stateJson(const EnemyState& s) {
    json recent = json::array();
    for (const glm::vec3& p : s.recent) recent.push_back(vec3ToJson(p));
    json pieceVel = json::array();
    for (const glm::vec3& v : s.pieceVel) pieceVel.push_back(vec3ToJson(v));
    return {{"mode", s.mode},
            {"pos", vec3ToJson(s.pos)},
            {"yaw", double(s.yaw)},
            {"vz", double(s.vz)},
            {"clip", s.clip},
            {"clipTime", s.clipTime},
            {"loop", s.loop},
            {"health", double(s.health)},
            {"modeTime", double(s.modeTime)},
            {"unseenTime", double(s.unseenTime)},
            {"cooldown", double(s.cooldown)},
            {"blowLanded", s.blowLanded},
            {"damageSinceReaction", double(s.damageSinceReaction)},
            {"lastSeen", vec3ToJson(s.lastSeen)},
            {"fire", s.fire},
            {"shotsLeft", s.shotsLeft},
            {"shotTimer", double(s.shotTimer)},
            {"fireCooldown", floats(s.fireCooldown.data(), 4)},
            {"rng", s.rng},
            {"tip", double(s.tip)},
            {"sleep", double(s.sleep)},
            {"drowsy", double(s.drowsy)},
            {"tilt", floats(&s.tilt.x, 2)},
            {"down", double(s.down)},
            {"melee", s.melee},
            {"cover", vec3ToJson(s.cover)},
            {"coverCooldown", double(s.coverCooldown)},
            {"path", s.path},
            {"patrolIndex", s.patrolIndex},
            {"patrolStep", s.patrolStep},
            {"visited", s.visited},
            {"phase", s.phase},
            {"phaseTime", double(s.phaseTime)},
            {"phaseLength", double(s.phaseLength)},
            {"goal", vec3ToJson(s.goal)},
            {"searchTime", double(s.searchTime)},
            {"ragdollPhase", s.ragdollPhase},
            {"ragdoll", matrices(s.ragdoll)},
            {"killAt", vec3ToJson(s.killAt)},
            {"killDir", vec3ToJson(s.killDir)},
            {"knock", vec3ToJson(s.knock)},
            {"ragdollAt", double(s.ragdollAt)},
            {"pieces", matrices(s.pieces)},
            {"pieceVel", pieceVel},
            {"flankWait", double(s.flankWait)},
            {"dodgeWait", double(s.dodgeWait)},
            {"recent", recent},
            {"recentNext", s.recentNext},
            {"recentCount", s.recentCount},
            {"leap", s.leap},
            {"leapFrom", vec3ToJson(s.leapFrom)},
            {"leapTo", vec3ToJson(s.leapTo)},
            {"leapTime", double(s.leapTime)},
            {"leapLength", double(s.leapLength)}};
}

std::set<int> intSet(const json& v) {
    std::set<int> out;
    for (const json& x : requireArray(v)) out.insert(jsonInt32(x));
    return out;
}

std::map<int, std::vector<GuardSpot>> readGuards(const json& value) {
    std::map<int, std::vector<GuardSpot>> out;
    const auto it = value.find("guards");
    if (it == value.end()) return out;
    for (const auto& [key, list] : requireObject(*it).items()) {
        if (list.is_null()) continue;
        std::vector<GuardSpot>& spots = out[std::stoi(key)];
        for (const json& e : requireArray(list))
            spots.push_back({uint32_t(jsonInt32(e.at(0))), uint32_t(jsonInt32(e.at(1))), jsonFloat(e.at(2)),
                             jsonFloat(e.at(3))});
    }
    return out;
}

} // namespace

EnemyState Enemies::readEnemyState(const json& o) {
    EnemyState s;
    s.mode = checkedInt(o, "mode", 0, 22, "enemy mode ");
    s.pos = vec3FromJson(o.at("pos"));
    s.yaw = jsonFloat(o.at("yaw"));
    s.vz = jsonFloat(o.at("vz"));
    s.clip = o.at("clip").get<std::string>();
    s.clipTime = jsonDouble(o.at("clipTime"));
    s.loop = jsonBool(o.at("loop"));
    s.health = jsonFloat(o.at("health"));
    s.modeTime = jsonFloat(o.at("modeTime"));
    s.unseenTime = jsonFloat(o.at("unseenTime"));
    s.cooldown = jsonFloat(o.at("cooldown"));
    s.blowLanded = jsonBool(o.at("blowLanded"));
    s.damageSinceReaction = jsonFloat(o.at("damageSinceReaction"));
    s.lastSeen = vec3FromJson(o.at("lastSeen"));
    s.fire = checkedInt(o, "fire", -1, 3, "enemy fire ");
    s.shotsLeft = jsonInt32(o.at("shotsLeft"));
    s.shotTimer = jsonFloat(o.at("shotTimer"));
    const json& cooldowns = requireArray(o.at("fireCooldown"));
    for (size_t k = 0; k < 4; ++k) s.fireCooldown[k] = jsonFloat(cooldowns.at(k));
    s.rng = uint32_t(jsonUint64(o.at("rng")));
    s.tip = jsonFloat(o.at("tip"));

    s.sleep = floatOr(o, "sleep", 0.0f);
    s.drowsy = floatOr(o, "drowsy", 0.0f);
    s.down = floatOr(o, "down", 0.0f);
    s.melee = intOr(o, "melee", -1);
    s.coverCooldown = floatOr(o, "coverCooldown", 0.0f);
    s.path = intOr(o, "path", -2);
    s.patrolIndex = intOr(o, "patrolIndex", -1);
    s.patrolStep = intOr(o, "patrolStep", 1);
    if (const auto it = o.find("visited"); it != o.end()) s.visited = uint32_t(jsonUint64(*it));
    s.phase = intOr(o, "phase", 0);
    s.phaseTime = floatOr(o, "phaseTime", 0.0f);
    s.phaseLength = floatOr(o, "phaseLength", 0.0f);
    s.searchTime = floatOr(o, "searchTime", 0.0f);
    s.flankWait = floatOr(o, "flankWait", 0.0f);
    s.dodgeWait = floatOr(o, "dodgeWait", 0.0f);
    s.recentNext = o.contains("recentNext") ? checkedInt(o, "recentNext", 0, 7, "enemy recentNext ") : 0;
    s.recentCount = o.contains("recentCount") ? checkedInt(o, "recentCount", 0, 8, "enemy recentCount ") : 0;
    s.leap = intOr(o, "leap", 0);
    s.leapTime = floatOr(o, "leapTime", 0.0f);
    s.leapLength = floatOr(o, "leapLength", 0.0f);
    s.ragdollPhase = intOr(o, "ragdollPhase", 0);
    s.ragdollAt = floatOr(o, "ragdollAt", 0.0f);

    if (const auto it = o.find("tilt"); it != o.end()) s.tilt = {jsonFloat(it->at(0)), jsonFloat(it->at(1))};
    vec3If(o, "cover", s.cover);
    vec3If(o, "goal", s.goal);
    vec3If(o, "leapFrom", s.leapFrom);
    vec3If(o, "leapTo", s.leapTo);
    vec3If(o, "killAt", s.killAt);
    vec3If(o, "killDir", s.killDir);
    vec3If(o, "knock", s.knock);
    if (const auto it = o.find("recent"); it != o.end()) {
        const json& recent = requireArray(*it);
        for (size_t k = 0; k < recent.size() && k < s.recent.size(); ++k) s.recent[k] = vec3FromJson(recent[k]);
    }
    s.ragdoll = readMatrices(o, "ragdoll", "enemy ragdoll frame of ");
    s.pieces = readMatrices(o, "pieces", "enemy chunk piece of ");
    if (const auto it = o.find("pieceVel"); it != o.end())
        for (const json& v : requireArray(*it)) s.pieceVel.push_back(vec3FromJson(v));
    return s;
}

json Enemies::save() const {
    std::map<int, EnemyState> states = parked;
    std::set<int> fired = firedGenerators;
    for (const std::unique_ptr<Enemy>& e : enemies) {
        if (e->unit.empty()) continue;
        EnemyState s = e->state;
        const auto origin = unitOrigins.find(e->unit);
        shiftState(s, origin == unitOrigins.end() ? glm::vec3(0.0f) : -origin->second);
        states[e->uid] = std::move(s);
    }
    for (const Placement& p : placements)
        if (p.spawned) fired.insert(p.uid);
    json statesJson = json::object();
    for (const auto& [uid, s] : states) statesJson[std::to_string(uid)] = stateJson(s);
    json guardsJson = json::object();
    for (const auto& [uid, spots] : guards) {
        json list = nullptr;
        for (const GuardSpot& g : spots)
            list.push_back(json::array({g.list, g.index, double(g.inner), double(g.outer)}));
        guardsJson[std::to_string(uid)] = list;
    }
    return {{"states", statesJson},
            {"firedGenerators", json(fired)},
            {"deadAtCheckpoint", json(deadAtCheckpoint)},
            {"guards", guardsJson}};
}

void Enemies::load(const json& value) {
    std::map<int, EnemyState> states;
    std::set<int> fired;
    std::set<int> dead;
    std::map<int, std::vector<GuardSpot>> readSpots;
    try {
        requireObject(value);
        for (const auto& [key, object] : requireObject(value.at("states")).items()) states[std::stoi(key)] = readEnemyState(object);
        fired = intSet(value.at("firedGenerators"));
        dead = intSet(value.at("deadAtCheckpoint"));
        readSpots = readGuards(value);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("enemy state: ") + error.what());
    }
    guards = std::move(readSpots);
    std::erase_if(enemies, [](const std::unique_ptr<Enemy>& e) { return !e->unit.empty(); });
    placements.clear();
    knownUnits.clear();
    deferredIntros.clear();
    parked = std::move(states);
    firedGenerators = std::move(fired);
    deadAtCheckpoint = std::move(dead);
    ++generation;
    publishTargets();
}

} // namespace qz::game::ai
