// Restoring the script runtime from its saved state. The whole state is read
// and checked first (RestoreInput, SavedRuntimeSection); only then does the
// runtime change, in the order the state needs: what concerns live objects
// is applied at once, the rest waits in saved_ for its objects, instances and
// units.
#include "script/Runtime.h"
#include "script/save/ObjectState.h"
#include "script/save/RuntimeState.h"
#include "script/vm/SavedNumbers.h"

#include "formats/level/Level.h"

#include <algorithm>
#include <cstdio>

namespace qz::script {
namespace {

using nlohmann::json;
using vm::savedBool;
using vm::savedFloat;
using vm::savedInt;
using vm::savedInt64;

const json& emptyObject() {
    static const json empty = json::object();
    return empty;
}

[[noreturn]] void typeError(const char* expected, const json& j) {
    throw json::type_error::create(302, std::string("type must be ") + expected + ", but is " + j.type_name(), &j);
}

const json& requireArray(const json& j) {
    if (!j.is_array()) typeError("array", j);
    return j;
}

/// `object`'s member `key` (an object is required, as json::value requires it).
const json* member(const json& object, const char* key) {
    if (!object.is_object())
        throw json::type_error::create(306, std::string("cannot use value() with ") + object.type_name(), &object);
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string text(const json& j) {
    if (!j.is_string()) typeError("string", j);
    return j.get<std::string>();
}

template <typename T>
std::vector<T> integers(const json& j) {
    std::vector<T> out;
    for (const json& e : requireArray(j)) out.push_back(savedInt<T>(e));
    return out;
}

std::set<std::string> strings(const json& j) {
    std::set<std::string> out;
    for (const json& e : requireArray(j)) out.insert(text(e));
    return out;
}

/// Checks what the reader of a machine state looks up by key.
void checkMachineState(const json& state) {
    (void)state.at("frames");
    (void)vm::savedUint64(state.at("steps"));
    (void)savedFloat(state.at("wait"));
}

/// Everything restore reads outside the "runtime" section, and that section.
struct RestoreInput {
    std::array<uint8_t, 256> gameValues{};
    json retained = json::object();
    uint32_t graphSeed = 0;
    std::array<MusicSlot, 8> music;
    std::string reverbUnit;
    vrx::Pointer reverbAt;
    uint32_t hiddenGroups = 0;
    std::set<std::string> playerObjects;
    int32_t lastBike = 0;
    bool gauntletCharged = false;
    std::map<uint32_t, uint32_t> playerFields;
    std::vector<int32_t> born;
    std::map<int32_t, AwayEntry> away;
    std::vector<int32_t> order;
    int64_t version = 0;
    std::optional<SavedRuntimeSection> section; ///< a version-1 section that was read whole
    std::string sectionError;                   ///< why a version-1 section could not be read
};

void readAudio(const json& a, RestoreInput& in) {
    const auto slotOf = [](const json& from, int64_t absent) {
        const json* slot = member(from, "slot");
        return slot ? savedInt64(*slot) : absent;
    };
    const auto trackOf = [](const json& from) {
        const json* track = member(from, "track");
        return track ? text(*track) : std::string();
    };
    if (const json* music = member(a, "music"); music && music->is_array()) {
        for (const json& e : *music) {
            const int64_t slot = slotOf(e, -1);
            if (slot < 0 || slot > 7) continue;
            const json* playing = member(e, "playing");
            in.music[size_t(slot)] = {trackOf(e), playing ? savedBool(*playing) : true};
        }
    } else if (const int64_t slot = slotOf(a, 0); slot >= 0 && slot <= 7) {
        in.music[size_t(slot)] = {trackOf(a), true};
    }
    if (const json* unit = member(a, "reverbUnit")) in.reverbUnit = text(*unit);
    vrx::Pointer at;
    if (const json* place = member(a, "reverbAt")) {
        requireArray(*place);
        at.section = savedInt<uint32_t>(place->at(0));
        at.offset = savedInt<uint32_t>(place->at(1));
    }
    if (!in.reverbUnit.empty()) in.reverbAt = at;
}

std::map<int32_t, AwayEntry> readAway(const json& list) {
    std::map<int32_t, AwayEntry> away;
    if (!list.is_array()) return away;
    for (const json& e : list) {
        if (!e.is_array() || e.size() != 6 || !e[0].is_number_integer() || !e[1].is_string() || !e[2].is_string() ||
            !e[3].is_number() || !e[4].is_number() || !e[5].is_number())
            continue;
        away[savedInt<int32_t>(e[0])] = AwayEntry{e[1].get<std::string>(), e[2].get<std::string>(),
                                                  glm::vec3(savedFloat(e[3]), savedFloat(e[4]), savedFloat(e[5]))};
    }
    return away;
}

} // namespace

SavedRuntimeSection readRuntimeSection(const json& r) {
    SavedRuntimeSection s;
    for (const json& e : r.at("aux")) {
        SavedRuntimeSection::Aux a;
        a.program = text(e.at(0));
        a.classNumber = savedInt<uint32_t>(e.at(1));
        a.uid = savedInt<int32_t>(e.at(2));
        for (const json& p : e.at(3)) a.fields.emplace_back(savedInt<uint32_t>(requireArray(p).at(0)), savedInt<uint32_t>(p.at(1)));
        for (const json& p : e.at(4)) a.strings.emplace_back(savedInt<uint32_t>(requireArray(p).at(0)), text(p.at(1)));
        for (const json& p : e.at(5))
            a.properties.emplace_back(vm::savedUint64(requireArray(p).at(0)), savedInt<uint32_t>(p.at(1)));
        a.record = json::array({e.at(2), e.at(3), e.at(4), e.at(5)});
        s.aux.push_back(std::move(a));
    }
    for (const auto& [key, record] : r.at("machines").items()) {
        if (!record.at(0).is_null()) checkMachineState(record.at(0));
        (void)savedBool(record.at(2));
        if (!record.at(3).is_object()) throw std::runtime_error("object setup of " + key);
        for (const json& m : record.at(1)) checkMachineState(m);
    }
    for (const json& t : r.at("threads")) {
        const int32_t uid = savedInt<int32_t>(t.at(0));
        if (!t.at(1).is_null()) checkMachineState(t.at(1));
        s.threads.emplace_back(uid, t.at(1));
    }
    const int64_t player = savedInt<int32_t>(r.at("player"));
    int64_t n = std::min<int64_t>(savedInt<int32_t>(r.at("nextAux")), player - 1);
    for (const SavedRuntimeSection::Aux& a : s.aux) n = std::min<int64_t>(n, int64_t(a.uid) - 1);
    s.nextAux = int32_t(std::max<int64_t>(n, INT32_MIN));
    s.player = int32_t(player);
    for (const int32_t uid : integers<int32_t>(r.at("live"))) s.live.insert(uid);
    for (const auto& [key, record] : r.at("machines").items()) s.machines.emplace_back(std::stoi(key), record);
    const auto keyOf = [](const json& e) { return fieldKey(savedInt<int32_t>(e.at(0)), savedInt<uint32_t>(e.at(1))); };
    for (const json& e : r.at("clocks"))
        s.clocks.push_back({keyOf(e), Timer{savedInt<int32_t>(e.at(2)), savedFloat(e.at(3)), savedFloat(e.at(4)), savedBool(e.at(5))}});
    if (r.contains("sensors")) {
        s.sensors.emplace();
        for (const json& e : r.at("sensors"))
            s.sensors->push_back({keyOf(e), Sensor{savedInt<int32_t>(e.at(2)), savedInt<int32_t>(e.at(3)),
                                                   uint8_t(savedBool(e.at(4)) ? 1 : 0), savedBool(e.at(5))}});
    }
    for (const json& e : r.at("messages"))
        s.messages.push_back(Message{int32_t(savedInt<uint32_t>(e.at(0))), int32_t(savedInt<uint32_t>(e.at(1))),
                                     text(e.at(2)), savedInt<int32_t>(e.at(3))});
    s.tick = vm::savedUint64(r.at("tick"));
    if (const json& pu = r.at("playerUnit"); pu.is_array()) {
        std::array<uint32_t, 2> values{savedInt<uint32_t>(pu.at(0)), 0};
        if (!pu.at(1).is_null()) {
            values[1] = savedInt<uint32_t>(pu.at(1));
            s.playerUnitSecond = true;
        }
        s.playerUnit = values;
    }
    for (size_t i = 0; i < 3; ++i) s.fade[i] = savedFloat(r.at("fade").at(i));
    s.control = savedBool(r.at("control"));
    s.uiFlag = savedBool(r.at("uiFlag"));
    s.unitEffect = savedInt<uint32_t>(r.at("unitEffect"));
    const json& last = r.at("last");
    s.last = glm::vec3(savedFloat(last.at(0)), savedFloat(last.at(1)), savedFloat(last.at(2)));
    s.lastValid = savedBool(last.at(3));
    s.interactHeld = savedBool(r.at("interactHeld"));
    if (r.contains("weather")) {
        const json& w = r.at("weather");
        s.weather = Weather{savedFloat(w.at(0)), savedFloat(w.at(1)), savedInt<int32_t>(w.at(2)), savedInt<int32_t>(w.at(3))};
    }
    if (r.contains("deferredUnits")) s.deferredUnits = strings(r.at("deferredUnits"));
    if (r.contains("grappleOff"))
        for (const int32_t uid : integers<int32_t>(r.at("grappleOff"))) s.grappleOff.insert(uid);
    if (r.contains("anchors"))
        for (const json& e : requireArray(r.at("anchors"))) {
            const json& to = e.at(1);
            s.anchors.try_emplace(savedInt<int32_t>(e.at(0)), savedInt<int32_t>(to.at(0)), savedInt<int32_t>(to.at(1)));
        }
    return s;
}

void Runtime::restore(const json& given) {
    const json& state = given.is_object() ? given : emptyObject();

    // Read and check everything first; nothing changes until it is all read.
    RestoreInput in;
    if (const auto values = state.find("gameValues"); values != state.end() && values->is_array())
        for (size_t i = 0; i < std::min<size_t>(values->size(), 256); ++i)
            in.gameValues[i] = uint8_t(savedInt64((*values)[i]) & 0xFF);
    in.retained = state;
    in.retained.erase("gameValues");
    if (const auto seed = in.retained.find("graphSeed"); seed != in.retained.end()) in.graphSeed = savedInt<uint32_t>(*seed);
    in.retained.erase("graphSeed");
    if (const auto audio = in.retained.find("audio"); audio != in.retained.end() && audio->is_object()) readAudio(*audio, in);
    in.retained.erase("audio");
    const json p = in.retained.contains("player") ? in.retained["player"] : json::object();
    in.retained.erase("player");
    const json r = in.retained.contains("runtime") ? in.retained["runtime"] : json::object();
    in.retained.erase("runtime");

    const json* hidden = member(p, "hiddenGroups");
    in.hiddenGroups = hidden ? savedInt<uint32_t>(*hidden) : initialHiddenGroups_;
    if (const json* objects = member(p, "objects")) in.playerObjects = strings(*objects);
    if (const json* bike = member(p, "lastBike")) in.lastBike = savedInt<int32_t>(*bike);
    if (const json* charged = member(p, "gauntletCharged")) in.gauntletCharged = savedBool(*charged);
    if (const json* fields = member(p, "scriptFields"); player_ && fields && fields->is_object())
        for (const auto& [key, value] : fields->items())
            if (value.is_number_integer()) in.playerFields[uint32_t(std::stoul(key))] = savedInt<uint32_t>(value);
    if (const json* born = member(r, "born")) in.born = integers<int32_t>(*born);
    if (const json* away = member(r, "away")) in.away = readAway(*away);
    if (const json* order = member(r, "order")) in.order = integers<int32_t>(*order);
    for (const auto& [key, value] : in.retained.items())
        if (value.is_object() && isUidKey(key)) (void)readObjectState(value);
    if (const json* version = member(r, "version")) in.version = savedInt64(*version);
    if (in.version == kScriptStateVersion) {
        try {
            in.section = readRuntimeSection(r);
        } catch (const std::exception& e) {
            in.sectionError = e.what();
        }
    }

    // Apply. The objects' machines, starts and paths change all over:
    // the next step pass looks at every object again.
    forgetStepMarks();
    game_.gameValues = in.gameValues;
    messages_.clear();
    game_.bikeRequests.clear();
    saved_.savedGlobals.clear();
    saved_.savedObjects.clear();
    saved_.restoreUids.clear();
    saved_.savedMachines.clear();
    saved_.pendingStates = std::move(in.retained);
    graphSeed_ = in.graphSeed;
    game_.musicSlots = in.music;
    game_.reverbUnit = in.reverbUnit;
    game_.reverbLocation = in.reverbAt;
    if (in.hiddenGroups != hiddenGroups_) {
        hiddenGroups_ = in.hiddenGroups;
        ++changeCount_;
    }
    game_.playerFlags = std::move(in.playerObjects);
    game_.lastBike = in.lastBike;
    game_.chargeFlag = in.gauntletCharged;
    if (player_) {
        player_->fields = player_->initialFields;
        for (const auto& [id, value] : in.playerFields) player_->fields[id] = value;
    }
    birthRequests_.clear();

    if (in.born != born_) {
        const size_t before = objects_.size();
        std::erase_if(objects_, [&](const Object& o) { return deferred_.contains(o.uid); });
        if (objects_.size() != before) dropObjectIndex();
        born_ = in.born;
        ++changeCount_;
    }
    // Objects made here start (their creation events) only once the live
    // records are in: one that was live at the save continues instead.
    std::vector<int32_t> made;
    restoreAway(in.away, made);

    nlohmann::json& retained = saved_.pendingStates;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const std::string key = std::to_string(objects_[i].uid);
        const auto entry = retained.find(key);
        objects_[i].restoreState(entry == retained.end() ? nullptr : &*entry);
        retained.erase(key);
    }
    if (!deferred_.empty())
        for (const int32_t uid : std::vector<int32_t>(born_)) {
            const auto d = deferred_.find(uid);
            if (d == deferred_.end() || findObject(uid)) continue;
            const DeferredIntro entry = d->second;
            createObject(entry.unit, entry.program, entry.intro, false);
            if (findObject(uid)) made.push_back(uid);
        }
    objectlessMachines_.clear();
    hasLastPlayerPosition_ = false;

    if (in.section) restoreRuntimeSection(*in.section);
    else if (in.version == kScriptStateVersion) dropRuntimeSection(in.sectionError);
    for (const int32_t uid : made)
        if (!(in.section && in.section->live.contains(uid))) fireCreated(uid);

    for (const auto& [uid, entry] : std::map<int32_t, AwayEntry>(away_))
        if (!findObject(uid)) importObject(uid, entry);
    saved_.restoreOrder = std::move(in.order);
    sortObjects();
}

void Runtime::restoreAway(const std::map<int32_t, AwayEntry>& away, std::vector<int32_t>& made) {
    std::vector<int32_t> left;
    for (const auto& [uid, entry] : away_)
        if (!away.contains(uid)) left.push_back(uid);
    const auto uidListed = [&](int32_t uid) { return away.contains(uid) || std::binary_search(left.begin(), left.end(), uid); };
    const size_t before = objects_.size();
    std::erase_if(objects_, [&](const Object& o) { return uidListed(o.uid); });
    if (objects_.size() != before) {
        dropObjectIndex();
        ++changeCount_;
    }
    away_ = away;
    for (const int32_t uid : left) recreateAtHome(uid, made);
}

void Runtime::recreateAtHome(int32_t uid, std::vector<int32_t>& made) {
    json& retained = saved_.pendingStates;
    const std::string key = std::to_string(uid);
    for (const auto& [name, unit] : units_) {
        if (findObject(uid)) return;
        if (!unit.drm || !unit.level) continue;
        const std::vector<formats::Intro>& intros = unit.level->intros;
        const auto intro = std::find_if(intros.begin(), intros.end(), [&](const formats::Intro& i) { return i.uid == uid; });
        if (intro == intros.end()) continue;
        std::shared_ptr<vm::Program> program;
        for (const Object& o : objects_)
            if (o.unit == name && o.instance && o.instance->program && o.instance->program->name == name) {
                program = std::const_pointer_cast<vm::Program>(o.instance->program);
                break;
            }
        if (!program) continue;
        // Creation consumes a retained state; the object-state step applies it.
        const std::optional<json> kept = retained.contains(key) ? std::optional<json>(retained[key]) : std::nullopt;
        createObject(unit, program, *intro, false);
        if (kept) retained[key] = *kept;
        if (findObject(uid)) made.push_back(uid);
    }
}

void Runtime::restoreRuntimeSection(const SavedRuntimeSection& s) {
    for (const SavedRuntimeSection::Aux& a : s.aux) saved_.savedGlobals[{a.program, int32_t(a.classNumber)}] = a.record;
    int32_t n = s.nextAux;
    saved_.restoreUids = s.live;
    for (const auto& [uid, record] : s.machines) saved_.savedObjects[uid] = record;
    for (const auto& [uid, state] : s.threads) saved_.savedMachines.push_back({uid, state});
    if (player_ && s.player < 0) player_->uid = s.player;

    // The aux instances in the order of their saved keys: program name, class.
    std::vector<std::pair<std::pair<std::string, int32_t>, vm::Instance*>> aux;
    for (const auto& [key, inst] : globalInstances_)
        aux.push_back({{key.first ? key.first->name : std::string(), key.second}, inst.get()});
    std::stable_sort(aux.begin(), aux.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::pair<std::string, int32_t>, const SavedRuntimeSection::Aux*> saved; // the later of a key counts
    for (const SavedRuntimeSection::Aux& a : s.aux) saved[{a.program, int32_t(a.classNumber)}] = &a;
    for (const auto& [key, inst] : aux) {
        const auto pending = saved_.savedGlobals.find(key);
        if (pending == saved_.savedGlobals.end()) {
            inst->uid = n--;
            continue;
        }
        if (const auto at = saved.find(key); at != saved.end()) {
            const SavedRuntimeSection::Aux* found = at->second;
            inst->uid = found->uid;
            vm::FieldMap fields;
            for (const auto& [id, value] : found->fields) fields.try_emplace(id, value);
            inst->fields = std::move(fields);
            inst->strings.clear();
            for (const auto& [id, value] : found->strings) inst->strings.emplace(id, value);
            inst->properties.clear();
            for (const auto& [id, value] : found->properties) inst->properties.emplace(int64_t(id), int32_t(value));
        }
        saved_.savedGlobals.erase(pending);
    }
    nextAux_ = n;

    for (size_t i = 0; i < objects_.size(); ++i) applySavedState(objects_[i]);
    restorePendingMachines();

    timers_.clear();
    for (const SavedRuntimeSection::Clock& c : s.clocks) timers_[c.key] = c.timer;
    watches_.clear();
    if (s.sensors)
        for (const SavedRuntimeSection::Watch& w : *s.sensors) watches_[w.key] = w.sensor;
    messages_.insert(messages_.end(), s.messages.begin(), s.messages.end());
    tick_ = s.tick;
    unitEvent_.armed = s.playerUnit.has_value();
    if (s.playerUnit) {
        unitEvent_.first = (*s.playerUnit)[0];
        unitEvent_.second = s.playerUnitSecond ? (*s.playerUnit)[1] : 0;
        unitEvent_.twoValues = s.playerUnitSecond;
    }
    game_.fade = Fade{s.fade[0], s.fade[1], s.fade[2]};
    game_.control = s.control;
    game_.uiFlag = s.uiFlag;
    game_.unitEffect = int32_t(s.unitEffect);
    lastPlayerPosition_ = s.last;
    hasLastPlayerPosition_ = s.lastValid;
    interactHeld_ = s.interactHeld;
    game_.weather = s.weather;
    deferredUnits_ = s.deferredUnits;
    grappleOff_ = s.grappleOff;
    animatedUids_.clear();
    for (const auto& [uid, anchor] : s.anchors) animatedUids_[uid] = Marker{uint32_t(anchor.first), uint16_t(anchor.second)};
}

void Runtime::dropRuntimeSection(const std::string& why) {
    saved_.savedGlobals.clear();
    saved_.restoreUids.clear();
    saved_.savedObjects.clear();
    saved_.savedMachines.clear();
    objectlessMachines_.clear();
    timers_.clear();
    watches_.clear();
    messages_.clear();
    for (Object& o : objects_) {
        o.machine.reset();
        o.machines.clear();
    }
    std::fprintf(stderr, "script: saved runtime state not restored: %s\n", why.c_str());
}

} // namespace qz::script
