// The object model cache, the second models of sliding objects and the
// grapple-ring questions the grapple and the physics step ask.

#include "base/Angles.h"
#include "game/world/World.h"
#include "game/world/unit/ObjectFile.h"
#include "vrx/FormatError.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace {

constexpr int32_t kGrappleModelKind = 34;
constexpr uint16_t kGrapplePointFlag = 0x4;

} // namespace

const physics::ObjectPhysics* World::objectPhysics(const std::string& name) {
    if (const auto known = objectPhysicsCache.find(name); known != objectPhysicsCache.end()) return known->second.get();
    std::shared_ptr<const physics::ObjectPhysics> model;
    if (const vrx::BigfileSet* archive = script.archive()) {
        try {
            if (const std::shared_ptr<const vrx::Drm> drm = readObjectFile(*archive, name))
                model = std::make_shared<const physics::ObjectPhysics>(physics::loadObjectPhysics(*drm, 0));
        } catch (const vrx::FormatError& e) {
            outbox_.warn(name + ": " + e.what());
            model.reset();
        }
    }
    return objectPhysicsCache.emplace(name, std::move(model)).first->second.get();
}

const physics::ObjectPhysics* World::objectModelPhysics(const std::string& name, uint32_t model) {
    return uber_.objectModelPhysics(name, model, script.archive());
}

bool World::hasGrappleRing(int uid) {
    const script::Object* object = script.findObject(uid);
    if (!object) return false;
    const physics::ObjectPhysics* model = objectPhysics(object->name);
    if (!model || model->dataKind != kGrappleModelKind || model->dataFlag3) return false;
    for (const physics::ObjectPhysics::Point& p : model->points)
        if (p.flags & kGrapplePointFlag) return true;
    return false;
}

std::optional<RingHinge> World::grappleRingHinge(int uid) const {
    const auto hinges = physics.hingeJoints();
    for (const PieceSource& source : objectBodies.pieceSources_) {
        if (source.uid != uid || source.joint < 0 || size_t(source.joint) >= hinges.size()) continue;
        const physics::HingeJointDesc& h = hinges[size_t(source.joint)];
        if (!(std::fabs(h.limitMax - h.limitMin) >= kDegToRad)) continue;
        return RingHinge{h.worldPivot, h.worldAxis, h.limitMin, h.limitMax};
    }
    return std::nullopt;
}

std::size_t World::instancePhysicsCount() const { return objectBodies.pieceSources_.size(); }

} // namespace qz::game
