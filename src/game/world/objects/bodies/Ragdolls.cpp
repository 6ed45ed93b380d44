// The ragdolls and torn-apart enemies around the physics step: the requests
// handed to the scene before each step, the chunk pieces started for an
// enemy just torn apart, and the simulated bones and pieces carried back
// after the step.

#include "game/world/objects/bodies/Ragdolls.h"

#include "game/anim/AnimLibrary.h"
#include "game/world/objects/bodies/EnemyChunks.h"
#include "transform/Transforms.h"

#include <glm/matrix.hpp>

namespace qz::game {
namespace {

constexpr int kRagdollStarting = 1;
constexpr int kRagdollRunning = 2;
constexpr int kTornApart = 4;
constexpr float kTick = 0.016666668f;      ///< bone and body motion is over one 1/60 s tick
constexpr float kDefaultImpulse = 5000.0f; ///< the hit on a ragdoll of a type without an impulse strength
constexpr float kImpulseScale = 2.5f;

uint32_t chunkKey(int uid, size_t index) { return ~(uint32_t(uid) * 64u + uint32_t(index)); }

glm::mat4 bodyTransform(const ai::Enemy& e) { return ai::enemyTransform(e.state.pos, e.state.yaw, 0.0f, e.state.tilt); }

glm::vec3 translation(const glm::mat4& m) { return glm::vec3(m[3]); }

/// Whether every chunk definition of the type names one of its models.
bool chunksUsable(const ai::EnemyType& t) {
    if (!t.hasPieces || t.chunkSet.pieces.empty()) return false;
    for (const ai::ChunkPiece& p : t.chunkSet.pieces)
        if (p.model >= t.chunkSet.models.size()) return false;
    return true;
}

/// An enemy just torn apart: its pieces start from its pose with the
/// motion of their bones.
void startChunks(ai::Enemy& e) {
    const ai::EnemyType& t = *e.type;
    const std::vector<glm::mat4> now = e.blendedBones(1.0), before = e.blendedBones(0.0);
    if (now.empty() || before.size() != now.size()) return;
    const glm::mat4 body = bodyTransform(e);
    std::vector<glm::mat4> pieces;
    std::vector<glm::vec3> velocities;
    for (const ai::ChunkPiece& p : t.chunkSet.pieces) {
        const ChunkStart s = chunkStart(t, p, t.chunkSet.models[p.model], body, now, before, e.state.killDir);
        pieces.push_back(s.transform);
        velocities.push_back(s.linearVelocity);
        velocities.push_back(s.angularVelocity);
    }
    e.setPieces(pieces.data(), pieces.size(), velocities.data(), velocities.size());
}

/// What one enemy's ragdoll request points at; kept alive over the scene's sync.
struct EnemyRagdoll {
    ai::Enemy* enemy = nullptr;
    std::vector<glm::mat4> bodies;
    std::vector<glm::vec3> velocities;
};

/// The world matrices of the enemy's ragdoll bones: while it starts, those
/// of the bones they ride on; once running, the last simulated pose.
std::vector<glm::mat4> ragdollBodies(const ai::Enemy& e) {
    const glm::mat4 body = bodyTransform(e);
    const std::vector<physics::RagdollBone>& parts = e.type->ragdoll.bones;
    std::vector<glm::mat4> out;
    out.reserve(parts.size());
    if (e.state.ragdollPhase == kRagdollRunning && e.state.ragdoll.size() == parts.size()) {
        for (const glm::mat4& m : e.state.ragdoll) out.push_back(body * m);
        return out;
    }
    for (const physics::RagdollBone& p : parts) {
        const bool inPose = p.startBone >= 0 && size_t(p.startBone) < e.bones.size();
        out.push_back(body * (inPose ? e.bones[size_t(p.startBone)] : glm::mat4(1.0f)));
    }
    return out;
}

/// The start velocities of a starting ragdoll's bones: its bones' motion
/// over the last tick plus the enemy's own.
std::vector<glm::vec3> ragdollVelocities(const ai::Enemy& e) {
    const glm::mat3 turn(bodyTransform(e));
    const std::vector<glm::mat4> now = e.blendedBones(1.0), before = e.blendedBones(0.0);
    const glm::vec3 own = (e.state.pos - e.prev.pos) / kTick;
    std::vector<glm::vec3> out;
    for (const physics::RagdollBone& p : e.type->ragdoll.bones) {
        const size_t s = size_t(p.startBone);
        const bool known = p.startBone >= 0 && s < now.size() && s < before.size();
        out.push_back((known ? turn * (translation(now[s]) - translation(before[s])) / kTick : glm::vec3(0.0f)) + own);
    }
    return out;
}

} // namespace

void syncRagdolls(physics::Scene& physics, bool afterStep, const RagdollContext& context) {
    const AnimLibrary* anims = context.anims;
    ai::Enemies& enemies = context.enemies;
    PlayerCombat& combat = context.combat;
    const physics::RagdollDesc* desc = anims && anims->ragdoll ? &*anims->ragdoll : nullptr;
    const PlayerState& p = context.player;
    const glm::mat4 w = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, 0.0f);
    if (afterStep) {
        for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies) {
            if (e->state.ragdollPhase == kRagdollRunning) {
                if (const std::optional<physics::RagdollPose> pose = physics.ragdollPose(e->uid))
                    e->setRagdollPose(pose->bones.data(), pose->bones.size(), pose->settled);
            } else if (e->state.ragdollPhase == kTornApart && !e->state.pieces.empty()) {
                std::vector<glm::mat4> pieces;
                for (size_t i = 0; i < e->state.pieces.size(); ++i) {
                    const std::optional<glm::mat4> m = physics.bodyMatrix(int(chunkKey(e->uid, i)));
                    if (!m) break;
                    pieces.push_back(*m);
                }
                if (pieces.size() == e->state.pieces.size()) e->setPieces(pieces.data(), pieces.size(), nullptr, 0);
            }
        }
        if (combat.ragdollPhase != kRagdollRunning) return;
        const std::optional<physics::RagdollPose> pose = physics.ragdollPose(-1);
        if (!pose) return;
        const glm::mat4 inverse = glm::inverse(w);
        for (size_t i = 0; i < combat.ragdoll.size() && i < pose->bones.size(); ++i) combat.ragdoll[i] = inverse * pose->bones[i];
        if (pose->settled) combat.ragdollPhase = 3;
        return;
    }

    for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies)
        if (e->state.ragdollPhase == kTornApart && e->state.pieces.empty() && chunksUsable(*e->type)) startChunks(*e);

    std::vector<EnemyRagdoll> dolls;
    for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies) {
        const int phase = e->state.ragdollPhase;
        if (!e->type->hasRagdoll || (phase != kRagdollStarting && phase != kRagdollRunning)) continue;
        EnemyRagdoll d{e.get(), ragdollBodies(*e), {}};
        if (phase == kRagdollStarting) d.velocities = ragdollVelocities(*e);
        dolls.push_back(std::move(d));
    }
    std::vector<physics::RagdollRequest> requests;
    for (const EnemyRagdoll& d : dolls) {
        const ai::Enemy& e = *d.enemy;
        physics::RagdollRequest r;
        r.key = e.uid;
        r.desc = &e.type->ragdoll;
        r.jointPositions = e.type->restPositions.data();
        r.jointCount = e.type->restPositions.size();
        r.boneMatrices = d.bodies.data();
        r.boneMatrixCount = d.bodies.size();
        r.velocities = d.velocities.data();
        r.velocityCount = d.velocities.size();
        if (e.state.ragdollPhase == kRagdollStarting) {
            const float strength = e.type->deathImpulse;
            r.impulsePoint = e.state.pos + e.state.killAt;
            r.impulse = e.state.killDir * (strength > 0.0f ? strength * kImpulseScale : kDefaultImpulse);
        }
        requests.push_back(r);
    }
    std::vector<glm::mat4> bodies;
    if (desc && (combat.ragdollPhase == kRagdollStarting || combat.ragdollPhase == kRagdollRunning) &&
        desc->bones.size() == combat.ragdoll.size()) {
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
        combat.ragdollPhase = kRagdollRunning;
    }
    physics.syncRagdolls(requests);
    for (EnemyRagdoll& d : dolls)
        if (d.enemy->state.ragdollPhase == kRagdollStarting)
            d.enemy->setRagdollPose(d.bodies.data(), d.bodies.size(), false);
}

} // namespace qz::game

namespace qz::game {

void addEnemyChunks(const ai::Enemies& enemies, std::vector<physics::PieceRequest>& free) {
    for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies) {
        const ai::EnemyType& t = *e->type;
        const std::vector<glm::mat4>& pieces = e->state.pieces;
        if (e->state.ragdollPhase != kTornApart || !chunksUsable(t) || pieces.size() != t.chunkSet.pieces.size()) continue;
        const glm::mat4 body = bodyTransform(*e);
        const bool moving = e->state.pieceVel.size() == 2 * pieces.size();
        for (size_t i = 0; i < pieces.size(); ++i) {
            physics::PieceRequest r;
            r.key = chunkKey(e->uid, i);
            r.model = &t.chunkSet.models[t.chunkSet.pieces[i].model];
            r.transform = body * pieces[i];
            if (moving) {
                r.linearVelocity = e->state.pieceVel[2 * i];
                r.angularVelocity = e->state.pieceVel[2 * i + 1];
            }
            free.push_back(r);
        }
    }
}

} // namespace qz::game
