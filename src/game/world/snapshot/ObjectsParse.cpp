// The "objects" part of the world snapshot: the reader. Everything is
// parsed into locals first; only a complete parse changes the parts.

#include "game/world/combat/MeleeJson.h"
#include "game/world/snapshot/ObjectsSnapshot.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <optional>
#include <stdexcept>

namespace qz::game {
namespace {

using Json = nlohmann::json;

constexpr int kMaxPhase = 2;

/// A JSON number or bool as a number (bools as 0 or 1).
bool numeric(const Json& j) { return j.is_number() || j.is_boolean(); }
float toFloat(const Json& j) { return j.is_boolean() ? (j.get<bool>() ? 1.0f : 0.0f) : j.get<float>(); }
int32_t toInt(const Json& j) { return j.is_boolean() ? (j.get<bool>() ? 1 : 0) : j.get<int32_t>(); }

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

const Json& member(const Json& o, const char* key, const Json& fallback) {
    const auto it = o.find(key);
    return it == o.end() ? fallback : *it;
}

void checkSection(const Json& e, const std::string& key) {
    const bool ok = e.is_array() && e.size() >= 4 && e[0].is_number_integer() && e[1].is_number_integer() &&
                    e[2].is_number() && e[3].is_number() &&
                    (e.size() <= 5 || (e[4].is_number() && e[5].is_boolean())) && (e.size() <= 6 || e[6].is_number_integer()) &&
                    (e.size() <= 10 || (e[7].is_number_integer() && e[8].is_number() && e[9].is_number() && e[10].is_boolean())) &&
                    (e.size() <= 11 || e[11].is_number_integer());
    if (!ok) fail("bad uber section of " + key);
}

void requireArray(const Json& j) {
    if (!j.is_array()) fail("type must be array, but is " + std::string(j.type_name()));
}

void checkTriple(const Json& j, bool boolsOnly) {
    requireArray(j);
    for (size_t k = 0; k < 3; ++k) {
        const Json& v = j.at(k);
        if (boolsOnly ? !v.is_boolean() : !numeric(v)) fail("bad uber joint of three axes");
    }
}

void checkUberEntry(const Json& v, const std::string& key) {
    if (!v.is_object()) fail("type must be object, but is " + std::string(v.type_name()));
    const Json& sections = v.at("sections");
    requireArray(sections);
    for (const Json& e : sections) checkSection(e, key);
    if (!v.at("fired").is_number()) fail("type must be number, but is " + std::string(v.at("fired").type_name()));
    if (!v.at("commanded").is_boolean()) fail("type must be boolean, but is " + std::string(v.at("commanded").type_name()));
    for (const char* flag : {"intangible", "grappleOff"})
        if (v.contains(flag) && !v[flag].is_boolean()) fail("type must be boolean, but is " + std::string(v[flag].type_name()));
    if (v.contains("motion")) {
        const Json& m = v["motion"];
        requireArray(m);
        if (!m.at(0).is_number() || !m.at(1).is_boolean()) fail("bad uber motion of " + key);
    }
    const Json empty = Json::array();
    const Json& joints = member(v, "joints", empty);
    requireArray(joints);
    for (const Json& j : joints) {
        requireArray(j);
        if (!j.at(0).is_number()) fail("bad uber joint of " + key);
        for (const size_t k : {1u, 2u, 3u, 4u, 6u, 7u})
            if (!numeric(j.at(k))) fail("bad uber joint of " + key);
        if (!j.at(5).is_boolean() || !j.at(8).is_boolean()) fail("bad uber joint of " + key);
    }
    const Json& links = member(v, "links", empty);
    requireArray(links);
    for (const Json& l : links)
        if (!l.is_number()) fail("bad uber link of " + key);
    const Json& joints3 = member(v, "joints3", empty);
    requireArray(joints3);
    for (const Json& j : joints3) {
        requireArray(j);
        if (!j.at(0).is_number() || !j.at(9).is_number()) fail("bad uber joint of three axes");
        for (const size_t k : {1u, 2u, 3u, 4u, 6u, 7u}) checkTriple(j.at(k), false);
        checkTriple(j.at(5), true);
        checkTriple(j.at(8), true);
    }
    const Json& watches = member(v, "watches", empty);
    requireArray(watches);
    for (const Json& w : watches) {
        requireArray(w);
        for (size_t k = 0; k < 4; ++k)
            if (!numeric(w.at(k))) fail("bad uber watch of " + key);
        if (!w.at(4).is_boolean()) fail("bad uber watch of " + key);
    }
}

std::map<int32_t, BreakableState> parseBreakableStates(const Json& breakables) {
    std::map<int32_t, BreakableState> states;
    if (!breakables.is_array()) return states;
    for (const Json& e : breakables) {
        const int32_t phase = int32_t(toFloat(e.at(1)));
        if (phase > kMaxPhase || phase < 0) throw std::runtime_error("objects: bad breakable phase");
        BreakableState& s = states[toInt(e.at(0))];
        s = BreakableState{};
        s.phase = BreakablePhase(phase);
        s.hitsLeft = int32_t(toFloat(e.at(2)));
        s.stage = int32_t(toFloat(e.at(3)));
        s.timer = toFloat(e.at(4));
        s.idleTime = toFloat(e.at(5));
    }
    return states;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// Everything restoreObjectsState reads, before any of it reaches the parts.
struct ParsedObjects {
    std::map<int, Json> pending;
    int held = 0;
    std::map<int32_t, Insertion> insertions;
    std::map<int32_t, float> slides;
    std::optional<std::set<int32_t>> placed;
    std::map<int32_t, BreakableState> breakableStates;
    std::optional<std::map<std::pair<int, int>, glm::vec3>> hazards;
    std::string physicsState;
    MeleeState melee;
};

ParsedObjects parse(const Json& objects) {
    ParsedObjects p;
    const Json empty = Json::array();
    const Json emptyObject = Json::object();
    const Json& uber = member(objects, "uber", emptyObject);
    if (!uber.is_object()) fail("type must be object, but is " + std::string(uber.type_name()));
    for (const auto& [key, value] : uber.items()) {
        const int uid = std::stoi(key);
        checkUberEntry(value, key);
        p.pending[uid] = value;
    }
    p.held = objects.contains("held") ? objects["held"].get<int>() : 0;
    p.melee = meleeStateFromJson(member(objects, "melee", Json()));
    for (const Json& e : member(objects, "inserted", empty)) {
        const int32_t uid = toInt(e.at(0)), receiver = toInt(e.at(1));
        p.insertions[uid] = Insertion{receiver, -1, -1};
        if (e.size() > 4) p.slides[receiver] = toFloat(e.at(4));
    }
    for (const Json& e : member(objects, "insertedSections", empty))
        if (const auto in = p.insertions.find(toInt(e.at(0))); in != p.insertions.end()) in->second.section = toInt(e.at(1));
    for (const Json& e : member(objects, "slides", empty)) p.slides[toInt(e.at(0))] = toFloat(e.at(1));
    if (objects.contains("placed")) {
        std::set<int32_t> placed;
        for (const Json& e : objects["placed"]) placed.insert(e.get<int32_t>());
        p.placed = std::move(placed);
    }
    p.breakableStates = parseBreakableStates(member(objects, "breakables", empty));
    std::map<std::pair<int, int>, glm::vec3> hazards;
    for (const Json& e : member(objects, "hazards", empty))
        hazards[{toInt(e.at(0)), toInt(e.at(1))}] = glm::vec3(toFloat(e.at(2)), toFloat(e.at(3)), toFloat(e.at(4)));
    p.hazards = std::move(hazards);
    if (const auto physics = objects.find("physics"); physics != objects.end()) {
        const int version = physics->contains("version") ? (*physics)["version"].get<int>() : 0;
        if (version == 1) {
            const std::string text = physics->at("state").get<std::string>();
            if (text.size() % 2 != 0) fail("odd physics state");
            p.physicsState.reserve(text.size() / 2);
            for (size_t k = 0; k < text.size(); k += 2) {
                const int hi = hexDigit(text[k]), lo = hexDigit(text[k + 1]);
                if (hi < 0 || lo < 0) fail("bad physics state");
                p.physicsState.push_back(char(hi * 16 + lo));
            }
        }
    }
    return p;
}

} // namespace

void restoreObjectsState(ObjectParts& parts, const nlohmann::json& objects, const std::optional<glm::vec3>& frame) {
    ParsedObjects p;
    if (objects.is_object()) {
        try {
            p = parse(objects);
        } catch (const std::runtime_error& e) {
            if (std::string_view(e.what()).starts_with("objects: ")) throw;
            throw std::runtime_error(std::string("objects: ") + e.what());
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("objects: ") + e.what());
        }
    }

    // Commit.
    parts.breakables.restore(std::move(p.breakableStates));
    if (p.hazards) {
        if (!frame)
            p.hazards->clear();
        else if (*frame != glm::vec3(0.0f))
            for (auto& entry : *p.hazards) entry.second += *frame;
        parts.hazards.restore(std::move(*p.hazards));
    }
    parts.uber.restore(std::move(p.pending));
    parts.joints.forgetObjectJoints();
    std::vector<int32_t> stowed;
    if (objects.is_object())
        if (const auto list = objects.find("stowed"); list != objects.end() && list->is_array())
            for (const Json& e : *list)
                if (e.is_number_integer()) stowed.push_back(e.get<int32_t>());
    parts.portables.restore(p.held, stowed, std::move(p.insertions), std::move(p.slides), std::move(p.placed));
    parts.combat.restoreMelee(std::move(p.melee), frame);
    if (!frame || p.physicsState.empty() || !parts.bodies.scene().restoreState(p.physicsState, *frame))
        parts.bodies.scene().syncBreakablePieces({});
    parts.collision.pieces.clear();
    parts.bodies.markRestored();
}

} // namespace qz::game
