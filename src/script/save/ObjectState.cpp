// A script object's saved state: what differs from a freshly made object,
// written as one JSON object (null at rest) and read back over a reset.
#include "script/save/ObjectState.h"

#include "script/Object.h"
#include "script/vm/SavedNumbers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

namespace qz::script {
namespace {

using nlohmann::json;
using vm::savedBool;
using vm::savedDouble;
using vm::savedFloat;
using vm::savedInt;
using vm::savedInt64;

/// The array at `j`; the library's type error otherwise.
const json& requireArray(const json& j) {
    if (!j.is_array()) throw json::type_error::create(302, std::string("type must be array, but is ") + j.type_name(), &j);
    return j;
}

std::vector<float> floatList(const json& j) {
    std::vector<float> out;
    for (const json& e : requireArray(j)) out.push_back(savedFloat(e));
    return out;
}

template <size_t N>
std::optional<std::array<float, N>> floats(const json& state, const char* key) {
    const auto it = state.find(key);
    if (it == state.end()) return std::nullopt;
    const std::vector<float> list = floatList(*it);
    if (list.size() != N) return std::nullopt;
    std::array<float, N> out{};
    std::copy(list.begin(), list.end(), out.begin());
    return out;
}

bool flag(const json& state, const char* key) {
    const auto it = state.find(key);
    return it != state.end() && savedBool(*it);
}

/// A bare integer member (signed or unsigned; not a float or a boolean).
bool isInteger(const json& j) { return j.is_number_integer(); }

uint32_t fieldId(const std::string& key) { return uint32_t(std::stoul(key)); }

SavedObjectState::Graph readGraph(const json& g) {
    SavedObjectState::Graph out;
    out.state = savedInt64(g.at(0));
    out.action = savedInt64(g.at(1));
    out.value = savedFloat(g.at(2));
    out.clip = savedInt64(g.at(3));
    out.time = savedDouble(g.at(4));
    out.loop = savedBool(g.at(5));
    return out;
}

SavedObjectState::Spline readSpline(const json& s) {
    SavedObjectState::Spline out;
    out.time = savedFloat(s.at(0));
    out.direction = savedInt64(s.at(1)) < 0 ? -1 : 1;
    const int64_t mode = savedInt64(s.at(2));
    out.mode = uint8_t(mode < 0 || mode > 4 ? 4 : mode);
    out.playing = savedBool(s.at(3));
    out.stopAt = savedBool(s.at(4));
    out.ranged = savedBool(s.at(5));
    for (size_t i = 0; i < 4; ++i) out.values[i] = savedInt<int16_t>(s.at(6 + i));
    return out;
}

/// Exactly equal, component by component (a NaN is never equal).
bool sameVec(glm::vec3 a, glm::vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

json vec(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }

/// A graph at its starting position: the object's default state, no action,
/// no frames, no clip time, and a clip only where the graph chose it.
bool graphAtRest(const GraphState& g) {
    const bool driven = g.set && g.set->graph.has_value();
    return g.state == g.startState && g.transition < 0 && g.stateFrames == 0.0f && g.clipTime == 0.0 &&
           (driven || g.clip < 0);
}

template <typename Map, typename Key>
json changedEntries(const Map& current, const Map& initial, Key key) {
    json out = json::object();
    for (const auto& [id, value] : current) {
        const auto it = initial.find(id);
        if (it == initial.end() || !(it->second == value)) out[key(id)] = value;
    }
    return out;
}

} // namespace

bool isUidKey(const std::string& key) {
    if (key.empty() || key.size() > 11) return false;
    try {
        size_t used = 0;
        const long long n = std::stoll(key, &used);
        return used == key.size() && n >= INT32_MIN && n <= INT32_MAX && std::to_string(int32_t(n)) == key;
    } catch (const std::exception&) {
        return false;
    }
}

SavedObjectState readObjectState(const json& state) {
    SavedObjectState s;
    if (const auto it = state.find("joint"); it != state.end()) s.joint = savedFloat(*it);
    if (const auto it = state.find("graph"); it != state.end() && it->is_array() && it->size() == 6) s.graph = readGraph(*it);
    if (const auto it = state.find("state"); it != state.end()) s.mode = savedInt<int32_t>(*it);
    if (const auto it = state.find("t"); it != state.end()) s.time = savedDouble(*it);
    s.inside = flag(state, "inside");
    s.firstIn = flag(state, "firstIn");
    s.hidden = flag(state, "hidden");
    s.dead = flag(state, "dead");
    if (const auto it = state.find("engagement"); it != state.end()) s.engagement = savedInt<int32_t>(*it);
    s.loose = flag(state, "loose");
    s.offset = floats<3>(state, "offset");
    if (const auto it = state.find("holds"); it != state.end())
        for (const json& uid : requireArray(*it)) s.holds.insert(savedInt<int32_t>(uid));
    s.lastAt = floats<3>(state, "lastAt");
    s.body = floats<16>(state, "body");
    if (const auto it = state.find("scriptFields"); it != state.end() && it->is_object())
        for (const auto& [key, value] : it->items())
            if (isInteger(value)) s.fields[fieldId(key)] = savedInt<uint32_t>(value);
    if (const auto it = state.find("scriptStrings"); it != state.end() && it->is_object())
        for (const auto& [key, value] : it->items())
            if (value.is_string()) s.strings[fieldId(key)] = value.get<std::string>();
    if (const auto it = state.find("scriptProperties"); it != state.end() && it->is_object())
        for (const auto& [key, value] : it->items())
            if (isInteger(value)) s.properties[std::stoull(key)] = savedInt<uint32_t>(value);
    if (const auto it = state.find("spline"); it != state.end() && it->is_array() && it->size() == 10)
        s.spline = readSpline(*it);
    return s;
}

json Object::saveState() const {
    json fields = json::object(), strings = json::object(), properties = json::object();
    if (instance) {
        const auto decimal = [](auto id) { return std::to_string(id); };
        fields = changedEntries(instance->fields, instance->initialFields, decimal);
        strings = changedEntries(instance->strings, instance->initialStrings, decimal);
        // Property keys are saved as unsigned 64-bit numbers.
        for (const auto& [key, value] : instance->properties) {
            const auto it = instance->initialProperties.find(key);
            if (it == instance->initialProperties.end() || it->second != value)
                properties[std::to_string(uint64_t(key))] = uint32_t(value);
        }
    }
    const bool jointAtRest = !joint || joint->value == 0.0f;
    const bool lastAtRest = !hasLastAt || sameVec(lastAt, position + offset);
    const bool atRest = state == 0 && !inside && !firstIn && !hidden && !dead && engagement < 0 &&
                        offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f && fields.empty() &&
                        strings.empty() && properties.empty() && !path && jointAtRest && !loose && holds.empty() &&
                        lastAtRest && (!graph || graphAtRest(*graph));
    if (atRest) return nullptr;

    json s = {{"state", state},           {"t", t},           {"inside", inside},
              {"firstIn", firstIn},       {"offset", vec(offset)}, {"hidden", hidden},
              {"dead", dead},             {"engagement", engagement}, {"scriptFields", std::move(fields)},
              {"scriptStrings", std::move(strings)}, {"scriptProperties", std::move(properties)}};
    if (path)
        s["spline"] = json::array({path->time, path->direction, unsigned(path->mode), path->playing, path->stopAt,
                                   path->ranged, path->stopFrame, path->rangeStart, path->rangeEnd, path->repeats});
    if (!jointAtRest) s["joint"] = joint->value;
    if (loose) {
        s["loose"] = true;
        // The body is kept as the transform relative to the placement (what
        // the physics step sets for a loose object), column after column.
        json body = json::array();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) body.push_back(motion[c][r]);
        s["body"] = std::move(body);
    }
    if (graph)
        s["graph"] = json::array(
            {graph->state, graph->transition, graph->stateFrames, graph->clip, graph->clipTime, graph->loop});
    if (!holds.empty()) s["holds"] = holds;
    if (!lastAtRest) s["lastAt"] = vec(lastAt);
    return s;
}

void Object::restoreState(const json* saved) {
    // Read first: a malformed state throws before anything changes.
    const std::optional<SavedObjectState> s =
        saved && saved->is_object() ? std::optional<SavedObjectState>(readObjectState(*saved)) : std::nullopt;

    state = 0;
    t = 0.0;
    inside = firstIn = false;
    offset = glm::vec3(0.0f);
    hidden = dead = false;
    engagement = -1;
    loose = false;
    holds.clear();
    hasLastAt = false;
    lastAt = glm::vec3(0.0f);
    machine.reset();
    machines.clear();
    if (instance) {
        instance->fields = instance->initialFields;
        instance->strings = instance->initialStrings;
        instance->properties = instance->initialProperties;
    }

    const float watched = s ? s->joint : 0.0f;
    if (joint) {
        joint->value = watched;
        joint->second = 0.0f;
        for (JointState::Limit& l : joint->limits) l.inside = watched >= l.min && watched <= l.max;
    } else if (watched != 0.0f) {
        joint.emplace();
        joint->value = watched;
    }

    if (graph) {
        GraphState& g = *graph;
        g.state = g.startState;
        g.transition = -1;
        g.stateFrames = 0.0f;
        g.clip = -1;
        g.clipTime = 0.0;
        g.loop = false;
        const bool driven = g.set && g.set->graph.has_value();
        const size_t clipCount = g.set ? g.set->clips.size() : 0;
        const auto inRange = [](int64_t i, size_t n) { return i >= 0 && uint64_t(i) < n; };
        const std::optional<SavedObjectState::Graph>& sg = s ? s->graph : std::nullopt;
        if (sg) {
            if (driven) {
                if (inRange(sg->state, g.set->graph->states.size())) g.state = int32_t(sg->state);
                if (inRange(sg->action, g.set->graph->transitions.size())) g.transition = int32_t(sg->action);
            }
            g.stateFrames = sg->value;
            g.clipTime = sg->time;
            g.loop = sg->loop;
            if (inRange(sg->clip, clipCount)) g.clip = int32_t(sg->clip);
        } else if (driven && inRange(g.state, g.set->graph->states.size())) {
            const GraphSet::State& st = g.set->graph->states[size_t(g.state)];
            if (st.clip >= 0) g.clip = st.clip;
            g.loop = (st.flags & 2) != 0;
        }
    }
    if (!s) return;

    state = s->mode;
    t = s->time;
    inside = s->inside;
    firstIn = s->firstIn;
    hidden = s->hidden;
    dead = s->dead;
    engagement = s->engagement;
    loose = s->loose;
    if (s->offset) offset = glm::vec3((*s->offset)[0], (*s->offset)[1], (*s->offset)[2]);
    holds = s->holds;
    if (s->lastAt) {
        lastAt = glm::vec3((*s->lastAt)[0], (*s->lastAt)[1], (*s->lastAt)[2]);
        hasLastAt = true;
    }
    if (instance) {
        for (const auto& [id, value] : s->fields) instance->fields[id] = value;
        for (const auto& [id, text] : s->strings) instance->strings[id] = text;
        for (const auto& [key, value] : s->properties) instance->properties[int64_t(key)] = int32_t(value);
    }
    if (uint32_t(state) > 2 || (state == 1 && (!clips || clips->empty()))) state = 2;
    if (path && s->spline) {
        const SavedObjectState::Spline& sp = *s->spline;
        path->time = sp.time;
        path->direction = sp.direction;
        path->mode = sp.mode;
        path->playing = sp.playing;
        path->stopAt = sp.stopAt;
        path->ranged = sp.ranged;
        path->stopFrame = sp.values[0];
        path->rangeStart = sp.values[1];
        path->rangeEnd = sp.values[2];
        path->repeats = sp.values[3];
        updateMotion();
    }
    // A loose object's body is where the physics left it: it wins over the
    // transform its track would give.
    if (loose && s->body)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) motion[c][r] = (*s->body)[size_t(c * 4 + r)];
}

} // namespace qz::script
