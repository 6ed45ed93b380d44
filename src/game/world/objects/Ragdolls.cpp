// The World's side of the ragdolls: the requests handed to the scene before
// each physics step and the simulated bones carried back after it.

#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "transform/Transforms.h"

#include <glm/matrix.hpp>

namespace qz::game {

void World::syncRagdolls(bool afterStep) {
    const physics::RagdollDesc* desc = anims && anims->ragdoll ? &*anims->ragdoll : nullptr;
    const PlayerState& p = player.current;
    const glm::mat4 w = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, 0.0f);
    if (afterStep) {
        if (combat.ragdollPhase != 2) return;
        const std::optional<physics::RagdollPose> pose = physics.ragdollPose(-1);
        if (!pose) return;
        const glm::mat4 inverse = glm::inverse(w);
        for (size_t i = 0; i < combat.ragdoll.size() && i < pose->bones.size(); ++i) combat.ragdoll[i] = inverse * pose->bones[i];
        if (pose->settled) combat.ragdollPhase = 3;
        return;
    }
    // The enemies' ragdolls and chunks join these requests when the enemy
    // records carry their body modes.
    std::vector<physics::RagdollRequest> requests;
    std::vector<glm::mat4> bodies;
    if (desc && (combat.ragdollPhase == 1 || combat.ragdollPhase == 2) && desc->bones.size() == combat.ragdoll.size()) {
        bodies.reserve(combat.ragdoll.size());
        for (const glm::mat4& bone : combat.ragdoll) bodies.push_back(w * bone);
        physics::RagdollRequest r;
        r.key = -1;
        r.desc = desc;
        r.jointPositions = anims->restPositions.data();
        r.jointCount = anims->restPositions.size();
        r.boneMatrices = bodies.data();
        r.boneMatrixCount = bodies.size();
        requests.push_back(r);
        combat.ragdollPhase = 2;
    }
    physics.syncRagdolls(requests);
}

} // namespace qz::game
