// The jumps off a ladder (sideways, back and up at the top) and the search
// for their targets: ledges, other ladders' rungs and balance beams.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"
#include "game/world/player/MarkupSegment.h"
#include "game/world/player/climb/Ladder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr float kHalfArcGravity = 2.862215f;

/// The ledge search of a jump off a ladder from `start` with velocity `vel`
/// (per 1/30 s) facing `dir`; the caller sets how early a catch may come
/// (`minT`) and whether only descending catches count.
LedgeGrabQuery ladderLedgeQuery(glm::vec3 start, glm::vec3 grab1, glm::vec3 vel, glm::vec2 dir) {
    LedgeGrabQuery q;
    q.start = start;
    q.grab1 = grab1;
    q.grab2 = start;
    q.vel = vel;
    q.ref = grab1;
    q.dir = dir;
    q.horizon = 40.0f;
    q.angle = glm::half_pi<float>();
    q.dist = 20.0f;
    q.classOn = true;
    q.mode = 3;
    q.context = 9;
    return q;
}

} // namespace

LedgeGrabResult findLadderJumpTarget(const Player& player, glm::vec2 launch, float z0, glm::vec2 v, float vz,
                                     glm::vec2 facing) {
    LedgeGrabResult none;
    none.markupIndex = -1;
    none.segment = 0;
    none.distance = 0.0f;
    none.side = 1.0f;
    none.time = 1e9f;
    none.rule = -1;
    if (!player.collision) return none;
    LedgeGrabQuery q = ladderLedgeQuery(glm::vec3(launch, z0), glm::vec3(launch, z0 + 568.9f), glm::vec3(v, vz), facing);
    q.minT = 1.0f;
    q.descending = false;
    const LedgeGrabResult ledge = player.findLedgeGrab(q);
    const bool ledgeFound = ledge.markupIndex >= 0 && ledge.time < 1e9f;

    float g = 1e9f;
    LedgeGrabResult arc = none; // the earliest ladder or beam met
    bool arcIsBeam = false;
    const auto& markups = player.collision->markups;
    for (size_t i = 0; i < markups.size(); ++i) {
        const formats::MarkupItem& item = markups[i];
        if (int(i) == player.current.attachMarkup || item.points.size() < 2) continue;
        if (item.kind == 9) {
            const glm::vec3 m = item.ladderNormal();
            if (glm::length(m) < 0.5f) continue;
            for (int k = 0; k < 157; ++k) {
                const float u = 1.0f + 0.25f * float(k);
                if (!(u < g)) break;
                const float h = z0 + vz * u - kHalfArcGravity * u * u;
                const int rung = item.ladderRungAt(h).rung;
                const glm::vec3 p = item.ladderRungPosition(rung, m);
                if (glm::length(launch + v * u - glm::vec2(p)) <= 220.0f && std::fabs(h - p.z) <= 110.619f) {
                    arc = LedgeGrabResult{int(i), rung, 0.0f, 1.0f, u, 0};
                    arcIsBeam = false;
                    g = u;
                    break;
                }
            }
        } else if (item.kind == 14) {
            for (size_t sgm = 0; sgm + 1 < item.points.size(); ++sgm) {
                const float len = item.segmentLength(int(sgm));
                if (!(len >= 0.01f)) continue;
                const glm::vec3 a = item.points[sgm], b = item.points[sgm + 1];
                for (int k = 0; k < 157; ++k) {
                    const float u = 1.0f + 0.25f * float(k);
                    if (!(u < g)) break;
                    if (vz - kArcGravity * u > 0.0f) continue;
                    const glm::vec2 xy = launch + v * u;
                    const float h = z0 + vz * u - kHalfArcGravity * u * u;
                    const float t = std::clamp(glm::dot(xy - glm::vec2(a), item.segmentDirection(int(sgm))), 0.0f, len);
                    const glm::vec3 q3 = a + (b - a) * (t / std::max(0.001f, len));
                    if (h > q3.z) continue;
                    if (glm::length(xy - glm::vec2(q3)) <= 252.84f) {
                        arc = LedgeGrabResult{int(i), int(sgm), t, 1.0f, u, 0};
                        arcIsBeam = true;
                        g = u;
                    }
                    break;
                }
            }
        }
    }
    if (arc.markupIndex >= 0 && arcIsBeam) return arc;
    if (arc.markupIndex >= 0) return ledgeFound && ledge.time < arc.time ? ledge : arc;
    return ledgeFound ? ledge : none;
}

void Player::ladderJump(int side) {
    PlayerState& s = current;
    const glm::vec2 d = side == 0 ? -glm::vec2(headingVector(s.yaw))
                                  : float(side) * glm::vec2(std::sin(s.yaw), -std::cos(s.yaw));
    const char* clip = side == 0 ? "ladder_jump_back" : side < 0 ? "ladder_jump_left" : "ladder_jump_right";
    glm::vec3 launch = s.position;
    if (side != 0 && anims) launch += rotateByYaw(s.yaw, anims->clipEndOffset(clip));
    const LedgeGrabResult t = findLadderJumpTarget(*this, glm::vec2(launch), launch.z,
                                                   d * (tuning.ladderJumpSpeed / 30.0f),
                                                   tuning.ladderJumpUpSpeed / 30.0f, d);
    s.grabCooldown = 0.3f;
    s.fallStartZ = s.position.z;
    playClip(clip, false, false, 1.0f);
    const formats::MarkupItem* item = markupItem(t.markupIndex);
    const int kind = item ? item->kind : -1;
    if (kind == 1 || kind == 9) {
        s.state = ps::kHangJump;
        setAttachment(s, t.markupIndex, t.segment, t.distance, t.side);
        s.velocity = glm::vec3(0.0f);
        if (side == 0) launchHangJump(tuning.ladderJumpUpSpeed);
        return;
    }
    s.attachMarkup = -1;
    s.state = ps::kJump;
    if (kind == 14 && size_t(t.segment) + 1 < item->points.size()) {
        const float T = t.time / 30.0f;
        const glm::vec3 a = item->points[size_t(t.segment)], b = item->points[size_t(t.segment) + 1];
        const glm::vec3 q = a + (b - a) * (t.distance / std::max(0.001f, item->segmentLength(t.segment)));
        s.velocity = glm::vec3((glm::vec2(q) - glm::vec2(launch)) / T, (q.z - launch.z) / T + tuning.gravity * T / 2.0f);
        return;
    }
    s.velocity = glm::vec3(tuning.ladderJumpSpeed * d, tuning.ladderJumpUpSpeed);
}

void Player::ladderJumpUp() {
    PlayerState& s = current;
    const formats::MarkupItem& ladder = collision->markups[size_t(s.attachMarkup)];
    const glm::vec3 n = s.attachNormal;
    if (collision->raycastDefault(s.position, glm::vec3(0, 0, 1), 1027.1625f).hit) return;
    s.grabCooldown = 0.3f;
    if (ladderTopClear(*collision, ladder, glm::vec2(s.position), s.position.z, n)) {
        const glm::vec3 e = rotateByYaw(s.yaw, anims ? anims->clipEndOffset("ladder_jump_up_at_top") : glm::vec3(0.0f));
        const glm::vec3 from(s.position.x + e.x, s.position.y + e.y, ladder.points[0].z + 300.0f);
        const collision::CollisionHit h = collision->raycastDefault(from, glm::vec3(0, 0, -1), 600.0f);
        const float land = h.hit ? h.point.z : s.position.z + e.z;
        startSteeredClip("ladder_jump_up_at_top", glm::vec3(from.x, from.y, land), s.yaw);
        return;
    }
    const glm::vec3 p = s.position;
    LedgeGrabQuery q = ladderLedgeQuery(p + glm::vec3(0, 0, 632.11f), p + glm::vec3(0, 0, 568.9f),
                                        glm::vec3(0, 0, 80.15f), -glm::vec2(n));
    q.minT = 0.0f;
    q.descending = true;
    const LedgeGrabResult t = findLedgeGrab(q);
    s.fallStartZ = s.position.z;
    playClip("ladder_jump_up", false, false, 1.0f);
    if (t.markupIndex >= 0) {
        s.state = ps::kHangJump;
        setAttachment(s, t.markupIndex, t.segment, t.distance, t.side);
        launchHangJump(2404.5f);
        return;
    }
    s.attachMarkup = -1;
    s.state = ps::kJump;
    s.velocity = glm::vec3(0, 0, 2404.5f);
}

} // namespace qz::game
