// Object order after a restore, pending machines, and the points where a
// restored state is applied or an object's state is recorded.
#include "script/Runtime.h"
#include "script/vm/SavedNumbers.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace qz::script {
namespace {

/// Restores one machine state; the machine when it has frames.
std::shared_ptr<vm::Machine> restoredMachine(std::shared_ptr<vm::Machine> m, const nlohmann::json& state) {
    if (!m->restore(state) || !m->busy()) return nullptr;
    return m;
}

/// The extras of a live record: joint ranges, tracking, the watch list and
/// the path's frame ranges. Throws the JSON library's errors on bad types.
void applyExtras(Object& o, const nlohmann::json& extras) {
    if (!extras.is_object()) throw nlohmann::json::type_error::create(302, "extras must be an object", &extras);
    if (const auto joint = extras.find("joint"); joint != extras.end()) {
        if (!o.joint) o.joint.emplace();
        o.joint->active = joint->at(0).get<bool>() ? 1 : 0;
        o.joint->limits.clear();
        for (const nlohmann::json& r : joint->at(1))
            o.joint->limits.push_back({vm::savedFloat(r.at(0)), vm::savedFloat(r.at(1)), vm::savedInt<int32_t>(r.at(2)),
                                       r.at(3).get<bool>()});
        o.joint->second = joint->size() >= 3 ? vm::savedFloat(joint->at(2)) : 0.0f;
    }
    o.tracksPlayer = extras.value("tracksVessra", false);
    std::vector<int32_t> added;
    if (const auto list = extras.find("added"); list != extras.end()) {
        if (!list->is_array()) throw nlohmann::json::type_error::create(302, "type must be array, but is " + std::string(list->type_name()), &*list);
        for (const nlohmann::json& uid : *list) added.push_back(vm::savedInt<int32_t>(uid));
    }
    o.added = std::move(added);
    if (const auto ranges = extras.find("splineRanges"); ranges != extras.end() && o.path) {
        if (!ranges->is_array()) throw nlohmann::json::type_error::create(302, "type must be array, but is " + std::string(ranges->type_name()), &*ranges);
        std::vector<PathState::Range> read;
        for (const nlohmann::json& r : *ranges) {
            if (!r.is_array()) throw nlohmann::json::type_error::create(302, "type must be array, but is " + std::string(r.type_name()), &r);
            read.push_back({vm::savedInt<int32_t>(r.at(0)), vm::savedInt<int32_t>(r.at(1)), vm::savedInt<int32_t>(r.at(2))});
        }
        o.path->ranges = std::move(read);
    }
}

} // namespace

void Runtime::sortObjects() {
    if (saved_.restoreOrder.empty()) return;
    const size_t unlisted = saved_.restoreOrder.size();
    std::unordered_map<int32_t, size_t> rank;
    for (size_t i = 0; i < saved_.restoreOrder.size(); ++i) rank.emplace(saved_.restoreOrder[i], i);
    const auto rankOf = [&](const Object& o) {
        const auto it = rank.find(o.uid);
        return it == rank.end() ? unlisted : it->second;
    };
    const auto byRank = [&](const Object& a, const Object& b) { return rankOf(a) < rankOf(b); };
    if (std::is_sorted(objects_.begin(), objects_.end(), byRank)) return;
    std::stable_sort(objects_.begin(), objects_.end(), byRank);
    dropObjectIndex();
    ++changeCount_;
}

void Runtime::restorePendingMachines() {
    std::vector<SavedMachine> kept;
    for (SavedMachine& entry : saved_.savedMachines) {
        if (!instanceOf(entry.uid)) {
            kept.push_back(std::move(entry));
            continue;
        }
        restoreMachine(entry.uid, entry.state);
    }
    saved_.savedMachines = std::move(kept);
}

bool Runtime::restoreMachine(int uid, const nlohmann::json& state) {
    if (!instanceOf(uid)) return false;
    if (std::shared_ptr<vm::Machine> m = restoredMachine(makeMachine(uid), state))
        objectlessMachines_.push_back({uid, std::move(m)});
    return true;
}

bool Runtime::applySavedState(Object& object) {
    const int uid = object.uid;
    if (saved_.restoreUids.erase(uid) == 0) return false;
    object.machine.reset();
    object.machines.clear();
    object.startPending = false;
    const auto record = saved_.savedObjects.find(uid);
    if (record == saved_.savedObjects.end()) return true;
    const nlohmann::json live = std::move(record->second);
    saved_.savedObjects.erase(record);
    try {
        const nlohmann::json& main = live.at(0);
        if (!main.is_null()) object.machine = restoredMachine(makeMachine(uid), main);
        for (const nlohmann::json& state : live.at(1))
            if (std::shared_ptr<vm::Machine> m = restoredMachine(makeMachine(uid), state)) object.machines.push_back(m);
        object.startPending = live.at(2).get<bool>();
        applyExtras(object, live.at(3));
    } catch (const std::exception&) {
        // A malformed record ends its application here; what was applied stays.
    }
    return true;
}

bool Runtime::stashObjectState(const std::vector<UnitRef>& units, Object& object) {
    if (std::any_of(units.begin(), units.end(), [&](const UnitRef& u) { return u.name == object.unit; })) return false;
    const nlohmann::json state = object.saveState();
    if (!state.is_null()) {
        if (!saved_.pendingStates.is_object()) saved_.pendingStates = nlohmann::json::object();
        saved_.pendingStates[std::to_string(object.uid)] = state;
    }
    if (const auto away = away_.find(object.uid); away != away_.end()) {
        const auto unit = units_.find(object.unit);
        const glm::vec3 origin = unit == units_.end() ? glm::vec3(0.0f) : unit->second.origin;
        away->second.position = object.position + object.offset - origin;
    }
    return true;
}

} // namespace qz::script
