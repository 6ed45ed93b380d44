// Free climbing: the jumps from a hold (up, sideways, back) and the search
// for their targets among the holds and ledges.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/climb/ClimbHolds.h"
#include "game/world/player/Heading.h"
#include "game/world/player/MarkupSegment.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <array>
#include <cmath>
#include <string>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr float kHalfArcGravity = 2.862215f;
constexpr std::array<std::string_view, 4> kDirectionNames{"up", "right", "down", "left"};

glm::vec3 wallRight(glm::vec3 n) {
    const glm::vec2 r(-n.y, n.x);
    const float l = glm::length(r);
    return l > 0.0f ? glm::vec3(r / l, 0.0f) : glm::vec3(0.0f);
}

} // namespace

ClimbJumpTarget findClimbJumpTarget(const Player& player, glm::vec3 anchor, glm::vec3 n, glm::vec3 right,
                                    int direction) {
    ClimbJumpTarget result;
    if (direction == 2 || !player.collision) return result;
    const collision::CollisionMesh& mesh = *player.collision;
    const float sign = direction == 3 ? -1.0f : 1.0f;
    const bool up = direction == 0;
    const glm::vec3 o = anchor + 63.21f * n;
    const int held = player.current.climbMarkup;
    float bestHold = 1e9f;
    for (size_t i = 0; i < mesh.markups.size(); ++i) {
        const formats::MarkupItem& hold = mesh.markups[i];
        if (int(i) == held || !isClimbHold(hold)) continue;
        const glm::vec3 a = holdAnchor(hold);
        const glm::vec3 d = a - anchor;
        if (std::fabs(glm::dot(d, n)) > 150.0f) continue;
        if (glm::dot(hold.planeNormalToward(glm::vec2(n), n.z), n) < 0.5f) continue;
        float time = -1.0f;
        if (up) {
            if (!(d.z > 0.0f)) continue;
            time = hold.arcReachTime(anchor, right, {0.0f, 74.12f}, kArcGravity, 1.0f, 40.0f, 25.0f);
        } else {
            const glm::vec2 w = glm::vec2(a) - glm::vec2(o);
            const float wl = glm::length(w);
            if (!(wl > 410.0f) || glm::dot(w / wl, sign * glm::vec2(right)) < 0.5f) continue;
            time = hold.arcReachTime(anchor, right, {63.21f * sign, 34.77f}, kArcGravity, 1.0f, 40.0f, 25.0f);
        }
        if (time == -1.0f) continue;
        const float score = glm::length(d) * 1e-4f + time;
        if (result.hold >= 0 && !(score < bestHold)) continue;
        result.hold = int(i);
        bestHold = score;
    }
    const float h = o.z + kHoldFeetDrop;
    LedgeGrabQuery q;
    q.start = glm::vec3(o.x, o.y, up ? h - 158.03f : h - 316.06f);
    q.grab1 = glm::vec3(o.x, o.y, up ? h + 110.62f : h);
    q.grab2 = q.start;
    q.vel = up ? glm::vec3(0, 0, 74.12f)
               : glm::vec3(63.21f * sign * right.x, 63.21f * sign * right.y, 34.77f + 63.21f * sign * right.z);
    q.ref = glm::vec3(anchor.x, anchor.y, anchor.z + kHoldFeetDrop);
    q.dir = up ? glm::vec2(-n.x, -n.y) : sign * glm::vec2(right);
    q.horizon = 40.0f;
    q.minT = 1.0f;
    q.angle = up ? glm::pi<float>() : 2.0943952f;
    q.dist = up ? 20.0f : 410.0f;
    q.descending = up;
    q.classOn = !up;
    q.mode = up ? 4 : 2;
    q.context = held >= 0 && size_t(held) < mesh.markups.size() ? mesh.markups[size_t(held)].kind : 0;
    const LedgeGrabResult ledge = player.findLedgeGrab(q);
    if (ledge.markupIndex >= 0) {
        const std::optional<HangPoseResult> hang =
            player.hangPose(ledge.markupIndex, ledge.segment, false, ledge.distance, ledge.side);
        const bool dropped = !hang || (up && hang->position.z < anchor.z - 158.0f);
        if (!dropped && (result.hold < 0 || ledge.time < bestHold)) {
            result = ClimbJumpTarget{-1, ledge.markupIndex, ledge.segment, ledge.distance, ledge.side, ledge.time};
            return result;
        }
    }
    result.score = bestHold;
    return result;
}

void Player::beginHoldMove(int hold, std::string_view clip, float frames, bool back) {
    PlayerState& s = current;
    const formats::MarkupItem& item = collision->markups[size_t(hold)];
    s.moveFrom = s.position;
    s.moveFromYaw = s.yaw;
    s.moveTo = holdAnchor(item);
    const glm::vec3 toward = back ? -s.attachNormal : s.attachNormal;
    s.attachNormal = item.planeNormalToward(glm::vec2(toward), toward.z);
    s.moveToYaw = std::atan2(-s.attachNormal.y, -s.attachNormal.x);
    s.climbMarkup = hold;
    s.velocity = glm::vec3(0.0f);
    s.flightTime = frames / 30.0f;
    s.climbPose = uint8_t(item.kind - 16);
    playClip(clip, false, false, 1.0f);
}

void Player::climbJump(int direction) {
    PlayerState& s = current;
    const formats::MarkupItem& held = collision->markups[size_t(s.climbMarkup)];
    const glm::vec3 n = s.attachNormal, right = wallRight(n);
    const std::string_view clip =
        climbClipName(s.climbPose, "jump_" + std::string(kDirectionNames[size_t(direction)]));
    const ClimbJumpTarget t = findClimbJumpTarget(*this, holdAnchor(held), n, right, direction);
    if (t.hold >= 0) {
        beginHoldMove(t.hold, clip, t.score, false);
        return;
    }
    const float sign = direction == 3 ? -1.0f : 1.0f;
    if (t.ledge >= 0) {
        s.attachFlag = false;
        s.climbMarkup = -1;
        s.state = ps::kHangJump;
        s.attachMarkup = t.ledge;
        s.attachSegment = t.segment;
        s.attachParam = t.param;
        s.attachDir = t.side;
        s.fallStartZ = s.position.z;
        playClip(clip, false, false, 1.0f);
        if (direction != 0) {
            launchHangJump(1043.1f);
        } else if (const std::optional<HangPoseResult> target = hangPose(t.ledge, t.segment, false, t.param, t.side)) {
            s.flightTime = 0.18333334f;
            s.velocity = (target->position - s.position) / 0.18333334f;
        }
        return;
    }
    s.climbMarkup = -1;
    s.state = ps::kJump;
    s.grabCooldown = 0.4f;
    s.fallStartZ = s.position.z;
    if (direction == 0)
        s.velocity = glm::vec3(0, 0, 2223.6f);
    else
        s.velocity = glm::vec3(glm::vec2(right) * (sign * 63.21f * 30.0f), (34.77f + sign * 63.21f * right.z) * 30.0f);
    playClip(clip, false, false, 1.0f);
}

void Player::climbJumpBack() {
    PlayerState& s = current;
    const formats::MarkupItem& held = collision->markups[size_t(s.climbMarkup)];
    const glm::vec3 n = s.attachNormal;
    const glm::vec3 anchor = holdAnchor(held);
    int best = -1;
    float bestTime = 1e9f;
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& hold = collision->markups[i];
        if (int(i) == s.climbMarkup || !isClimbHold(hold)) continue;
        const glm::vec3 f = hold.planeNormalToward(-glm::vec2(n), -n.z);
        if (glm::dot(f, n) > -0.5f) continue;
        const glm::vec3 r = wallRight(f);
        float rlo = 1e30f, rhi = -1e30f, zlo = 1e30f, zhi = -1e30f;
        for (const glm::vec3& p : hold.points) {
            const float a = glm::dot(p, r);
            rlo = std::min(rlo, a);
            rhi = std::max(rhi, a);
            zlo = std::min(zlo, p.z);
            zhi = std::max(zhi, p.z);
        }
        const glm::vec3 target = holdAnchor(hold);
        for (int k = 0; k < 157; ++k) {
            const float v = 1.0f + 0.25f * float(k);
            if (!(v < bestTime)) break;
            const glm::vec3 arc = anchor + 50.57f * v * n + glm::vec3(0, 0, 34.77f * v - kHalfArcGravity * v * v);
            const glm::vec3 e = target - arc;
            if (std::fabs(glm::dot(e, r)) <= 25.0f + 0.5f * (rhi - rlo) && std::fabs(e.z) <= 25.0f + 0.5f * (zhi - zlo) &&
                std::fabs(glm::dot(e, f)) <= 25.0f) {
                best = int(i);
                bestTime = v;
                break;
            }
        }
    }
    const std::string_view clip = climbClipName(s.climbPose, "jump_back");
    if (best >= 0) {
        beginHoldMove(best, clip, bestTime, true);
        return;
    }
    s.climbMarkup = -1;
    s.state = ps::kJump;
    s.grabCooldown = 0.4f;
    s.velocity = glm::vec3(50.57f * 30.0f * n.x, 50.57f * 30.0f * n.y, (50.57f * n.z + 34.77f) * 30.0f);
    s.fallStartZ = s.position.z;
    playClip(clip, false, false, 1.0f);
}

} // namespace qz::game
