// The jumps built on the ledge catch search: the jump-attach of a take-off
// and the jump from a pole to the next pole or ledge ahead.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/world/player/Heading.h"
#include "game/world/player/MarkupSegment.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr float kQuickCatchFlight = 0.18333334f;
constexpr float kPoleJumpFlight = 0.78333336f;

bool isDropBand(int k) { return k >= 5 && k <= 7; }

} // namespace

bool Player::attachFromJump(bool descending, bool checkDrop, glm::vec2 speeds, float startHeight, float angle) {
    PlayerState& s = current;
    if (!collision) return false;
    const glm::vec2 facing(headingVector(s.yaw));
    LedgeGrabQuery q;
    q.start = s.position + glm::vec3(0.0f, 0.0f, startHeight);
    q.grab1 = s.position + glm::vec3(0.0f, 0.0f, 505.69f);
    q.grab2 = s.position;
    q.vel = glm::vec3(speeds.x * facing, speeds.y);
    q.ref = s.position;
    q.dir = facing;
    q.horizon = 40.0f;
    q.minT = 1.0f;
    q.angle = angle;
    q.dist = 20.0f;
    q.descending = descending;
    q.classOn = true;
    q.mode = 1;
    q.minZ = s.position.z + 158.0f;
    const LedgeGrabResult r = findLedgeGrab(q);
    if (r.markupIndex < 0) return false;
    const std::optional<HangPoseResult> pose = hangPose(r.markupIndex, r.segment, false, r.distance, r.side);
    if (!pose) return false;
    const formats::MarkupItem& item = collision->markups[size_t(r.markupIndex)];
    const glm::vec3 hp = item.pointAlong(r.segment, r.distance);
    const auto aim = [&](float T) {
        if (!(T > 0.0f)) return;
        s.velocity = glm::vec3((glm::vec2(pose->position) - glm::vec2(s.position)) / T,
                               (0.5f * tuning.gravity * T * T + (pose->position.z - s.position.z)) / T);
    };
    if (!checkDrop || (r.rule != 2 && r.rule != 4)) {
        aim(r.time / 30.0f);
        return true;
    }
    const glm::vec2 d = item.segmentDirection(r.segment);
    const int k = dropClass(*collision, glm::vec2(hp), hp.z, r.side * glm::vec2(-d.y, d.x), s.position.z, facing);
    if (r.rule == 2) {
        if (isDropBand(k)) {
            aim(r.time / 30.0f);
            return true;
        }
        s.state = ps::kHangJump;
        setAttachment(s, r.markupIndex, r.segment, r.distance, r.side);
        s.flightTime = kQuickCatchFlight;
        s.velocity = (pose->position - s.position) / kQuickCatchFlight;
        return true;
    }
    if (!isDropBand(k) && glm::length(glm::vec2(hp) - glm::vec2(s.position)) > 1233.0f) return false;
    const float dz = pose->position.z - s.position.z;
    aim(dz > 0.0f ? std::sqrt(2.0f * dz / tuning.gravity) : r.time / 30.0f);
    return true;
}

void Player::jumpFromPole(float direction) {
    PlayerState& s = current;
    const glm::vec2 j = direction * glm::vec2(headingVector(s.yaw));
    const formats::MarkupItem* held = markupItem(s.attachMarkup);
    s.grabCooldown = 0.3f;
    s.fallStartZ = s.position.z;
    struct Target {
        int item = -1, segment = 0;
        float param = 0.0f, side = 1.0f;
        bool hang = false;
        glm::vec3 stand{0.0f};
    } best;
    if (hasSegment(held, s.attachSegment) && collision) {
        const glm::vec3 h = held->pointAlong(s.attachSegment, s.attachParam);
        float bestAhead = 1e30f;
        for (size_t index = 0; index < collision->markups.size(); ++index) {
            const formats::MarkupItem& item = collision->markups[index];
            if ((item.kind != 1 && item.kind != 4 && item.kind != 6) || int(index) == s.attachMarkup ||
                item.points.size() < 2)
                continue;
            for (int seg = 0; size_t(seg) + 1 < item.points.size(); ++seg) {
                const float l = item.segmentLength(seg);
                const bool usable = l > 1e-4f;
                const glm::vec2 e = usable ? item.segmentDirection(seg) : glm::vec2(1.0f, 0.0f);
                const glm::vec2 n = usable ? glm::vec2(-e.y, e.x) : glm::vec2(0.0f, 1.0f);
                const float cross = e.x * j.y - e.y * j.x;
                if (std::fabs(cross) < 0.7f) continue;
                const float param = usable ? std::clamp(glm::dot(glm::vec2(h) - glm::vec2(item.points[size_t(seg)]), e), 0.0f, l) : 0.0f;
                const glm::vec3 q = item.pointAlong(seg, param);
                const glm::vec2 rel = glm::vec2(q) - glm::vec2(h);
                const float ahead = glm::dot(rel, j);
                if (ahead < 300.0f || ahead > tuning.poleJumpReach || std::fabs(glm::dot(rel, glm::vec2(j.y, -j.x))) > 300.0f ||
                    std::fabs(q.z - h.z) > 500.0f || !(ahead < bestAhead))
                    continue;
                if (item.kind == 4 || item.kind == 6) {
                    best = {int(index), seg, param, cross > 0.0f ? 1.0f : -1.0f, true, {}};
                    bestAhead = ahead;
                    continue;
                }
                const float o = cross > 0.0f ? -1.0f : 1.0f;
                const collision::CollisionHit hit = collision->raycastDefault(
                    glm::vec3(glm::vec2(q) - o * tuning.capsuleRadius * n, q.z + 100.0f), {0.0f, 0.0f, -1.0f}, 150.0f);
                if (hit.hit && hit.normal.z >= tuning.walkableNormalZ && std::fabs(hit.point.z - q.z) < 50.0f) {
                    best = {int(index), seg, param, o, false, hit.point};
                    bestAhead = ahead;
                } else if (dropBeside(int(index), seg, param, o)) {
                    best = {int(index), seg, param, o, true, {}};
                    bestAhead = ahead;
                }
            }
        }
    }
    constexpr float T = kPoleJumpFlight;
    const auto toward = [&](glm::vec3 target) {
        s.velocity = glm::vec3((glm::vec2(target) - glm::vec2(s.position)) / T,
                               (0.5f * tuning.gravity * T * T + (target.z - s.position.z)) / T);
    };
    if (best.item >= 0 && best.hang) {
        if (const std::optional<HangPoseResult> pose = hangPose(best.item, best.segment, false, best.param, best.side)) {
            setAttachment(s, best.item, best.segment, best.param, best.side);
            s.flightTime = T;
            toward(pose->position);
            s.state = ps::kHangJump;
            return;
        }
    }
    s.attachMarkup = -1;
    s.state = ps::kJump;
    if (best.item >= 0 && !best.hang) {
        toward(best.stand);
        return;
    }
    s.velocity = glm::vec3(2211.6f * j, 1563.0f);
}

} // namespace qz::game
