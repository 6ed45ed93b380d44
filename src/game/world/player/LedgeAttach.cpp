// The entries into a ledge hang (the drop to a hang, the hang jump with
// its flight and arrival) and the jumps and climbs that leave a hang
// upwards or sideways.
#include "game/world/player/Player.h"

#include "base/Angles.h"
#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/ClipTracks.h"
#include "game/world/player/ClipTransition.h"
#include "game/world/player/Heading.h"
#include "game/world/player/MarkupSegment.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr uint8_t kLadderKind = 9;

/// The arrival clip of a hang jump onto a ledge after the flight clip `clip`.
const char* ledgeArrivalClip(std::string_view clip) {
    if (std::string_view(clip).ends_with("jump_up") || clip == "Wall_hug_Jump_Up_Twist") return "ledgeb_attach_U";
    if (clip == "ledgeb_jump_back" || clip == "ladder_jump_back") return "ledgeb_attach_F";
    return "ledgeb_attach_S";
}

} // namespace

void Player::startDropToHang(int markup, int segment, std::string_view clip, float param, float side) {
    PlayerState& s = current;
    const std::optional<HangPoseResult> pose = hangPose(markup, segment, false, param, side);
    if (!pose) return;
    setAttachment(s, markup, segment, param, side);
    s.velocity = glm::vec3(0.0f);
    s.state = ps::kDropToHang;
    playClip(findClip(clip) ? clip : std::string_view("drop_to_ledgeb"), false, false, 1.0f);
    s.position = pose->position;
    s.yaw = pose->yaw;
    if (const anim::Clip* c = findClip(s.clip)) {
        const double end = clipDuration(*c);
        const float rotEnd = c->sampleTrack(false, kRootRotationTrack, end).z;
        const float rotNow = c->sampleTrack(false, kRootRotationTrack, s.clipTime).z;
        const glm::vec3 rest = c->sampleTrack(false, kRootTranslationTrack, end) -
                               c->sampleTrack(false, kRootTranslationTrack, s.clipTime);
        const float delta = pose->yaw - rotEnd;
        s.yaw = wrapAngle(rotNow + delta);
        s.position = pose->position - rotateByYaw(delta, rest);
    }
}

void Player::tickDropToHang(float dt) {
    PlayerState& s = current;
    if (!hasSegment(markupItem(s.attachMarkup), s.attachSegment)) {
        startFalling(glm::vec2(0.0f), 0.0f);
        return;
    }
    s.position += advanceClipTurning(dt);
    if (!clipDone()) return;
    switchTo(ps::kHang, "ledgeb_idle", true);
    snapToHang();
}

float Player::launchHangJump(float v) {
    PlayerState& s = current;
    const formats::MarkupItem* item = markupItem(s.attachMarkup);
    if (!item) return 0.0f;
    glm::vec3 target = s.position;
    if (item->kind == kLadderKind) {
        const glm::vec3 n = item->ladderNormal();
        const glm::vec3 o = anims ? anims->clipEndOffset("ladder_attach_M") : glm::vec3(0.0f);
        target = item->ladderRungPosition(s.attachSegment, n) - rotateByYaw(std::atan2(-n.y, -n.x), o);
    } else if (const std::optional<HangPoseResult> pose =
                   hangPose(s.attachMarkup, s.attachSegment, false, s.attachParam, s.attachDir)) {
        target = pose->position;
    }
    const float d = target.z - s.position.z;
    const float g = tuning.gravity;
    if (v <= 0.0f) {
        const std::string_view c = s.clip;
        if (c == "ledgeb_jump_up") v = tuning.ledgeJumpUpSpeed;
        else if (c == "ledgeb_jump_back") v = tuning.ledgeJumpBackSpeed;
        else if (std::string_view(c).starts_with("ledgeb_jump_right")) v = tuning.ledgeJumpSideSpeed;
        else if (std::string_view(c).starts_with("ladder_jump_")) v = tuning.ladderJumpUpSpeed;
        else if (c == "Wall_hug_Jump_Up_Twist") v = tuning.wallHugTwistJumpSpeed;
        else if (std::string_view(c).starts_with("Wall_Hug_")) v = tuning.wallHugJumpUpSpeed;
    }
    float T = 0.0f;
    if (v > 0.0f && v * v - 2.0f * g * d >= 0.0f) {
        const float r = std::sqrt(v * v - 2.0f * g * d);
        T = d > 0.0f ? (v - r) / g : (v + r) / g;
    }
    if (!(T > 0.001f)) {
        v = std::sqrt(2.0f * g * (tuning.hangJumpApex + std::max(d, 0.0f)));
        T = (v + std::sqrt(v * v - 2.0f * g * d)) / g;
    }
    s.velocity = glm::vec3((glm::vec2(target) - glm::vec2(s.position)) / T, v);
    s.flightTime = T;
    return T;
}

bool Player::ledgeJump(int direction) {
    PlayerState& s = current;
    const formats::MarkupItem* item = markupItem(s.attachMarkup);
    if (!hasSegment(item, s.attachSegment)) return false;
    const glm::vec3 p = item->pointAlong(s.attachSegment, s.attachParam);
    const glm::vec2 f(headingVector(s.yaw));
    const glm::vec2 r(std::sin(s.yaw), -std::cos(s.yaw));
    const float side = float(direction);
    const glm::vec3 low(glm::vec2(p), p.z - 474.083f);
    LedgeGrabQuery q;
    q.ref = p;
    q.horizon = 40.0f;
    q.minT = 1.0f;
    q.dist = 20.0f;
    q.context = 1;
    if (direction == 0) {
        q.start = q.grab1 = q.grab2 = glm::vec3(glm::vec2(p) - 79.0139f * f, p.z);
        q.vel = {0.0f, 0.0f, 75.85f};
        q.dir = f;
        q.angle = 1.134464f;
        q.descending = true;
        q.mode = 3;
    } else {
        q.start = glm::vec3(glm::vec2(p) - 63.2111f * f, p.z - 474.083f);
        q.grab1 = p;
        q.grab2 = low;
        q.classOn = true;
        if (direction == 2) {
            q.vel = glm::vec3(-57.33f * f, 42.54f);
            q.dir = -f;
            q.angle = kHalfPi;
            q.mode = 3;
        } else {
            q.vel = glm::vec3(70.8f * side * r, 34.77f);
            q.dir = side * r;
            q.angle = kPi / 4.0f;
            q.dist = 553.0f;
            q.mode = 2;
        }
    }
    const LedgeGrabResult found = findLedgeGrab(q);
    if (found.markupIndex < 0) return false;
    s.state = ps::kHangJump;
    setAttachment(s, found.markupIndex, found.segment, found.distance, found.side);
    s.fallStartZ = s.position.z;
    s.velocity = glm::vec3(0.0f);
    if (direction == 0) {
        playClip("ledgeb_jump_up", false, false, 1.0f);
        launchHangJump(0.0f);
    } else {
        playClip(direction == 2 ? "ledgeb_jump_back" : "ledgeb_jump_right", false, direction < 0, 1.0f);
    }
    return true;
}

bool Player::jumpUpToHold() {
    PlayerState& s = current;
    const formats::MarkupItem* ledge = markupItem(s.attachMarkup);
    if (!collision || !hasSegment(ledge, s.attachSegment))
        return false;
    const glm::vec3 a = ledge->points[size_t(s.attachSegment)];
    const float l = ledge->segmentLength(s.attachSegment);
    glm::vec3 p = a;
    if (l * l > 1e-4f)
        p = ledge->pointAlong(s.attachSegment,
                              std::clamp(glm::dot(glm::vec2(s.position) - glm::vec2(a),
                                                  ledge->segmentDirection(s.attachSegment)), 0.0f, l));
    const glm::vec2 f(headingVector(s.yaw));
    const glm::vec2 r(std::sin(s.yaw), -std::cos(s.yaw));
    int best = -1;
    float bestDistance = 0.0f;
    glm::vec3 bestNormal(0.0f);
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& hold = collision->markups[i];
        if (hold.kind < 16 || hold.kind > 20 || hold.points.size() != 3) continue;
        const glm::vec3 h = hold.points[0];
        const float k = h.z - 158.025f - p.z;
        const glm::vec2 rel = glm::vec2(h) - glm::vec2(p);
        if (!(k > 0.0f && k <= 502.51483f) || std::fabs(glm::dot(rel, r)) > 158.025f ||
            std::fabs(glm::dot(rel, f)) > 120.0f)
            continue;
        const glm::vec3 n = hold.planeNormalToward(-f, 0.0f);
        if (glm::dot(glm::vec2(n), -f) < 0.5f) continue;
        const float distance = glm::length(glm::vec3(rel, k));
        if (best >= 0 && !(distance < bestDistance)) continue;
        best = int(i);
        bestDistance = distance;
        bestNormal = n;
    }
    if (best < 0) return false;
    const glm::vec3 h = collision->markups[size_t(best)].points[0];
    s.climbMarkup = best;
    s.climbPose = uint8_t(collision->markups[size_t(best)].kind - 16);
    s.attachNormal = bestNormal;
    s.moveFrom = s.position;
    s.moveFromYaw = s.yaw;
    s.moveTo = glm::vec3(h.x, h.y, h.z - 158.025f);
    s.moveToYaw = std::atan2(-bestNormal.y, -bestNormal.x);
    s.moveSteered = true;
    s.velocity = glm::vec3(0.0f);
    s.attachMarkup = -1;
    s.state = ps::kClimb;
    playClip("ledgeb_jump_up", false, false, 1.0f);
    return true;
}

bool Player::climbOntoBeam() {
    PlayerState& s = current;
    const formats::MarkupItem* ledge = markupItem(s.attachMarkup);
    const anim::Clip* clip = findClip("bbeam_ledgeu_climbup");
    if (!collision || !clip || !hasSegment(ledge, s.attachSegment))
        return false;
    const std::optional<glm::vec3> hands =
        anims->skeleton.handsMidpoint(*clip, clipTransition("", "bbeam_ledgeu_climbup").start);
    if (!hands) return false;
    const glm::vec3 p = ledge->pointAlong(s.attachSegment, s.attachParam);
    const glm::vec2 f(headingVector(s.yaw));
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& beam = collision->markups[i];
        if (beam.kind != 14) continue;
        const formats::MarkupNearest q = beam.nearestPoint(glm::vec2(p));
        if (q.segment < 0 || q.distance > 100.0f || std::fabs(q.point.z - p.z) > 60.0f ||
            glm::dot(f, glm::vec2(q.point) - glm::vec2(p)) < 0.0f)
            continue;
        const glm::vec2 u = beam.segmentDirection(q.segment);
        for (const float sign : {1.0f, -1.0f}) {
            const float a = std::atan2(sign * u.y, sign * u.x);
            const glm::vec3 o = rotateByYaw(a, *hands);
            if (glm::dot(glm::vec2(p) - glm::vec2(q.point), glm::vec2(o)) <= 0.0f) continue;
            int32_t seg = q.segment;
            float param = q.param;
            beam.moveAlong(seg, param, -glm::dot(glm::vec2(o), u));
            setAttachment(s, int(i), seg, param, sign);
            s.position = beam.pointAlong(seg, param);
            s.velocity.x = s.velocity.y = 0.0f;
            s.beamBalance = BeamBalance{};
            s.state = ps::kBeam;
            s.yaw = a;
            playClip("bbeam_ledgeu_climbup", false, false, 1.0f);
            return true;
        }
    }
    return false;
}

void Player::tickHangJump(float dt) {
    PlayerState& s = current;
    const formats::MarkupItem* item = markupItem(s.attachMarkup);
    // A ladder's attachSegment is a rung; every other hold names a segment.
    const bool segmentHeld = hasSegment(item, s.attachSegment);
    if (!item || (item->kind == kLadderKind ? item->points.size() < 2 : !segmentHeld)) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    const bool detach = isDetachJumpClip(s.clip);
    if (detach && s.velocity == glm::vec3(0.0f)) {
        s.position += advanceClipTurning(dt);
        if (clipDone()) launchHangJump(0.0f);
        return;
    }
    if (detach || s.clip == "hpole_perch_Jump_back" || s.clip == "ladder_jump_back")
        advanceClipTurning(dt);
    else
        advanceClip(dt);
    const float step = std::min(s.flightTime, dt);
    const bool floating = std::string_view(s.clip).starts_with("NG_InAir") || (std::string_view(s.clip).starts_with("DICE_") && std::string_view(s.clip).ends_with("jump_up"));
    const float g = tuning.gravity;
    const float a = floating ? 0.0f : -0.5f * g * step * step;
    s.position.z += a + step * s.velocity.z;
    if (!floating) s.velocity.z -= g * step;
    s.position.x += step * s.velocity.x;
    s.position.y += step * s.velocity.y;
    s.flightTime -= step;
    if (s.flightTime > 0.0f) return;
    if (item->kind == kLadderKind) {
        const glm::vec3 n = item->ladderNormal();
        s.attachNormal = n;
        s.moveFrom = s.position;
        s.moveFromYaw = s.yaw;
        const int32_t top = item->ladderLowestRung();
        const int32_t rung = std::min(std::max(s.attachSegment, 0), top);
        s.moveTo = item->ladderRungPosition(rung, n);
        s.moveToYaw = s.yaw + std::remainder(std::atan2(-n.y, -n.x) - s.yaw, kTwoPi);
        s.velocity = glm::vec3(0.0f);
        switchTo(ps::kLadder, "ladder_attach_M", false);
        return;
    }
    const char* clip = nullptr;
    bool bad = false;
    if (item->kind == 4 || item->kind == 6) {
        s.state = ps::kPoleHang;
        clip = s.attachFlag ? "Hpole_para_attach_S" : "Hpole_perp_attach_M";
    } else {
        const glm::vec3 hp = item->pointAlong(s.attachSegment, s.attachParam);
        bad = s.fallStartZ - (hp.z - gripsOf(anims).ledgeGrip.z) > tuning.jumpBadAttachDrop;
        clip = bad ? "ledgeb_bad_attach_M" : ledgeArrivalClip(s.clip);
        s.state = ps::kHang;
    }
    s.velocity = glm::vec3(0.0f);
    s.badAttachTime = bad ? tuning.badAttachTime : 0.0f;
    playClip(clip, false, false, 1.0f);
    snapToHang();
}

} // namespace qz::game
