// The player's pose of each tick: the base clip through the blend queue,
// the upper-body overlays, the root at rest, bone matrices and inverse
// kinematics, the ragdoll while dead, then hair and storage.

#include "game/world/pose/PlayerPose.h"

#include "formats/anim/BoneMatrices.h"
#include "game/anim/AnimLibrary.h"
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
void followRagdoll(const PoseView& view, PoseRagdoll ragdoll, std::vector<glm::mat4>& m) {
    const AnimLibrary& lib = *view.anims;
    const PlayerState& s = view.player;
    if (!lib.ragdoll || s.state != player_state::kDead) return;
    const std::vector<physics::RagdollBone>& bodies = lib.ragdoll->bones;
    if (ragdoll.phase == 0) {
        const anim::Clip* death = clipNamed(lib, s.clip);
        if (death && s.clipTime < duration(*death)) return;
        ragdoll.bodies.clear();
        for (const physics::RagdollBone& b : bodies)
            ragdoll.bodies.push_back(b.startBone >= 0 && size_t(b.startBone) < m.size() ? m[size_t(b.startBone)] : glm::mat4(1.0f));
        ragdoll.phase = 1;
    }
    if (ragdoll.bodies.size() != bodies.size() || bodies.empty()) return;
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
        m[i] = ragdoll.bodies[size_t(bodyOf[i])] * glm::inverse(animated[size_t(body.startBone)]) * animated[i];
    }
}

} // namespace

void PlayerPose::posePlayer(bool snap, float dt, const PoseView& view, PoseRagdoll ragdoll) {
    if (!view.anims) return;
    const AnimLibrary& lib = *view.anims;
    const PlayerState& s = view.player;
    const bool held = s.clip.starts_with("hit_light_");
    const bool history = !snap && !playerBones_.empty();
    if (history) {
        playerAnim_.advance(dt);
        if (sameClip(s, view.previousPlayer)) {
            if (!playerAnim_.entries.empty()) playerAnim_.entries.back().time = s.clipTime;
        } else {
            pushClip(playerAnim_, lib, s, held, clipTransition(view.previousPlayer.clip, s.clip).blend);
        }
        aimTime_ += dt;
    } else {
        playerAnim_.entries.clear();
        playerAnim_.skeleton = &lib.skeleton;
        playerAnim_.mirrorMap.clear();
        if (held)
            playerAnim_.push(lib.findClip(s.waterIndex >= 0 ? "swim_submerged_idle" : "ng_idle"), true, false, nullptr,
                            false, 0.0f, 1.0f, 0.0, 0.0f);
        pushClip(playerAnim_, lib, s, held, 0.0f);
        hair_ = HairSim(lib.hairSegments, lib.hairLinks, lib.skeleton, HairSettings{});
    }
    // An entry whose clip the library lacks samples the rest pose.
    anim::Pose pose = playerAnim_.pose();

    applyCombatOverlay(view, aimTime_, pose);
    applyGrenadeOverlay(view, pose);
    if (!pose.empty() && !lib.skeleton.bones.empty())
        pose[0] = anim::BonePose{glm::vec3(0.0f), glm::vec3(1.0f), lib.skeleton.bones[0].offset};

    std::vector<glm::mat4> m = pose.empty() ? std::vector<glm::mat4>(lib.skeleton.bones.size(), glm::mat4(1.0f))
                                            : anim::boneMatrices(lib.skeleton, pose.data(), pose.size());
    solvePlayerIk(pose, m, view);
    followRagdoll(view, ragdoll, m);

    const glm::mat4 model = transform::worldMatrix(s.position, s.yaw, s.bodyPitch, s.bodyRoll);
    if (!history) {
        hair_.reset(m, model);
        hair_.applyToBones(m, model);
        previousPlayerBones_ = m;
    } else {
        hair_.step(m, model, dt);
        hair_.applyToBones(m, model);
        previousPlayerBones_ = std::move(playerBones_);
    }
    playerBones_ = std::move(m);
}

} // namespace qz::game
