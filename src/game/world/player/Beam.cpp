// The balance beam state: walking along the beam, turning about, jumping
// and stepping off, the falls off to the side; and the two steps that
// reuse beam clips to put the player into the wall hug.
#include "game/world/player/Player.h"

#include "base/Angles.h"
#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/ClipTracks.h"
#include "game/world/player/Heading.h"
#include "game/world/player/MarkupSegment.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr uint8_t kLedgeKind = 1;
constexpr uint8_t kBeamKind = 14;
constexpr float kWallLedgeInset = 88.496f;

/// The earliest time (quarter frames from 1.001) the hands' arc of a fall
/// off the beam along `d` from `feet` comes within reach of `item`'s
/// segment `seg`; the nearest point there. Empty when it never does.
struct ArcReach {
    float time = 0.0f;
    glm::vec3 point{0.0f};
};
std::optional<ArcReach> fallArcReach(const formats::MarkupItem& item, int seg, glm::vec3 feet, glm::vec2 d,
                                     float before) {
    const glm::vec3 a = item.points[size_t(seg)], b = item.points[size_t(seg) + 1];
    const glm::vec3 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    for (int i = 0; i < 36; ++i) {
        const float s = 1.001f + 0.25f * float(i);
        if (!(s < before)) return std::nullopt;
        const glm::vec3 arc(glm::vec2(feet) + d * (47.4075f + 0.32f * s - 12.64f),
                            feet.z + 0.32f * s - 2.862215f * s * s - 219.03f);
        const float t = std::clamp(glm::dot(arc - a, ab) / l2, 0.0f, 1.0f);
        const glm::vec3 c = a + t * ab;
        const float z = std::clamp(c.z, arc.z - 126.42f, arc.z + 126.42f);
        if (glm::length(c - glm::vec3(arc.x, arc.y, z)) <= 316.06f) return ArcReach{s, c};
    }
    return std::nullopt;
}

} // namespace

void Player::tickBeam(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt) {
    PlayerState& s = current;
    const std::string_view clip = s.clip;
    if (clip == "bbeam_fall_left" || clip == "bbeam_fall_right") {
        if (!hasSegment(markupItem(s.attachMarkup), s.attachSegment)) {
            startFalling(glm::vec2(0.0f), 0.0f);
            return;
        }
        if (advanceSteeredClip(dt)) {
            s.badAttachTime = 0.0f;
            switchTo(ps::kHang, "ledgeb_idle", true);
            snapToHang();
        }
        return;
    }
    if (clip == "bbeam_fall_left_no_ledge" || clip == "bbeam_fall_right_no_ledge") {
        const anim::Clip* c = findClip(clip);
        advanceClip(dt);
        const glm::vec3 old = s.position;
        s.position = s.moveFrom + (c ? rotateByYaw(s.moveFromYaw, c->rootOffset(s.clipTime)) : glm::vec3(0.0f));
        if (s.position.z < old.z && collision) {
            const collision::CollisionHit hit = collision->raycastDefault(
                glm::vec3(s.position.x, s.position.y, old.z + 1.0f), {0.0f, 0.0f, -1.0f}, old.z - s.position.z + 1.0f);
            if (hit.hit) {
                s.velocity = glm::vec3(0.0f);
                s.position.z = hit.point.z;
                landFromAir(glm::vec2(0.0f));
                return;
            }
        }
        if (clipDone()) {
            glm::vec3 v(0.0f);
            if (c) {
                const double end = clipDuration(*c);
                v = rotateByYaw(s.moveFromYaw, 30.0f * (c->rootOffset(end) - c->rootOffset(end - 1.0 / 30.0)));
            }
            s.grabCooldown = 0.2f;
            startFalling(glm::vec2(v), v.z);
        }
        return;
    }
    const formats::MarkupItem* beam = markupItem(s.attachMarkup);
    if (!hasSegment(beam, s.attachSegment)) {
        s.beamBalance = BeamBalance{};
        startFalling(glm::vec2(0.0f), 0.0f);
        return;
    }
    if (clip == "bbeam_ledgeu_climbup" && !clipDone()) {
        advanceClip(dt);
        return;
    }
    if (jumpPressed) {
        s.attachMarkup = -1;
        s.runningJump = false;
        s.state = ps::kJumpPrep;
        s.jumpPrepTime = 0.0f;
        s.jumpFromBeam = true;
        s.beamBalance = BeamBalance{};
        playClip("ng_standing_jump", false, false, 1.0f);
        return;
    }
    if (s.beamBalance.balancing) {
        tickBalance(moveDirection, dt);
        return;
    }
    if (dropPressed) {
        s.grabCooldown = 0.4f;
        s.beamBalance = BeamBalance{};
        startFalling(200.0f * glm::vec2(std::sin(s.yaw), -std::cos(s.yaw)), 0.0f);
        return;
    }
    if (clip == "bbeam_walk_turn180") {
        s.beamBalance.unbalanceFrames = 0.0f;
        if (!clipDone()) {
            advanceClipTurning(dt);
            return;
        }
        s.attachDir = -s.attachDir;
        playClip("bbeam_idle", true, false, 1.0f);
    }
    beamWalk(moveDirection, dt);
}

void Player::beamWalk(glm::vec2 moveDirection, float dt) {
    PlayerState& s = current;
    BeamBalance& b = s.beamBalance;
    const formats::MarkupItem& beam = collision->markups[size_t(s.attachMarkup)];
    const glm::vec2 along = beam.segmentDirection(s.attachSegment) * s.attachDir;
    float forward = 0.0f, side = 0.0f;
    const float m = glm::length(moveDirection);
    if (m > 0.1f) {
        const glm::vec2 n = moveDirection / m;
        forward = glm::dot(n, along);
        side = n.x * along.y - n.y * along.x;
        if (forward < -0.5f) {
            b.unbalanceFrames = 0.0f;
            playClip("bbeam_walk_turn180", false, false, 1.0f);
            return;
        }
    }
    const float K = 30.0f * dt;
    const char* unbalance = side > 0.0f ? "bbeam_unbalance_walk_right" : "bbeam_unbalance_walk_left";
    const auto walk = [&](bool blend) {
        playClip("bbeam_walk", true, false, 1.0f);
        s.blendClip = blend ? unbalance : "";
        s.blendWeight = blend ? 1.0f : 0.0f;
    };
    if ((s.clip == "bbeam_walk_attach" || s.clip == "bbeam_jumpland") && !clipDone()) {
        b.unbalanceFrames = 0.0f;
        if (forward > 0.3f) walk(std::fabs(side) > 0.3f);
    } else if (std::fabs(side) > 0.5f) {
        b.unbalanceFrames += K;
        if (b.unbalanceFrames >= 45.0f) {
            b = BeamBalance{};
            b.balancing = true;
            b.graceFrames = 20.0f;
            b.reversalPeriod = 16.5f;
            b.stickAngle = std::atan2(moveDirection.y, moveDirection.x);
            playClip("bbeam_aboutfall_center", true, false, 1.0f);
            return;
        }
        if (forward > 0.3f)
            walk(true);
        else
            playClip("bbeam_idle_wobble_fwd", true, false, 1.0f);
    } else {
        b.unbalanceFrames = 0.0f;
        if (forward > 0.3f)
            walk(std::fabs(side) > 0.3f);
        else
            playClip("bbeam_idle", true, false, 1.0f);
    }
    const glm::vec3 delta = advanceClip(dt);
    const bool end = beam.moveAlong(s.attachSegment, s.attachParam, -delta.y * s.attachDir);
    s.position = beam.pointAlong(s.attachSegment, s.attachParam);
    const glm::vec2 heading = beam.segmentDirection(s.attachSegment) * s.attachDir;
    s.yaw = std::atan2(heading.y, heading.x);
    if (!end || !(delta.y < 0.0f)) return;
    beamEnd();
}

void Player::beamEnd() {
    PlayerState& s = current;
    const glm::vec3 feet = s.position;
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& other = collision->markups[i];
        if (other.kind != kBeamKind || int(i) == s.attachMarkup || other.points.size() < 2) continue;
        const bool atFirst = glm::length(other.points.front() - feet) <= 60.0f;
        if (!atFirst && glm::length(other.points.back() - feet) > 60.0f) continue;
        s.attachMarkup = int(i);
        s.attachSegment = atFirst ? 0 : int(other.points.size()) - 2;
        s.attachParam = atFirst ? 0.0f : other.segmentLength(s.attachSegment);
        s.attachDir = atFirst ? 1.0f : -1.0f;
        s.position = atFirst ? other.points.front() : other.points.back();
        const glm::vec2 heading = other.segmentDirection(s.attachSegment) * s.attachDir;
        s.yaw = std::atan2(heading.y, heading.x);
        return;
    }
    const glm::vec2 ahead = glm::vec2(feet) + 80.0f * glm::vec2(headingVector(s.yaw));
    const collision::CollisionHit hit = collision->raycastDefault(glm::vec3(ahead, feet.z + tuning.stepHeight),
                                                                  {0.0f, 0.0f, -1.0f}, tuning.stepHeight + tuning.groundSnapDepth);
    if (hit.hit && isWalkableHit(hit, ahead)) {
        s.attachMarkup = -1;
        s.grabCooldown = 0.5f;
        s.beamBalance = BeamBalance{};
        switchTo(ps::kWalk, "ng_walk", true);
        return;
    }
    playClip("bbeam_idle", true, false, 1.0f);
}

void Player::fallOffBeam() {
    PlayerState& s = current;
    const BeamBalance& b = s.beamBalance;
    const bool left = b.leanSide == 1 || (b.leanSide == 0 && b.lean < 0.0f);
    const glm::vec2 d = left ? glm::vec2(-std::sin(s.yaw), std::cos(s.yaw)) : glm::vec2(std::sin(s.yaw), -std::cos(s.yaw));
    const glm::vec3 feet = s.position;
    struct Found {
        int item = -1, segment = 0;
        float param = 0.0f, side = 1.0f;
    } found;
    float earliest = 1e30f;
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& ledge = collision->markups[i];
        if (ledge.kind != kLedgeKind) continue;
        for (int seg = 0; size_t(seg) + 1 < ledge.points.size(); ++seg) {
            if (!(ledge.segmentLength3(seg) >= 0.001f)) continue;
            const std::optional<ArcReach> reach = fallArcReach(ledge, seg, feet, d, earliest);
            if (!reach) continue;
            const glm::vec3 c = reach->point;
            const glm::vec2 toC = glm::vec2(c) - glm::vec2(feet);
            const glm::vec2 e = ledge.segmentDirection(seg);
            const float side = glm::dot(d, glm::vec2(-e.y, e.x)) > 0.0f ? 1.0f : -1.0f;
            const float param = glm::length(glm::vec2(c) - glm::vec2(ledge.points[size_t(seg)]));
            if (glm::dot(d, toC) < -10.0f || glm::length(toC) > 200.0f || c.z > feet.z + 50.0f ||
                !dropBeside(int(i), seg, param, side))
                continue;
            earliest = reach->time;
            found = {int(i), seg, param, side};
        }
    }
    s.moveFrom = feet;
    s.moveFromYaw = s.yaw;
    s.velocity = glm::vec3(0.0f);
    s.fallStartZ = feet.z;
    s.beamBalance = BeamBalance{};
    if (found.item >= 0) {
        if (const std::optional<HangPoseResult> pose = hangPose(found.item, found.segment, false, found.param, found.side)) {
            setAttachment(s, found.item, found.segment, found.param, found.side);
            s.moveTo = pose->position;
            s.moveToYaw = s.yaw + wrapAngle(pose->yaw - s.yaw);
            playClip(left ? "bbeam_fall_left" : "bbeam_fall_right", false, false, 1.0f);
            return;
        }
    }
    s.attachMarkup = -1;
    playClip(left ? "bbeam_fall_left_no_ledge" : "bbeam_fall_right_no_ledge", false, false, 1.0f);
    if (const anim::Clip* c = findClip(s.clip)) s.moveFrom -= rotateByYaw(s.yaw, c->rootOffset(s.clipTime));
}

void Player::stepIntoWallHug(std::string_view clip) {
    PlayerState& s = current;
    const formats::MarkupItem* ledge = markupItem(s.attachMarkup);
    if (!hasSegment(ledge, s.attachSegment)) return;
    const glm::vec3 p = ledge->pointAlong(s.attachSegment, s.attachParam);
    const glm::vec2 e = ledge->segmentDirection(s.attachSegment);
    const float facing = std::atan2(-e.x, e.y);
    s.moveFrom = s.position;
    s.moveFromYaw = s.yaw;
    s.moveTo = glm::vec3(glm::vec2(p) + kWallLedgeInset * glm::vec2(-e.y, e.x), p.z);
    s.moveToYaw = s.yaw + std::remainder(facing - s.yaw, kTwoPi);
    s.velocity = glm::vec3(0.0f);
    switchTo(ps::kWallHug, clip, false);
}

bool Player::stepOntoWallLedge(glm::vec2 moveDirection) {
    PlayerState& s = current;
    const float length = glm::length(moveDirection);
    if (!collision || s.grabCooldown > 0.0f || length < 0.1f) return false;
    const glm::vec2 m = moveDirection / length;
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& ledge = collision->markups[i];
        if (ledge.kind != kLedgeKind || !ledge.mayReach(s.position, 200.0f, 30.0f)) continue;
        for (int seg = 0; size_t(seg) + 1 < ledge.points.size(); ++seg) {
            const float l = ledge.segmentLength(seg);
            const glm::vec2 e = l < 0.0001f ? glm::vec2(1.0f, 0.0f) : ledge.segmentDirection(seg);
            const float run = glm::dot(m, e);
            if (std::fabs(run) < 0.7f) continue;
            const float h = glm::dot(glm::vec2(s.position) - glm::vec2(ledge.points[size_t(seg)]), e);
            if ((h < 0.0f && run < 0.0f) || (h > l && run > 0.0f)) continue;
            const float param = std::clamp(h, 0.0f, l);
            const glm::vec3 c = ledge.pointAlong(seg, param);
            if (std::fabs(c.z - s.position.z) > 30.0f || glm::length(glm::vec2(c) - glm::vec2(s.position)) > 200.0f ||
                !ledgeHasWallBehind(int(i), seg, param))
                continue;
            s.attachMarkup = int(i);
            s.attachSegment = seg;
            s.attachParam = param;
            stepIntoWallHug("bbeam_walk_turn180");
            return true;
        }
    }
    return false;
}

void Player::flipOntoWallLedge() { stepIntoWallHug("bbeam_flip_foward"); }

} // namespace qz::game
