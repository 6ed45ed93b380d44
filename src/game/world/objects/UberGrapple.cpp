// What the grapple and the interaction code ask of uber objects: the
// grapple switch, the pull on the body that carries the root section, the
// spot markers of a section and the model part a grapple point names.

#include "game/world/World.h"
#include "game/world/objects/ObjectTransforms.h"

#include <algorithm>

namespace qz::game {
namespace {

/// The joints3 entry carrying the root section; null when none.
const UberJoint3State* rootBody(const World& w, int uid) {
    const glm::vec3* offset = w.uberRootOffset(uid);
    if (!offset) return nullptr;
    for (const auto& [key, body] : w.uberStates_.at(uid).joints3)
        if (&body.offset == offset) return &body;
    return nullptr;
}

} // namespace

bool World::uberGrappleOff(int uid) const {
    const auto s = uberStates_.find(uid);
    return s != uberStates_.end() && s->second.grappleOff;
}

std::pair<float, float> World::uberRootResistance(int uid) const {
    const UberJoint3State* body = rootBody(*this, uid);
    if (!body) return {0.0f, 0.0f};
    // A motor at speed 0 on the first two axes holds the body with its force.
    float resistance = 0.0f;
    if (body->motorOn[0] && body->motorSpeed.x == 0.0f) resistance = std::max(body->motorForce.x, 0.0f);
    if (body->motorOn[1] && body->motorSpeed.y == 0.0f && body->motorForce.y > resistance) resistance = body->motorForce.y;
    return {body->mass, resistance};
}

void World::driveUberRoot(int uid, glm::vec4 drive) {
    UberJoint3State* body = const_cast<UberJoint3State*>(rootBody(*this, uid));
    if (!body) return;
    body->steering = true;
    body->steerVelocity = glm::vec2(drive.x, drive.y);
    body->steerExtra = drive.z;
    body->maxSteer = drive.w;
}

std::optional<glm::mat4> World::spotMarkerTransform(int uid, int part, int marker) {
    const script::Object* object = script.findObject(uid);
    if (!object) return std::nullopt;
    const physics::ObjectPhysics* model = uberSectionPhysics(*object, part);
    if (!model) return std::nullopt;
    object = script.findObject(uid);
    if (!object) return std::nullopt;
    const std::optional<glm::mat4> section = objectSectionTransform(*object, part);
    if (!section) return std::nullopt;
    return modelMarkerTransform(*model, *section, marker, nullptr);
}

int World::grappleTargetPart(int uid) const {
    int part = -1;
    for (const LoadedUnit& unit : units_.loaded())
        for (const UnitData::GrapplePoint& point : unit.grapplePoints)
            if (point.uid == uid) part = point.model;
    return part;
}

} // namespace qz::game
