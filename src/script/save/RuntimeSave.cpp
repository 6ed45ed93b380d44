// The script runtime state: everything the scripts changed, as one JSON
// object stored under "script" in saves and world snapshots.
//
// The saved keys name the runtime's members as follows: "gameValues",
// "lastBike", "gauntletCharged" ("chargeFlag"), "control", "uiFlag",
// "unitEffect", "weather", "fade" and the music slots and reverb of "audio"
// are GameState's (game_); "player"."objects" is GameState::playerFlags;
// "runtime"."aux" is globalInstances_ with the pending records of
// saved_.savedGlobals; "live" is saved_.restoreUids with the live objects;
// "machines" saved_.savedObjects with the live records of the live objects;
// "threads" objectlessMachines_ then saved_.savedMachines; "clocks" timers_;
// "sensors" watches_; "playerUnit" unitEvent_; "last" lastPlayerPosition_
// with hasLastPlayerPosition_; "anchors" animatedUids_; "order"
// saved_.restoreOrder; the retained state is saved_.pendingStates.
#include "script/Runtime.h"
#include "script/save/RuntimeState.h"

#include <algorithm>

namespace qz::script {
namespace {

using nlohmann::json;

/// [id, value] pairs of a map, ascending by id.
template <typename Map, typename Key, typename Value>
json pairs(const Map& map, Key key, Value value) {
    json out = json::array();
    for (const auto& [k, v] : map) out.push_back(json::array({key(k), value(v)}));
    return out;
}

/// The record of an aux instance: [uid, fields, strings, properties].
json auxRecord(const vm::Instance& inst) {
    const auto same = [](const auto& x) { return x; };
    return json::array({inst.uid, pairs(inst.fields, same, same), pairs(inst.strings, same, same),
                        pairs(inst.properties, [](int64_t k) { return uint64_t(k); }, [](int32_t v) { return uint32_t(v); })});
}

/// The extras of a live record: the joint watch's flag, ranges and parameter,
/// the tracking flag, the trigger watch list and the track's ranges.
json liveExtras(const Object& o) {
    json extras = json::object();
    if (o.joint) {
        json ranges = json::array();
        for (const JointState::Limit& l : o.joint->limits) ranges.push_back(json::array({l.min, l.max, l.id, l.inside}));
        extras["joint"] = json::array({o.joint->active != 0, std::move(ranges), o.joint->second});
    }
    if (o.tracksPlayer) extras["tracksVessra"] = true;
    if (!o.added.empty()) extras["added"] = o.added;
    if (o.path && !o.path->ranges.empty()) {
        json ranges = json::array();
        for (const PathState::Range& r : o.path->ranges) ranges.push_back(json::array({r.start, r.end, r.value}));
        extras["splineRanges"] = std::move(ranges);
    }
    return extras;
}

} // namespace

json Runtime::save() const {
    json r = saved_.pendingStates.is_object() ? saved_.pendingStates : json::object();
    r["gameValues"] = game_.gameValues;
    r["graphSeed"] = graphSeed_;
    json music = json::array();
    for (size_t slot = 0; slot < game_.musicSlots.size(); ++slot) {
        const MusicSlot& m = game_.musicSlots[slot];
        if (!m.track.empty()) music.push_back({{"slot", slot}, {"track", m.track}, {"playing", m.playing}});
    }
    r["audio"] = {{"music", std::move(music)},
                  {"reverbUnit", game_.reverbUnit},
                  {"reverbAt", json::array({game_.reverbLocation.section, game_.reverbLocation.offset})}};
    for (const Object& o : objects_) {
        json s = o.saveState();
        if (s.is_null()) r.erase(std::to_string(o.uid));
        else r[std::to_string(o.uid)] = std::move(s);
    }
    json fields = json::object();
    if (player_)
        for (const auto& [id, value] : player_->fields) {
            const auto initial = player_->initialFields.find(id);
            if (initial == player_->initialFields.end() || initial->second != value) fields[std::to_string(id)] = value;
        }
    r["player"] = {{"hiddenGroups", hiddenGroups_},
                   {"objects", game_.playerFlags},
                   {"scriptFields", std::move(fields)},
                   {"lastBike", game_.lastBike}};
    if (game_.chargeFlag) r["player"]["gauntletCharged"] = true;
    r["runtime"] = saveRuntimeSection();
    return r;
}

json Runtime::saveRuntimeSection() const {
    json rt = json::object();
    rt["version"] = kScriptStateVersion;

    std::map<std::pair<std::string, uint32_t>, json> aux;
    for (const auto& [key, record] : saved_.savedGlobals) aux[{key.first, uint32_t(key.second)}] = record;
    for (const auto& [key, inst] : globalInstances_)
        if (key.first && !key.first->name.empty()) aux[{key.first->name, uint32_t(key.second)}] = auxRecord(*inst);
    json auxList = json::array();
    for (const auto& [key, record] : aux) {
        json entry = json::array({key.first, key.second});
        for (const json& e : record) entry.push_back(e);
        auxList.push_back(std::move(entry));
    }
    rt["aux"] = std::move(auxList);
    rt["player"] = player_ ? player_->uid : 0;
    rt["nextAux"] = nextAux_;

    std::set<int32_t> live = saved_.restoreUids;
    std::map<int32_t, json> records = saved_.savedObjects;
    for (const Object& o : objects_) {
        live.insert(o.uid);
        json further = json::array();
        for (const std::shared_ptr<vm::Machine>& m : o.machines)
            if (m && m->busy()) further.push_back(m->save());
        json extras = liveExtras(o);
        const bool mainBusy = o.machine && o.machine->busy();
        if (mainBusy || !further.empty() || o.startPending || !extras.empty())
            records[o.uid] = json::array({mainBusy ? o.machine->save() : json(), std::move(further), o.startPending,
                                          std::move(extras)});
    }
    rt["live"] = live;
    json machines = json::object();
    for (const auto& [uid, record] : records) machines[std::to_string(uid)] = record;
    rt["machines"] = std::move(machines);

    json threads = json::array();
    for (const UidMachine& t : objectlessMachines_)
        if (t.machine && t.machine->busy()) threads.push_back(json::array({t.uid, t.machine->save()}));
    for (const SavedMachine& t : saved_.savedMachines) threads.push_back(json::array({t.uid, t.state}));
    rt["threads"] = std::move(threads);

    json clocks = json::array();
    for (const auto& [key, t] : timers_)
        clocks.push_back(json::array({keyUid(key), keySlot(key), t.kind, t.elapsed, t.duration, t.fired}));
    rt["clocks"] = std::move(clocks);
    json sensors = json::array();
    for (const auto& [key, s] : watches_)
        sensors.push_back(json::array({keyUid(key), keySlot(key), s.target, s.marker, s.state != 0, s.inside}));
    rt["sensors"] = std::move(sensors);
    json messages = json::array();
    for (const Message& m : messages_)
        messages.push_back(json::array({uint32_t(m.channel), uint32_t(m.value), m.text, m.sender}));
    rt["messages"] = std::move(messages);
    rt["tick"] = tick_;
    rt["playerUnit"] = unitEvent_.armed ? json::array({unitEvent_.first, unitEvent_.twoValues ? json(unitEvent_.second) : json()})
                                        : json();
    rt["fade"] = json::array({game_.fade.current, game_.fade.target, game_.fade.step});
    rt["control"] = game_.control;
    rt["uiFlag"] = game_.uiFlag;
    rt["unitEffect"] = uint32_t(game_.unitEffect);
    rt["last"] = json::array({lastPlayerPosition_.x, lastPlayerPosition_.y, lastPlayerPosition_.z, hasLastPlayerPosition_});
    rt["interactHeld"] = interactHeld_;
    // The scripts pass the first two weather numbers as floats.
    rt["weather"] = json::array({game_.weather.first, game_.weather.second, game_.weather.a, game_.weather.b});
    rt["deferredUnits"] = deferredUnits_;
    rt["grappleOff"] = grappleOff_;
    rt["born"] = born_;
    json anchors = json::array();
    for (const auto& [uid, m] : animatedUids_)
        anchors.push_back(json::array({uid, json::array({int32_t(m.uid), m.handle})}));
    rt["anchors"] = std::move(anchors);

    if (!away_.empty()) {
        json away = json::array();
        for (const auto& [uid, a] : away_) {
            glm::vec3 p = a.position;
            if (const Object* o = findObject(uid))
                if (const auto unit = units_.find(o->unit); unit != units_.end())
                    p = o->position + o->offset - unit->second.origin;
            away.push_back(json::array({uid, a.home, a.current, p.x, p.y, p.z}));
        }
        rt["away"] = std::move(away);
    }
    json order = saved_.restoreOrder;
    const std::set<int32_t> listed(saved_.restoreOrder.begin(), saved_.restoreOrder.end());
    for (const Object& o : objects_)
        if (!listed.contains(o.uid)) order.push_back(o.uid);
    rt["order"] = std::move(order);
    return rt;
}

} // namespace qz::script
