// An enemy's body transform, its per-tick pose through the blend queue and
// the hand-over to and from its ragdoll.
#include "base/Angles.h"
#include "formats/anim/BoneMatrices.h"
#include "game/ai/Enemy.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <utility>

namespace qz::game::ai {

namespace {

constexpr float kFadeIn = 0.1f;
constexpr float kSettleSeconds = 20.0f;

const anim::Clip* clipNamed(const EnemyType& t, const std::string& name) {
    const auto it = t.clips.find(name);
    return it == t.clips.end() ? nullptr : &it->second;
}

} // namespace

glm::mat3 tiltMatrix(glm::vec2 tilt) {
    const glm::mat4 r = glm::rotate(glm::rotate(glm::mat4(1.0f), tilt.x, glm::vec3(1.0f, 0.0f, 0.0f)), tilt.y,
                                    glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::mat3(r);
}

glm::mat4 enemyTransform(glm::vec3 pos, float yaw, float pitch, glm::vec2 tilt) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), pos) * glm::mat4(tiltMatrix(tilt));
    m = glm::rotate(m, yaw + kHalfPi, glm::vec3(0.0f, 0.0f, 1.0f));
    if (pitch != 0.0f) m = glm::rotate(m, pitch, glm::vec3(0.0f, 1.0f, 0.0f));
    return m;
}

void Enemy::updatePose(bool snap, float dt) {
    if (state.ragdollPhase != 0 && !snap && !bones.empty() && !boneOffsets.empty()) {
        prevBones = std::move(bones);
        bones = bonesFromRagdoll();
        return;
    }
    if (snap || bones.empty()) {
        anim.skeleton = &type->skeleton;
        anim.entries.clear();
        anim.push(clipNamed(*type, state.clip), state.loop, false, nullptr, false, 0.0f, 1.0f, state.clipTime, 0.0f);
        seenClipChanges = clipChanges;
    } else {
        anim.advance(dt);
        if (clipChanges == seenClipChanges) {
            if (!anim.entries.empty()) anim.entries.back().time = state.clipTime;
        } else {
            anim.push(clipNamed(*type, state.clip), state.loop, false, nullptr, false, kFadeIn, 1.0f, state.clipTime,
                      0.0f);
            seenClipChanges = clipChanges;
        }
    }
    anim::Pose pose = anim.pose();
    if (!pose.empty() && !type->skeleton.bones.empty())
        pose[0] = anim::BonePose{glm::vec3(0.0f), glm::vec3(1.0f), type->skeleton.bones[0].offset};
    std::vector<glm::mat4> m = anim::boneMatrices(type->skeleton, pose.data(), pose.size());
    if (state.ragdollPhase != 0 && type->hasRagdoll && state.ragdoll.size() == type->ragdoll.bones.size()) {
        captureRagdollOffsets(m.data());
        m = bonesFromRagdoll();
    } else if (snap) {
        boneOffsets.clear();
    }
    if (snap || bones.empty())
        prevBones = m;
    else
        prevBones = std::move(bones);
    bones = std::move(m);
}

void Enemy::captureRagdollOffsets(const glm::mat4* animated) {
    const std::vector<scene::Bone>& skeleton = type->skeleton.bones;
    const std::vector<physics::RagdollBone>& parts = type->ragdoll.bones;
    const size_t n = skeleton.size();
    partOfBone.assign(n, 0);
    boneOffsets.assign(n, glm::mat4(1.0f));
    for (size_t i = 0; i < n; ++i) {
        int p = -1;
        for (size_t k = 0; k < parts.size(); ++k)
            if (parts[k].startBone == int(i)) {
                p = int(k);
                break;
            }
        if (p < 0) {
            const int parent = skeleton[i].parent;
            p = parent < 0 || size_t(parent) >= i ? 0 : partOfBone[size_t(parent)];
        }
        partOfBone[i] = p;
        const glm::mat4 partBone =
            size_t(p) < parts.size() && parts[size_t(p)].startBone >= 0 && size_t(parts[size_t(p)].startBone) < n
                ? animated[parts[size_t(p)].startBone]
                : glm::mat4(1.0f);
        boneOffsets[i] = glm::inverse(partBone) * animated[i];
    }
}

std::vector<glm::mat4> Enemy::bonesFromRagdoll() const {
    std::vector<glm::mat4> out(boneOffsets.size(), glm::mat4(1.0f));
    for (size_t i = 0; i < boneOffsets.size(); ++i) {
        const size_t p = size_t(partOfBone[i]);
        out[i] = (p < state.ragdoll.size() ? state.ragdoll[p] : glm::mat4(1.0f)) * boneOffsets[i];
    }
    return out;
}

std::vector<glm::mat4> Enemy::blendedBones(double t) const {
    const float f = float(t);
    std::vector<glm::mat4> out(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        const glm::mat4& from = i < prevBones.size() ? prevBones[i] : bones[i];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) out[i][c][r] = from[c][r] + (bones[i][c][r] - from[c][r]) * f;
    }
    return out;
}

void Enemy::setRagdollPose(const glm::mat4* world, std::size_t count, bool settled) {
    const glm::mat4 inverseBody = glm::inverse(enemyTransform(state.pos, state.yaw, 0.0f, state.tilt));
    state.ragdoll.resize(count);
    for (size_t i = 0; i < count; ++i) state.ragdoll[i] = inverseBody * world[i];
    state.ragdollPhase = settled || state.modeTime > kSettleSeconds ? 3 : 2;
}

void Enemy::setPieces(const glm::mat4* world, std::size_t count, const glm::vec3* velocities, std::size_t n) {
    const glm::mat4 inverseBody = glm::inverse(enemyTransform(state.pos, state.yaw, 0.0f, state.tilt));
    state.pieces.resize(count);
    for (size_t i = 0; i < count; ++i) state.pieces[i] = inverseBody * world[i];
    state.pieceVel.assign(velocities, velocities + n);
}

} // namespace qz::game::ai
