// The object model cache: the physics models of object names and the spot
// sets of the uber sections' slot lists, each read once.

#include "game/world/objects/bodies/ObjectModels.h"

#include "game/world/unit/ObjectFile.h"
#include "script/Runtime.h"
#include "vrx/FormatError.h"

namespace qz::game {

const physics::ObjectPhysics* ObjectModels::objectPhysics(const std::string& name, const vrx::BigfileSet* archive,
                                                          std::vector<std::string>& messages) {
    if (const auto known = objectPhysicsCache_.find(name); known != objectPhysicsCache_.end()) return known->second.get();
    std::shared_ptr<const physics::ObjectPhysics> model;
    if (archive) {
        try {
            if (const std::shared_ptr<const vrx::Drm> drm = readObjectFile(*archive, name))
                model = std::make_shared<const physics::ObjectPhysics>(physics::loadObjectPhysics(*drm, 0));
        } catch (const vrx::FormatError& e) {
            messages.push_back(name + ": " + e.what());
            model.reset();
        }
    }
    return objectPhysicsCache_.emplace(name, std::move(model)).first->second.get();
}

void ObjectModels::setObjectPhysics(const std::string& name, std::shared_ptr<const physics::ObjectPhysics> model) {
    objectPhysicsCache_[name] = std::move(model);
}

const physics::SpotSet* ObjectModels::sectionSpots(const std::string& name, int32_t slotList,
                                                   const std::map<std::string, std::shared_ptr<const vrx::Drm>>& files) {
    const std::pair<std::string, int32_t> key{name, slotList};
    auto cached = spotSetCache_.find(key);
    if (cached == spotSetCache_.end()) {
        const auto drm = files.find(name);
        if (drm == files.end() || !drm->second) return nullptr;
        cached = spotSetCache_.emplace(key, physics::readObjectSpots(*drm->second, uint32_t(slotList))).first;
    }
    return cached->second ? &*cached->second : nullptr;
}

void ObjectModels::setSectionSpots(const std::string& name, int32_t slotList, std::optional<physics::SpotSet> spots) {
    spotSetCache_[{name, slotList}] = std::move(spots);
}

const physics::ObjectPhysics* ObjectModelSource::objectPhysics(const std::string& name) {
    return models_.objectPhysics(name, script_.archive(), messages_);
}

} // namespace qz::game
