// The player script, unit scripts and the synchronisation of objects with
// the loaded units.
#include "script/Runtime.h"

#include "formats/ObjectList.h"
#include "formats/level/Level.h"
#include "script/vm/ReadProgram.h"
#include "vrx/FormatError.h"

#include <algorithm>

namespace qz::script {
namespace {

constexpr uint8_t kDeferredMask = 0x82;

/// The first function of the class body: the state-0 function, else the first
/// function of the first class with functions when it is the class body.
const vm::Function* unitScriptFunction(const vm::Program& program, int classId) {
    if (const vm::Function* f = program.stateFunction(classId, 0)) return f;
    for (const vm::ScriptClass* c : program.chain(classId)) {
        if (c->functions.empty()) continue;
        return c->functions.front().number == -1 ? &c->functions.front() : nullptr;
    }
    return nullptr;
}

bool listed(const std::vector<UnitRef>& units, const std::string& name) {
    return std::any_of(units.begin(), units.end(), [&](const UnitRef& u) { return u.name == name; });
}

} // namespace

std::shared_ptr<vm::Program> Runtime::loadProgram(const vrx::Drm& drm, const std::string& name) const {
    return namedProgram(vm::readScripts(drm), name);
}

std::shared_ptr<vm::Program> Runtime::namedProgram(std::vector<vm::ScriptClass> classes, const std::string& name) {
    std::shared_ptr<vm::Program> program = vm::makeProgram(std::move(classes));
    program->name = name;
    return program;
}

const formats::ObjectNames& Runtime::objectNames() const {
    static const formats::ObjectNames none;
    return objectNames_ ? *objectNames_ : none;
}

void Runtime::takeObjectNames(const UnitRef& unit, bool required) {
    if (objectNames_ && !objectNames_->empty()) return;
    if (unit.objectNames) {
        objectNames_ = unit.objectNames;
        return;
    }
    if (required && !objectNames_) throw vrx::FormatError(std::string(formats::kObjectListPath) + " not in bigfile");
}

void Runtime::loadPlayerScript(const vrx::BigfileSet* archive) {
    archive_ = archive;
    player_.reset();
    hiddenGroups_ = initialHiddenGroups_ = 0;
    game_.playerFlags.clear();
    game_.playerFloat = 1.0f;
    if (!archive_) return;
    std::optional<std::vector<uint8_t>> bytes = archive_->read("pc-w\\vessra.drm");
    if (!bytes) return;
    const vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
    const std::shared_ptr<vm::Program> program = loadProgram(drm, "");
    const int uid = nextAux_--;
    player_ = program->makeInstance(uid, kPlayerClass);
    if (const vm::ScriptClass* c = program->findClass(kPlayerClass)) {
        for (const Member& m : c->fields) {
            if (m.inPlace) player_->fields[m.slot] = player_->initialFields[m.slot] = m.value;
            if ((m.slot == 40 || m.slot == 44 || m.slot == 48) && m.hasValue && m.value >= 1 && m.value <= 32)
                initialHiddenGroups_ |= 1u << (m.value - 1);
        }
    }
    hiddenGroups_ = initialHiddenGroups_;
}

void Runtime::runUnitScript(const std::string& unit) {
    const auto script = unitScripts_.find(unit);
    if (script == unitScripts_.end()) return;
    const auto global = globalInstances_.find({script->second.program.get(), script->second.classId});
    if (global == globalInstances_.end()) return;
    const std::shared_ptr<vm::Instance> inst = global->second;
    const vm::Function* f = unitScriptFunction(*script->second.program, script->second.classId);
    if (!f) return;
    const std::string name = unit + " unit script";
    if (!runGuarded(inst->uid, name)) return;
    NestedRun nested(*this);
    const std::shared_ptr<vm::Machine> m = makeMachine(inst->uid);
    if (!m->pushFrame(*inst, *f, nullptr, 0) || m->run() == vm::Machine::kFaulted)
        reportHandlerFault(inst->uid, name, m->error());
    if (m->busy()) objectlessMachines_.push_back({inst->uid, m});
    finishRun(m);
}

void Runtime::loadUnitObjects(const UnitRef& unit) {
    if (!archive_ || !unit.drm || !unit.level) return;
    loadedUnits_.insert(unit.name);
    takeObjectNames(unit, true);
    const formats::Level& level = *unit.level;
    const std::shared_ptr<vm::Program> program =
        unit.scripts ? namedProgram(*unit.scripts, unit.name) : loadProgram(*unit.drm, unit.name);
    const int32_t scriptClass = unit.scriptClassId;
    const bool savedUnitGlobal = saved_.savedGlobals.contains({unit.name, scriptClass});

    std::vector<int32_t> savedClasses;
    for (const auto& [key, state] : saved_.savedGlobals)
        if (key.first == unit.name && program->findClass(unsigned(key.second))) savedClasses.push_back(key.second);
    for (const int32_t c : savedClasses) globalInstance(program, unsigned(c));

    const size_t first = objects_.size();
    for (const formats::Intro& intro : level.intros) {
        if (deferralFlags(intro) & kDeferredMask) {
            deferred_.insert_or_assign(intro.uid, DeferredIntro{unit, program, intro});
        } else {
            createObject(unit, program, intro, false);
        }
    }
    std::vector<int32_t> made;
    for (size_t i = first; i < objects_.size(); ++i) made.push_back(objects_[i].uid);
    std::vector<bool> restored;
    for (const int32_t uid : made) {
        Object* o = findObject(uid);
        restored.push_back(o && applySavedState(*o));
    }
    for (size_t i = 0; i < made.size(); ++i)
        if (!restored[i]) fireCreated(made[i]);

    if (program->findClass(unsigned(scriptClass))) {
        const std::shared_ptr<vm::Instance> inst = globalInstance(program, unsigned(scriptClass));
        unitScripts_.insert_or_assign(unit.name, UnitScript{program, scriptClass});
        if (!savedUnitGlobal) {
            if (unit.background) {
                deferredUnits_.insert(unit.name);
            } else {
                runUnitScript(unit.name);
                if (unitEvent_.armed) {
                    const vm::Value first = vm::Value::makeNumber(int32_t(unitEvent_.first));
                    if (unitEvent_.twoValues) {
                        const vm::Value second = vm::Value::makeNumber(int32_t(unitEvent_.second));
                        sendEvent(inst->uid, "gamebase", 17, std::span(&first, 1));
                        sendEvent(inst->uid, "gamebase", 18, std::span(&second, 1));
                    } else {
                        sendEvent(inst->uid, "gamebase", 19, std::span(&first, 1));
                    }
                }
            }
        }
    }
    restorePendingMachines();
}

void Runtime::fireCreated(int uid) {
    Object* o = findObject(uid);
    if (!o) return;
    fireObjectEvent(7, *o, true);
    o = findObject(uid);
    if (!o) return;
    o->startPending = true;
    fireObjectEvent(8, *o, true);
}

void Runtime::syncUnits(const std::vector<UnitRef>& units) {
    backgroundUnits_.clear();
    for (const UnitRef& u : units) {
        const bool active = std::any_of(units.begin(), units.end(), [&](const UnitRef& v) { return !v.background && v.name == u.name; });
        if (u.background && !active) backgroundUnits_.insert(u.name);
    }
    if (std::any_of(units.begin(), units.end(), [&](const UnitRef& u) { return !u.background && u.name == playerUnit_; })) {
        for (Object& o : objects_)
            if (std::find(followers_.begin(), followers_.end(), o.uid) != followers_.end() && o.unit != playerUnit_)
                setObjectUnit(o, playerUnit_);
    }
    std::vector<Object> kept;
    kept.reserve(objects_.size());
    for (Object& o : objects_)
        if (!stashObjectState(units, o)) kept.push_back(std::move(o));
    objects_ = std::move(kept);
    dropObjectIndex();

    units_.clear();
    for (const UnitRef& u : units)
        if (!u.background) units_.insert_or_assign(u.name, u);

    for (auto it = unitScripts_.begin(); it != unitScripts_.end();) {
        if (listed(units, it->first)) {
            ++it;
            continue;
        }
        const auto global = globalInstances_.find({it->second.program.get(), it->second.classId});
        if (global != globalInstances_.end()) {
            const int32_t uid = global->second->uid;
            std::erase_if(objectlessMachines_, [uid](const UidMachine& e) { return e.uid == uid; });
            globalInstances_.erase(global);
        }
        it = unitScripts_.erase(it);
    }
    std::erase_if(loadedUnits_, [&](const std::string& name) { return !listed(units, name); });
    std::erase_if(deferred_, [&](const auto& entry) { return !loadedUnits_.contains(entry.second.unit.name); });

    for (const UnitRef& u : units) {
        if (loadedUnits_.contains(u.name)) continue;
        const bool restoredObjects = std::any_of(objects_.begin(), objects_.end(), [&](const Object& o) {
            return o.unit == u.name && !away_.contains(o.uid);
        });
        if (!restoredObjects) loadUnitObjects(u);
    }
    for (const int32_t uid : std::vector<int32_t>(born_)) {
        const auto d = deferred_.find(uid);
        if (d == deferred_.end() || findObject(uid)) continue;
        const DeferredIntro entry = d->second;
        createObject(entry.unit, entry.program, entry.intro, true);
    }
    for (const auto& [uid, entry] : std::map<int32_t, AwayEntry>(away_))
        if (!findObject(uid)) importObject(uid, entry);
    sortObjects();
    restorePendingMachines();
    for (const UnitRef& u : units) {
        if (u.background || !deferredUnits_.contains(u.name)) continue;
        deferredUnits_.erase(u.name);
        runUnitScript(u.name);
    }
}

} // namespace qz::script
