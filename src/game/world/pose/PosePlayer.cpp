// The player's pose of each tick: the base clip through the blend queue,
// the upper-body overlays, the root at rest, bone matrices and inverse
// kinematics, the ragdoll while dead, then hair and storage.

#include "formats/anim/BoneMatrices.h"
#include "game/world/World.h"
#include "game/world/player/ClipTransition.h"
#include "game/world/pose/PoseLayers.h"
#include "transform/Transforms.h"

#include <glm/matrix.hpp>

namespace qz::game {

namespace {

bool sameClip(const PlayerState& a, const PlayerState& b) {
    return a.clip == b.clip && a.clipLoop == b.clipLoop && a.clipSpeed == b.clipSpeed && a.blendClip == b.blendClip &&
           a.blendWeight == b.blendWeight && a.clipMirror == b.clipMirror && !(a.clipTime < b.clipTime);
}

const anim::Clip* clipNamed(const AnimLibrary& lib, const std::string& name) {
    return name.empty() ? nullptr : lib.findClip(name);
}

void pushClip(anim::BlendQueue& queue, const AnimLibrary& lib, const PlayerState& s, bool held, float fadeIn) {
    queue.push(clipNamed(lib, s.clip), s.clipLoop, held, clipNamed(lib, s.blendClip), s.clipMirror, fadeIn,
               s.clipSpeed, s.clipTime, s.blendWeight);
}

double duration(const anim::Clip& clip) { return double(clip.frameCount) * double(clip.frameTicks) / 3000.0; }

/// While dead: once the death clip has ended the bones follow the ragdoll
/// bodies (each bone the body of its own bone, else its parent's).
void followRagdoll(World& w, std::vector<glm::mat4>& m) {
    const AnimLibrary& lib = *w.anims;
    PlayerCombat& c = w.combat;
    const PlayerState& s = w.player.current;
    if (!lib.ragdoll || s.state != player_state::kDead) return;
    const std::vector<physics::RagdollBone>& bodies = lib.ragdoll->bones;
    if (c.ragdollPhase == 0) {
        const anim::Clip* death = clipNamed(lib, s.clip);
        if (death && s.clipTime < duration(*death)) return;
        c.ragdoll.clear();
        for (const physics::RagdollBone& b : bodies)
            c.ragdoll.push_back(b.startBone >= 0 && size_t(b.startBone) < m.size() ? m[size_t(b.startBone)] : glm::mat4(1.0f));
        c.ragdollPhase = 1;
    }
    if (c.ragdoll.size() != bodies.size() || bodies.empty()) return;
    const std::vector<scene::Bone>& bones = lib.skeleton.bones;
    const size_t n = std::min(m.size(), bones.size());
    std::vector<int32_t> bodyOf(n, -1);
    for (size_t d = 0; d < bodies.size(); ++d)
        if (bodies[d].startBone >= 0 && size_t(bodies[d].startBone) < n && bodyOf[size_t(bodies[d].startBone)] < 0)
            bodyOf[size_t(bodies[d].startBone)] = int32_t(d);
    const std::vector<glm::mat4> animated = m;
    for (size_t i = 0; i < n; ++i) {
        if (bodyOf[i] < 0) {
            const int32_t p = bones[i].parent;
            bodyOf[i] = p >= 0 && size_t(p) < i ? bodyOf[size_t(p)] : 0;
        }
        const physics::RagdollBone& body = bodies[size_t(bodyOf[i])];
        if (body.startBone < 0 || size_t(body.startBone) >= n) continue;
        m[i] = c.ragdoll[size_t(bodyOf[i])] * glm::inverse(animated[size_t(body.startBone)]) * animated[i];
    }
}

} // namespace

void World::posePlayer(bool snap, float dt) {
    if (!anims) return;
    const AnimLibrary& lib = *anims;
    const PlayerState& s = player.current;
    const bool held = s.clip.starts_with("hit_light_");
    const bool history = !snap && !playerBones.empty();
    if (history) {
        playerAnim.advance(dt);
        if (sameClip(s, previousPlayer)) {
            if (!playerAnim.entries.empty()) playerAnim.entries.back().time = s.clipTime;
        } else {
            pushClip(playerAnim, lib, s, held, clipTransition(previousPlayer.clip, s.clip).blend);
        }
        aimTime += dt;
    } else {
        playerAnim.entries.clear();
        playerAnim.skeleton = &lib.skeleton;
        playerAnim.mirrorMap.clear();
        if (held)
            playerAnim.push(lib.findClip(s.waterIndex >= 0 ? "swim_submerged_idle" : "ng_idle"), true, false, nullptr,
                            false, 0.0f, 1.0f, 0.0, 0.0f);
        pushClip(playerAnim, lib, s, held, 0.0f);
        hair = HairSim(lib.hairSegments, lib.hairLinks, lib.skeleton, HairSettings{});
    }
    // An entry whose clip the library lacks samples the rest pose.
    anim::Pose pose = playerAnim.pose();

    applyCombatOverlay(*this, pose);
    applyGrenadeOverlay(*this, pose);
    if (!pose.empty() && !lib.skeleton.bones.empty())
        pose[0] = anim::BonePose{glm::vec3(0.0f), glm::vec3(1.0f), lib.skeleton.bones[0].offset};

    std::vector<glm::mat4> m = pose.empty() ? std::vector<glm::mat4>(lib.skeleton.bones.size(), glm::mat4(1.0f))
                                            : anim::boneMatrices(lib.skeleton, pose.data(), pose.size());
    solvePlayerIk(pose, m);
    followRagdoll(*this, m);

    const glm::mat4 model = transform::worldMatrix(s.position, s.yaw, s.bodyPitch, s.bodyRoll);
    if (!history) {
        hair.reset(m, model);
        hair.applyToBones(m, model);
        previousPlayerBones = m;
    } else {
        hair.step(m, model, dt);
        hair.applyToBones(m, model);
        previousPlayerBones = std::move(playerBones);
    }
    playerBones = std::move(m);
}

} // namespace qz::game
