// Finding objects and instances, moving objects between units, section files
// by name and model flags.
#include "script/Runtime.h"

#include "formats/ObjectBase.h"
#include "formats/level/Level.h"
#include "vrx/FormatError.h"

#include <utility>

namespace qz::script {

bool pathReversed(const UnitRef& unit, const formats::Intro& intro) { return unit.reversedPaths.contains(intro.uid); }

void Runtime::indexObjects() const {
    if (indexedObjects_ > objects_.size()) dropObjectIndex();
    for (; indexedObjects_ < objects_.size(); ++indexedObjects_)
        if (!objectIndex_.tryInsert(objects_[indexedObjects_].uid, uint32_t(indexedObjects_))) ++duplicateUids_;
}

const Object* Runtime::findObject(int uid) const {
    if (indexedObjects_ != objects_.size()) indexObjects();
    const uint32_t at = objectIndex_.find(uid);
    if (at == UidIndex::kNone) return nullptr;
    if (at < objects_.size() && objects_[at].uid == uid) return &objects_[at];
    // A change that did not drop the index: rebuild it.
    dropObjectIndex();
    return findObject(uid);
}

Object* Runtime::findObject(int uid) {
    Object* o = const_cast<Object*>(std::as_const(*this).findObject(uid));
    if (o) stepMarks_.mark(size_t(o - objects_.data()));
    return o;
}

const std::shared_ptr<vm::Instance>* Runtime::instanceEntry(int uid) const {
    if (const Object* o = findObject(uid)) return &o->instance;
    if (player_ && player_->uid == uid) return &player_;
    for (const auto& [key, instance] : globalInstances_)
        if (instance->uid == uid) return &instance;
    return nullptr;
}

std::shared_ptr<vm::Instance> Runtime::instanceOf(int uid) const {
    const std::shared_ptr<vm::Instance>* entry = instanceEntry(uid);
    return entry ? *entry : nullptr;
}

void Runtime::setObjectUnit(Object& object, const std::string& unit) {
    const auto entry = away_.find(object.uid);
    const std::string home = entry != away_.end() ? entry->second.home : object.unit;
    if (unit != home) {
        away_[object.uid] = AwayEntry{home, unit, glm::vec3(0.0f)};
    } else if (entry != away_.end()) {
        away_.erase(entry);
    }
    object.unit = unit;
}

void Runtime::moveObjectToUnit(int uid, const std::string& unit) {
    Object* o = findObject(uid);
    if (!o || o->unit == unit || !units_.contains(unit)) return;
    setObjectUnit(*o, unit);
}

UnitRef Runtime::loadUnitFile(const std::string& name) {
    if (const auto u = units_.find(name); u != units_.end() && u->second.drm && u->second.level) return u->second;
    if (unitFileCache_.name == name && unitFileCache_.drm) return unitFileCache_;
    if (!archive_ || !callables_.unitFile) return {};
    UnitRef unit = callables_.unitFile(*archive_, name);
    if (!unit.drm) return {};
    unitFileCache_ = unit;
    return unit;
}

uint32_t Runtime::modelBaseFlags(const std::string& model) {
    if (const auto it = modelFlags_.find(model); it != modelFlags_.end()) return it->second;
    uint32_t flags = 0;
    if (archive_) {
        if (std::optional<std::vector<uint8_t>> bytes = archive_->read("pc-w\\" + model + ".drm")) {
            try {
                flags = formats::objectBaseFlags(vrx::parseDrm(std::move(*bytes)));
            } catch (const vrx::FormatError&) {
                flags = 0;
            }
        }
    }
    modelFlags_[model] = flags;
    return flags;
}

uint64_t Runtime::faultCount(int uid, const std::string& message) const {
    const auto it = faultCounts_.find({uid, message});
    return it == faultCounts_.end() ? 0 : it->second;
}

} // namespace qz::script
