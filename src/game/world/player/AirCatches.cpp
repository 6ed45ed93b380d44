// The flight of the jump and fall states: gravity, the capsule sweep with
// its slides and the stuck rule, and what a falling player catches (a beam,
// a pole top, the ground, a ledge, a hanging pole, the attaches of the
// traversal states).
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"
#include "game/world/player/TraversalProbes.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr uint8_t kLedgeKind = 1;
constexpr uint8_t kPoleKind = 4;
constexpr uint8_t kHorizPoleKind = 6;
constexpr uint8_t kBeamKind = 14;
constexpr glm::vec3 kDown{0.0f, 0.0f, -1.0f};
constexpr float kPerchAbovePole = 19.0f; ///< the feet stand this far above a pole's line
constexpr float kPerchReach = 40.0f;
constexpr float kRimPushSpeed = 200.0f; ///< least outward speed off a flat rim with nothing below
constexpr float kStuckMove = 2.0f;
constexpr float kStuckTime = 0.25f;

bool isPole(const formats::MarkupItem& item) { return item.kind == kPoleKind || item.kind == kHorizPoleKind; }

/// The feet crossed height `h` (within 1) between `z0` and `z1` this tick.
bool crossed(float z0, float z1, float h) { return z0 >= h - 1.0f && z1 <= h + 1.0f; }

} // namespace

void Player::moveAirborne(float dt, glm::vec2 moveDirection) {
    PlayerState& s = current;
    const glm::vec3 p0 = s.position;
    const float g = tuning.gravity;
    const float vz0 = s.velocity.z;
    s.velocity.z = vz0 - g * dt;
    glm::vec3 motion(s.velocity.x * dt, s.velocity.y * dt, vz0 * dt - g * dt * dt / 2.0f);
    bool touched = false;
    const float r = tuning.capsuleRadius;
    const float top = tuning.standHeight - r;
    for (int sweeps = 0; sweeps < 4 && glm::dot(motion, motion) > 1e-8f; ++sweeps) {
        collision::CollisionHit hit;
        if (collision) {
            const glm::vec3 p = s.position;
            hit = collision->sweepCapsuleDefault(p + glm::vec3(0.0f, 0.0f, r), p + glm::vec3(0.0f, 0.0f, top), r,
                                                 motion);
        }
        const glm::vec3 n = hit.normal;
        if (!hit.hit || (hit.distance == 0.0f && glm::dot(motion, n) >= 0.0f)) {
            s.position += motion;
            break;
        }
        const float t = hit.distance;
        s.position += t * motion + n;
        if (n.z > 0.2f) touched = true;
        if (n.z >= tuning.minSlopeNormalZ && s.velocity.z <= 0.0f) {
            const glm::vec2 xy(s.position);
            const collision::CollisionHit ground =
                collision->raycastDefault(glm::vec3(xy, s.position.z + r), kDown, r + 3.0f);
            if (ground.hit && isWalkableHit(ground, xy)) {
                s.position.z = ground.point.z;
                landFromAir(moveDirection);
                return;
            }
            if (ground.hit && ground.normal.z >= tuning.minSlopeNormalZ) {
                startSlopeSlide(false, glm::vec2(s.velocity));
                return;
            }
            const glm::vec2 side(n);
            if (n.z >= tuning.walkableNormalZ && glm::length(side) > 1e-4f) {
                const glm::vec2 h = glm::normalize(side);
                const float along = glm::dot(glm::vec2(s.velocity), h);
                if (along < kRimPushSpeed) {
                    s.velocity.x += (kRimPushSpeed - along) * h.x;
                    s.velocity.y += (kRimPushSpeed - along) * h.y;
                }
            }
        }
        motion *= 1.0f - t;
        motion -= std::min(0.0f, glm::dot(motion, n)) * n;
        s.velocity -= std::min(0.0f, glm::dot(s.velocity, n)) * n;
    }
    if (s.state == ps::kFall && touched) {
        if (glm::length(s.position - p0) < kStuckMove) {
            s.stuckTime += dt;
            if (s.stuckTime >= kStuckTime) {
                s.stuckTime = 0.0f;
                landFromAir(moveDirection);
                return;
            }
        } else {
            s.stuckTime = 0.0f;
        }
    } else {
        s.stuckTime = 0.0f;
    }
    if (s.velocity.z > 0.0f) return;
    catchWhileFalling(p0, moveDirection);
}

bool Player::catchWhileFalling(glm::vec3 p0, glm::vec2 moveDirection) {
    PlayerState& s = current;
    if (!collision) return false;
    if (catchBeam(p0) || catchPerch(p0)) return true;
    const glm::vec2 xy(s.position);
    const float r = tuning.capsuleRadius;
    const collision::CollisionHit ground = collision->raycastDefault(glm::vec3(xy, s.position.z + r), kDown, r + 3.0f);
    if (ground.hit && isWalkableHit(ground, xy)) {
        s.position.z = ground.point.z;
        landFromAir(moveDirection);
        return true;
    }
    if (s.grabCooldown <= 0.0f) {
        if (catchLedge(p0)) return true;
        catchPoleHang(p0);
    }
    // The attaches of the traversal states win over a pole caught above.
    return attachToLadderOrPillar(true) || attachToPerch(true) || attachToHold(true) || attachToRail(true) ||
           s.state == ps::kPoleHang;
}

bool Player::catchBeam(glm::vec3 p0) {
    PlayerState& s = current;
    for (const formats::MarkupItem& item : collision->markups) {
        if (item.kind != kBeamKind || item.outsideHeights(s.position.z - 1.0f, p0.z + 1.0f)) continue;
        const formats::MarkupNearest n = item.nearestPoint(glm::vec2(s.position));
        if (n.segment < 0 || n.distance > tuning.beamCatchRadius || !crossed(p0.z, s.position.z, n.point.z)) continue;
        const glm::vec3 kept = s.position;
        s.position = n.point;
        if (mountBeam("bbeam_jumpland", true)) {
            s.fallDrop = s.fallStartZ - s.position.z;
            return true;
        }
        s.position = kept;
    }
    return false;
}

bool Player::catchPerch(glm::vec3 p0) {
    PlayerState& s = current;
    for (size_t index = 0; index < collision->markups.size(); ++index) {
        const formats::MarkupItem& item = collision->markups[index];
        if (!isPole(item) ||
            item.outsideHeights(s.position.z - 1.0f - kPerchAbovePole, p0.z + 1.0f - kPerchAbovePole))
            continue;
        const formats::MarkupNearest n = item.nearestPoint(glm::vec2(s.position));
        const float top = n.point.z + kPerchAbovePole;
        if (n.segment < 0 || n.distance > kPerchReach || !crossed(p0.z, s.position.z, top)) continue;
        const glm::vec2 d = item.segmentDirection(n.segment);
        const glm::vec2 left(-d.y, d.x);
        const bool onLeft = glm::dot(glm::vec2(headingVector(s.yaw)), left) >= 0.0f;
        const glm::vec2 facing = onLeft ? left : -left;
        s.position = glm::vec3(glm::vec2(n.point), top);
        s.yaw = std::atan2(facing.y, facing.x);
        s.velocity = glm::vec3(0.0f);
        s.attachMarkup = int(index);
        s.attachSegment = n.segment;
        s.attachParam = n.param;
        s.attachDir = onLeft ? 1.0f : -1.0f;
        s.attachFlag = false;
        s.fallDrop = s.fallStartZ - top;
        switchTo(ps::kPerch, "hpole_perch_ready", true);
        return true;
    }
    return false;
}

bool Player::catchLedge(glm::vec3 p0) {
    PlayerState& s = current;
    if (s.velocity.z < 2.0f * tuning.catchMinFallSpeed || s.velocity.z > tuning.catchMaxRiseSpeed) return false;
    const glm::vec3 grip = gripsOf(anims).ledgeGrip;
    const glm::vec3 g = rotateByYaw(s.yaw, grip);
    const glm::vec3 hand = s.position + g;
    const float handStartZ = p0.z + g.z;
    const float window = std::max(handStartZ - hand.z, tuning.ledgeCatchWindow);
    const glm::vec2 facing(headingVector(s.yaw));
    const float reach = tuning.ledgeCatchReach;
    for (size_t index = 0; index < collision->markups.size(); ++index) {
        const formats::MarkupItem& item = collision->markups[index];
        if (item.kind != kLedgeKind || item.outsideHeights(hand.z - 10.0f, std::min(handStartZ, hand.z) + window))
            continue;
        for (size_t i = 0; i + 1 < item.points.size(); ++i) {
            const glm::vec3 a = item.points[i], b = item.points[i + 1];
            const glm::vec2 ab(b - a);
            const float l2 = glm::dot(ab, ab);
            if (l2 < 1e-4f) continue;
            const float t = std::clamp(glm::dot(glm::vec2(hand) - glm::vec2(a), ab) / l2, 0.0f, 1.0f);
            const glm::vec3 c = a + t * (b - a);
            if (hand.z > c.z + 10.0f || c.z - window > handStartZ || c.z - window > hand.z) continue;
            const glm::vec2 e = ab / std::sqrt(l2);
            const bool feetLeft = glm::dot(glm::vec2(s.position) - glm::vec2(c), glm::vec2(-e.y, e.x)) >= 0.0f;
            const glm::vec2 m = feetLeft ? glm::vec2(e.y, -e.x) : glm::vec2(-e.y, e.x);
            const glm::vec2 toHand = glm::vec2(hand) - glm::vec2(c);
            if (glm::dot(toHand, m) < -reach || std::fabs(glm::dot(toHand, e)) > reach || glm::dot(facing, m) < 0.5f)
                continue;
            const float drop = s.fallStartZ - (c.z - grip.z);
            const bool afterJump = s.state == ps::kJump || s.state == ps::kHangJump || s.state == ps::kWallJump;
            const float limit = afterJump ? tuning.jumpBadAttachDrop : tuning.fallBadAttachDrop;
            s.attachMarkup = int(index);
            s.attachSegment = int(i);
            s.attachParam = t * std::sqrt(l2);
            s.attachDir = feetLeft ? 1.0f : -1.0f;
            s.attachFlag = false;
            s.velocity = glm::vec3(0.0f);
            const bool bad = drop > limit;
            s.badAttachTime = bad ? tuning.badAttachTime : 0.0f;
            switchTo(ps::kHang, bad ? "ledgeb_bad_attach_M" : "ledgeb_attach_M", false);
            snapToHang();
            return true;
        }
    }
    return false;
}

bool Player::catchPoleHang(glm::vec3 p0) {
    PlayerState& s = current;
    if (s.velocity.z < tuning.catchMinFallSpeed || s.velocity.z > tuning.catchMaxRiseSpeed) return false;
    const AnimLibrary& lib = gripsOf(anims);
    const glm::vec2 facing(headingVector(s.yaw));
    // The hands' reach in height, for either grip.
    const float window = std::max(p0.z - s.position.z, tuning.ledgeCatchWindow);
    const float lo = s.position.z + std::min(lib.poleParaGrip.z, lib.polePerpGrip.z) - tuning.poleCatchAbove;
    const float hi = s.position.z + std::max(lib.poleParaGrip.z, lib.polePerpGrip.z) + window;
    for (size_t index = 0; index < collision->markups.size(); ++index) {
        const formats::MarkupItem& item = collision->markups[index];
        if (!isPole(item) || int(index) == s.releasedPoleMarkup || item.outsideHeights(lo, hi)) continue;
        for (size_t j = 0; j + 1 < item.points.size(); ++j) {
            const int seg = int(j);
            const glm::vec2 d = item.segmentDirection(seg);
            const float k = glm::dot(facing, glm::vec2(-d.y, d.x));
            const bool along = std::fabs(k) < 0.5f;
            float side = 0.0f;
            glm::vec2 face;
            if (along) {
                side = glm::dot(facing, d) > 0.0f ? 1.0f : -1.0f;
                face = side * d;
            } else {
                side = k > 0.0f ? 1.0f : -1.0f;
                face = side * glm::vec2(-d.y, d.x);
            }
            const float yaw = std::atan2(face.y, face.x);
            const glm::vec3 grip = rotateByYaw(yaw, along ? lib.poleParaGrip : lib.polePerpGrip);
            const glm::vec3 hand = s.position + grip;
            const float handStartZ = p0.z + grip.z;
            const float param =
                std::clamp(glm::dot(glm::vec2(hand) - glm::vec2(item.points[j]), d), 0.0f, item.segmentLength(seg));
            const glm::vec3 q = item.pointAlong(seg, param);
            if (glm::length(glm::vec2(hand) - glm::vec2(q)) > tuning.poleCatchReach ||
                hand.z > q.z + tuning.poleCatchAbove ||
                hand.z < q.z - std::max(handStartZ - hand.z, tuning.ledgeCatchWindow))
                continue;
            s.attachMarkup = int(index);
            s.attachSegment = seg;
            s.attachParam = param;
            s.attachDir = side;
            s.attachFlag = along;
            s.velocity = glm::vec3(0.0f);
            switchTo(ps::kPoleHang, along ? "Hpole_para_attach_S" : "Hpole_perp_attach_M", false);
            snapToHang();
            return true;
        }
    }
    return false;
}

} // namespace qz::game
