// The uber objects' records looked up by uid, the physics models they share
// with the other objects' files, and the reset of a loaded state.

#include "game/world/objects/uber/UberObjects.h"

#include "game/world/unit/ObjectFile.h"
#include "vrx/FormatError.h"

namespace qz::game {

const UberState* UberObjects::findState(int uid) const {
    const auto s = uberStates_.find(uid);
    return s == uberStates_.end() ? nullptr : &s->second;
}

UberState* UberObjects::editState(int uid) {
    const auto s = uberStates_.find(uid);
    return s == uberStates_.end() ? nullptr : &s->second;
}

const formats::UberObject* UberObjects::block(int uid) const {
    const auto it = uberData_.find(uid);
    return it != uberData_.end() && it->second ? &*it->second : nullptr;
}

const vrx::Drm* UberObjects::objectFile(const std::string& name) const {
    const auto drm = uberDrms_.find(name);
    return drm == uberDrms_.end() ? nullptr : drm->second.get();
}

const UberJointState* UberObjects::findUberJoint(int uid, int joint) const {
    const auto uber = uberStates_.find(uid);
    if (uber == uberStates_.end()) return nullptr;
    const auto state = uber->second.joints.find(joint);
    return state == uber->second.joints.end() ? nullptr : &state->second;
}

std::optional<glm::vec3> UberObjects::uberObjectPosition(int uid, const UberView& view) const {
    const script::Object* object = view.script.findObject(uid);
    if (!object) return std::nullopt;
    const glm::vec3* root = uberRootOffset(uid);
    return object->position + object->offset + (root ? *root : glm::vec3(0.0f));
}

const physics::ObjectPhysics* UberObjects::objectModelPhysics(const std::string& name, uint32_t model,
                                                              const vrx::BigfileSet* archive) {
    if (const auto known = uberModels_.find({name, model}); known != uberModels_.end()) return known->second.get();
    std::shared_ptr<const physics::ObjectPhysics> loaded;
    if (archive) {
        try {
            if (const std::shared_ptr<const vrx::Drm> drm = readObjectFile(*archive, name))
                loaded = std::make_shared<const physics::ObjectPhysics>(physics::loadObjectPhysics(*drm, int(model)));
        } catch (const vrx::FormatError&) {
            loaded.reset();
        }
    }
    return uberModels_.emplace(std::pair{name, model}, std::move(loaded)).first->second.get();
}

void UberObjects::restore(std::map<int, nlohmann::json> pending) {
    uberData_.clear();
    uberStates_.clear();
    uberSetStates_.clear();
    uberWatchEvents_.clear();
    pendingUberStates_ = std::move(pending);
}

} // namespace qz::game
