// The states driven mostly from outside the movement code: use, hit,
// melee, knocked and the rail slide (dead and block only advance their
// clip), the entry to the use state and the water surface height.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr uint8_t kWaterKind = 10;
constexpr uint8_t kRailKind = 8;

} // namespace

const formats::MarkupItem* Player::waterItem(int index) const {
    const formats::MarkupItem* item = markupItem(index);
    return item && item->kind == kWaterKind && item->points.size() >= 2 ? item : nullptr;
}

std::optional<float> Player::waterSurfaceZ() const {
    const formats::MarkupItem* w = waterItem(current.waterIndex);
    if (!w) return std::nullopt;
    // The volume's top is the sixth value of its data: its upper corner's z.
    return waterSurfaceAt(*w, glm::vec2(current.position)) - tuning.surfaceSwimDepth;
}

void Player::grappleWaterCheck() {
    if (current.state != ps::kGrappleSwing && current.state != ps::kGrappleRappel) return;
    const formats::MarkupItem* w = waterItem(findWaterVolume(glm::vec2(current.position), current.position.z));
    if (!w) return;
    const float surface = waterSurfaceAt(*w, glm::vec2(current.position));
    if (current.position.z <= surface - tuning.swimDepth) {
        releaseGrapple(false);
        enterWater();
    }
}

bool Player::startUseClip(std::string_view name, glm::vec2 xy, float z, float yaw) {
    PlayerState& s = current;
    const bool allowed = (s.state >= ps::kIdle && s.state <= ps::kTurn) || s.state == ps::kLand || s.state == ps::kCrouch;
    if (s.waterIndex >= 0 || !allowed || !findClip(name)) return false;
    s.state = ps::kUse;
    s.position = glm::vec3(xy, z);
    s.velocity = glm::vec3(0.0f);
    s.yaw = yaw;
    s.clip.clear();
    s.blendClip.clear();
    s.blendWeight = 0.0f;
    playClip(name, false, false, 1.0f);
    return true;
}

void Player::enterClipState(std::string_view clip, int state) {
    PlayerState& s = current;
    s.state = state;
    s.velocity = glm::vec3(0.0f);
    s.attachMarkup = -1;
    s.clip.clear();
    s.blendClip.clear();
    s.blendWeight = 0.0f;
    playClip(clip, state == ps::kIdle, false, 1.0f);
}

void Player::tickUse(float dt) {
    advanceClip(dt);
    if (clipDone()) {
        switchTo(ps::kIdle, "ng_idle", true);
    }
}

void Player::tickHit(float dt) {
    PlayerState& s = current;
    const glm::vec3 d = rotateByYaw(s.yaw, advanceClip(dt));
    const formats::MarkupItem* water = waterItem(s.waterIndex);
    if (!water) {
        moveGrounded(glm::vec2(d), dt);
        if (s.state == ps::kHit && clipDone()) {
            switchTo(ps::kIdle, "ng_idle", true);
        }
        return;
    }
    s.position = sweepInWater(glm::vec2(s.position), s.position.z, glm::vec2(d), d.z);
    if (!clipDone()) return;
    const std::optional<float> surface = waterSurfaceZ();
    if (surface && *surface - 1.0f > s.position.z) {
        switchTo(ps::kSwimUnder, "swim_submerged_idle", true);
    } else {
        switchTo(ps::kSwimTread, "swim_surfaceidle", true);
    }
}

void Player::tickMelee(float dt) {
    PlayerState& s = current;
    const glm::vec3 d = rotateByYaw(s.yaw, advanceClip(dt));
    moveGrounded(glm::vec2(d), dt);
    if (s.state != ps::kMelee) return;
    s.velocity = glm::vec3(0.0f);
    if (clipDone()) {
        switchTo(ps::kIdle, "ng_idle", true);
    }
}

void Player::tickKnocked(float dt) {
    PlayerState& s = current;
    const glm::vec3 d = rotateByYaw(s.yaw, advanceClip(dt));
    const glm::vec3 u = s.velocity;
    const float k = std::exp(-4.0f * dt);
    moveGrounded(glm::vec2(d) + glm::vec2(u) * dt, dt);
    if (s.state == ps::kKnocked) s.velocity = k * u;
}

void Player::tickRailSlide(const TickInputs& in) {
    PlayerState& s = current;
    const formats::MarkupItem* rail = markupItem(s.attachMarkup);
    if (!rail || rail->kind != kRailKind || s.attachSegment < 0 || size_t(s.attachSegment) + 1 >= rail->points.size()) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    const float sign = s.attachDir;
    glm::vec3 u = sign * rail->segmentDirection3(s.attachSegment);
    advanceClip(in.dt);
    s.fallStartZ = s.position.z;
    if (in.jumpPressed) {
        s.velocity.z += tuning.jumpUpSpeed;
        s.attachMarkup = -1;
        s.grabCooldown = 0.3f;
        switchTo(ps::kJump, "NG_InAir_Feet_Forward_stage1", false);
        return;
    }
    if (in.dropPressed) {
        s.grabCooldown = 0.4f;
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    const float v = std::max(0.0f, glm::dot(s.velocity, u) - tuning.gravity * u.z * in.dt);
    s.velocity = v * u;
    s.attachParam += sign * v * in.dt;
    const size_t count = rail->points.size();
    bool off = false;
    while (s.attachParam > rail->segmentLength3(s.attachSegment) && size_t(s.attachSegment) + 2 < count) {
        s.attachParam -= rail->segmentLength3(s.attachSegment);
        ++s.attachSegment;
    }
    if (s.attachParam > rail->segmentLength3(s.attachSegment)) {
        s.attachParam = rail->segmentLength3(s.attachSegment);
        off = true;
    }
    if (!off) {
        while (s.attachParam < 0.0f && s.attachSegment > 0) {
            --s.attachSegment;
            s.attachParam += rail->segmentLength3(s.attachSegment);
        }
        if (s.attachParam < 0.0f) {
            s.attachParam = 0.0f;
            off = true;
        }
    }
    s.position = rail->pointAlong3(s.attachSegment, s.attachParam);
    s.yaw = std::atan2(u.y, u.x);
    if (!off) return;
    s.grabCooldown = 0.4f;
    startFalling(glm::vec2(s.velocity), s.velocity.z);
}

} // namespace qz::game
