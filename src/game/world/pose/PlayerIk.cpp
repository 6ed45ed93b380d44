// The player's inverse kinematics: feet on the ground with the pelvis
// lowered, or hands on the ledge while hanging; then the head turned toward
// the locked target and the off arm toward the second target.

#include "base/Angles.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/QuatFromAxes.h"
#include "formats/anim/TwoBoneIk.h"
#include "game/world/World.h"
#include "game/world/pose/LedgeHands.h"
#include "game/world/pose/PoseLayers.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {

namespace {

using namespace player_state;

constexpr int32_t kFootChain = 1;
constexpr int32_t kAlignFoot = 0x10;
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

/// The model matrix and what every step takes from it.
struct Frame {
    glm::mat4 model;
    glm::mat4 toModel;
    glm::vec3 up;
    glm::vec3 origin;
    glm::vec3 world(const glm::mat4& bone) const { return glm::vec3(model * bone[3]); }
    glm::vec3 local(glm::vec3 point) const { return glm::vec3(toModel * glm::vec4(point, 1.0f)); }
    glm::vec3 localDirection(glm::vec3 d) const { return glm::vec3(toModel * glm::vec4(d, 0.0f)); }
};

bool feetState(int state) {
    switch (state) {
    case kIdle: case kWalk: case kRun: case kStop: case kTurn: case kJumpPrep: case kLand: case kCrouch: case kHit:
    case kUse: case kBlock: return true;
    default: return false;
    }
}

const IkChain* findChain(const IkSetup& setup, int32_t kind, uint16_t code) {
    for (const IkChain& c : setup.chains)
        if (c.kind == kind && c.code == code) return &c;
    return nullptr;
}

bool valid(int32_t bone, size_t count) { return bone >= 0 && size_t(bone) < count; }

float wrapAngle(float a) {
    a = std::fmod(a + kPi, 2.0f * kPi);
    if (a < 0.0f) a += 2.0f * kPi;
    return a - kPi;
}

glm::vec3 facingOf(const glm::mat4& m) { return anim::quatFromAxes(m) * glm::vec3(0.0f, -1.0f, 0.0f); }
float yawOf(glm::vec3 f) { return std::atan2(f.x, -f.y); }
float pitchOf(glm::vec3 f) { return std::asin(std::clamp(f.z, -1.0f, 1.0f)); }
glm::vec3 facingFrom(float yaw, float pitch) {
    return {std::sin(yaw) * std::cos(pitch), -std::cos(yaw) * std::cos(pitch), std::sin(pitch)};
}

/// One foot's probe: the ground under it and how much it counts.
struct FootProbe {
    bool planted = false;
    int32_t bone = -1;
    const IkChain* chain = nullptr;
    glm::vec3 foot{0.0f};   ///< world position before the step
    glm::vec3 normal{0.0f};
    float lift = 0.0f;      ///< g: the ground above the feet plane, slope-corrected
    float weight = 0.0f;    ///< w
};

} // namespace

void World::solvePlayerIk(anim::Pose& pose, std::vector<glm::mat4>& m) {
    ikReport = IkReport{};
    if (!anims) return;
    const AnimLibrary& lib = *anims;
    const scene::Skeleton& skeleton = lib.skeleton;
    const size_t n = skeleton.bones.size();
    const PlayerState& s = player.current;
    if (pose.size() != n || m.size() != n || n == 0 || s.state == kDead) return;
    const IkSetup& setup = lib.ikSetup;
    const PlayerTuning& tuning = player.tuning;
    const glm::mat4 model = transform::worldMatrix(s.position, s.yaw, s.bodyPitch, s.bodyRoll);
    const Frame frame{model, glm::inverse(model), glm::normalize(glm::vec3(model[2])), glm::vec3(model[3])};
    const glm::vec3 up = frame.up, origin = frame.origin;

    if (feetState(s.state)) {
        const collision::CollisionHit ground = collision.raycastDefault(
            s.position + glm::vec3(0.0f, 0.0f, tuning.stepHeight), glm::vec3(0.0f, 0.0f, -1.0f),
            tuning.stepHeight + tuning.groundSnapDepth);
        if (ground.hit) {
            ikReport.feet = true;
            std::array<FootProbe, 2> feet{};
            for (size_t side = 0; side < 2; ++side) {
                FootProbe& f = feet[side];
                f.chain = findChain(setup, kFootChain, uint16_t(0x30 + side));
                if (!f.chain) continue;
                f.bone = f.chain->bone > 0 ? f.chain->bone : setup.footBones[side];
                if (!valid(f.bone, n)) continue;
                f.foot = frame.world(m[size_t(f.bone)]);
                const collision::CollisionHit hit = collision.raycastDefault(
                    f.foot + up * f.chain->probeUp, -up, f.chain->probeUp + f.chain->probeDown);
                const float facing = glm::dot(hit.normal, up);
                if (!hit.hit || facing < tuning.walkableNormalZ) continue;
                f.planted = true;
                f.normal = hit.normal;
                ikReport.footPlanted[side] = true;
                ikReport.footGround[side] = hit.point;
                f.lift = glm::dot(hit.point - origin, up) + (1.0f / facing - 1.0f) * f.chain->footHeight;
                f.weight = std::clamp((f.chain->probeDown - glm::dot(f.foot - hit.point, up)) /
                                          (0.5f * f.chain->probeDown), 0.0f, 1.0f);
            }
            float drop = 0.0f;
            for (const FootProbe& f : feet)
                if (f.planted) drop = std::min(drop, f.weight * f.lift);
            bool lowered = false;
            if (drop < -0.001f && valid(setup.pelvisBone, n)) {
                const size_t pelvis = size_t(setup.pelvisBone);
                glm::vec3 offset = frame.localDirection(up * drop);
                const int32_t parent = skeleton.bones[pelvis].parent;
                if (valid(parent, pelvis)) offset = glm::inverse(glm::mat3(m[size_t(parent)])) * offset;
                pose[pelvis].translation += offset;
                anim::updateBoneMatrices(skeleton, pose.data(), n, m.data(), n, pelvis);
                ikReport.pelvis = -drop;
                lowered = true;
            }
            for (size_t side = 0; side < 2; ++side) {
                const FootProbe& f = feet[side];
                if (!f.planted) continue;
                const float rise = f.lift * f.weight;
                if (std::abs(f.lift) > 0.001f || lowered)
                    anim::solveTwoBoneIk(skeleton, pose.data(), n, m.data(), n, size_t(f.bone),
                                         frame.local(f.foot + up * rise), 1.0f);
                if ((f.chain->flags & kAlignFoot) && glm::dot(f.normal, up) <= 0.99999f) {
                    const glm::quat q = anim::rotationBetween(glm::normalize(frame.localDirection(up)),
                                                              glm::normalize(frame.localDirection(f.normal)));
                    anim::rotateBone(skeleton, pose.data(), n, m.data(), n, size_t(f.bone),
                                     glm::slerp(kIdentity, q, f.weight));
                }
                ikReport.footError[side] = glm::dot(frame.world(m[size_t(f.bone)]) - origin, up) -
                                           (rise + glm::dot(f.foot - origin, up));
            }
        }
    } else if (s.state == kHang && s.clip == "ledgeb_idle" && s.badAttachTime <= 0.0f && s.attachMarkup >= 0 &&
               size_t(s.attachMarkup) < collision.markups.size()) {
        ikReport.hands = true;
        const std::vector<glm::vec3>& points = collision.markups[size_t(s.attachMarkup)].points;
        ikReport.handBefore =
            placeHandOnLedge(skeleton, pose.data(), n, m.data(), n, model, 1.0f, points.data(), points.size(), setup);
        ikReport.handError =
            placeHandOnLedge(skeleton, pose.data(), n, m.data(), n, model, 0.0f, points.data(), points.size(), setup);
    }

    const PlayerCombat& c = combat;
    if (!c.target || !(c.drawT > 0.0f) || s.state == kMelee || s.state == kKnocked) return;
    const float share = std::min(1.0f, c.drawT);
    ikReport.look = true;
    if (valid(setup.lookBone, n) && valid(setup.lookReferenceBone, n)) {
        const size_t look = size_t(setup.lookBone);
        const glm::vec3 offset = frame.local(c.target->aimPoint()) - glm::vec3(m[look][3]);
        if (glm::length(offset) >= 0.001f) {
            const glm::vec3 d = glm::normalize(offset);
            const glm::vec3 ref = facingOf(m[size_t(setup.lookReferenceBone)]);
            const float yawOffset = std::clamp(wrapAngle(yawOf(d) - yawOf(ref)), -setup.maxLookYaw, setup.maxLookYaw);
            const float pitchOffset = std::clamp(pitchOf(d) - pitchOf(ref), -setup.maxLookPitch, setup.maxLookPitch);
            ikReport.lookYaw = yawOffset;
            ikReport.lookPitch = pitchOffset;
            const float goalYaw = yawOf(ref) + yawOffset;
            const glm::vec3 goal = facingFrom(goalYaw, std::clamp(pitchOf(ref) + pitchOffset, -1.5f, 1.5f));
            const glm::vec3 own = facingOf(m[look]);
            const glm::quat turn = glm::angleAxis(wrapAngle(goalYaw - yawOf(own)), glm::vec3(0.0f, 0.0f, 1.0f));
            const glm::quat product = glm::normalize(anim::rotationBetween(glm::normalize(turn * own), goal) * turn);
            anim::rotateBone(skeleton, pose.data(), n, m.data(), n, look, glm::slerp(kIdentity, product, share));
        }
    }

    if (!c.second) return;
    const int32_t hand = setup.handBones[0];
    if (!valid(hand, n)) return;
    const int32_t elbow = skeleton.bones[size_t(hand)].parent;
    if (!valid(elbow, size_t(hand))) return;
    const int32_t arm = skeleton.bones[size_t(elbow)].parent;
    if (!valid(arm, size_t(elbow))) return;
    const glm::vec3 shoulder(m[size_t(arm)][3]);
    const glm::vec3 aimDir = frame.local(c.aimPoint) - shoulder;
    const glm::vec3 secondDir = frame.local(c.second->aimPoint()) - shoulder;
    if (glm::length(aimDir) <= 0.001f || glm::length(secondDir) <= 0.001f) return;
    glm::quat q = glm::normalize(anim::rotationBetween(glm::normalize(aimDir), glm::normalize(secondDir)));
    const glm::vec3 axisAngle = axisTimesAngle(q);
    float angle = glm::length(axisAngle);
    if (angle < 1e-5f) return;
    if (angle > 0.5f * kPi) {
        q = glm::angleAxis(0.5f * kPi, axisAngle / angle);
        angle = 0.5f * kPi;
    }
    anim::rotateBone(skeleton, pose.data(), n, m.data(), n, size_t(arm), glm::slerp(kIdentity, q, share));
    ikReport.secondArm = angle;
}

} // namespace qz::game
