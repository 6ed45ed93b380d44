// What the grapple code asks of uber objects: the grapple switch and the
// pull on the body that carries the root section.

#include "game/world/objects/uber/UberObjects.h"

#include <algorithm>

namespace qz::game {
namespace {

/// The joints3 entry carrying the root section; null when none.
const UberJoint3State* rootBody(const UberObjects& w, int uid) {
    const glm::vec3* offset = w.uberRootOffset(uid);
    if (!offset) return nullptr;
    for (const auto& [key, body] : w.states().at(uid).joints3)
        if (&body.offset == offset) return &body;
    return nullptr;
}

} // namespace

bool UberObjects::uberGrappleOff(int uid) const {
    const auto s = uberStates_.find(uid);
    return s != uberStates_.end() && s->second.grappleOff;
}

std::pair<float, float> UberObjects::uberRootResistance(int uid) const {
    const UberJoint3State* body = rootBody(*this, uid);
    if (!body) return {0.0f, 0.0f};
    // A motor at speed 0 on the first two axes holds the body with its force.
    float resistance = 0.0f;
    if (body->motorOn[0] && body->motorSpeed.x == 0.0f) resistance = std::max(body->motorForce.x, 0.0f);
    if (body->motorOn[1] && body->motorSpeed.y == 0.0f && body->motorForce.y > resistance) resistance = body->motorForce.y;
    return {body->mass, resistance};
}

void UberObjects::driveUberRoot(int uid, glm::vec4 drive) {
    UberJoint3State* body = const_cast<UberJoint3State*>(rootBody(*this, uid));
    if (!body) return;
    body->steering = true;
    body->steerVelocity = glm::vec2(drive.x, drive.y);
    body->steerExtra = drive.z;
    body->maxSteer = drive.w;
}

} // namespace qz::game
