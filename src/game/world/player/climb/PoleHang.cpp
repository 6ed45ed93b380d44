// The hang on a horizontal pole: attaching, turning between the two ways
// of hanging, swinging across the pole, moving hand over hand along it,
// the fling to the next pole and the pull-up onto it.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/ClipTracks.h"
#include "game/world/player/Heading.h"
#include "game/world/player/MarkupSegment.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

float signOf(float v) { return v > 0.0f ? 1.0f : -1.0f; }

bool isTurnClip(std::string_view c) {
    return c == "Hpole_PerptoPara" || c == "Hpole_ParatoPerp" || c == "Hpole_Paraturn180" || c == "Hpole_swingreverseA";
}

bool isStopClip(std::string_view c) {
    return c == "Hpole_swingstopA" || c == "Hpole_swingstopB" || c == "Hpole_swingstopC" || c == "Hpole_startswing_endA";
}

float rootTurn(const anim::Clip* clip, double t) {
    if (!clip) return 0.0f;
    return clip->sampleTrack(false, kRootRotationTrack, t).z - clip->sampleTrack(false, kRootRotationTrack, 0.0).z;
}

} // namespace

void Player::startPoleTurn(std::string_view clip, bool alongPole, float side) {
    PlayerState& s = current;
    const std::optional<HangPoseResult> target =
        hangPose(s.attachMarkup, s.attachSegment, alongPole, s.attachParam, side);
    const anim::Clip* c = findClip(clip);
    const float turn = c ? rootTurn(c, clipDuration(*c)) : 0.0f;
    const float needed = wrapAngle((target ? target->yaw : s.yaw) - s.yaw);
    s.attachFlag = alongPole;
    s.moveFromYaw = s.yaw;
    s.moveToYaw = target ? target->yaw : s.yaw;
    s.attachDir = side;
    const bool mirror = std::fabs(std::fabs(turn) - glm::pi<float>()) > 0.3f && (needed > 0.0f) != (turn > 0.0f);
    playClip(clip, false, mirror, clip == "Hpole_PerptoPara" ? 5.0f : 1.0f);
}

void Player::stopPoleTraverse() {
    PlayerState& s = current;
    const anim::Clip* c = findClip("HPole_ParaForward");
    std::string_view clip = "HPole_ParaForward_to_idle_L_hand";
    if (s.clip == "HPole_ParaForward" && c) {
        const double k = clipDuration(*c);
        const double phase = k > 0.0 ? std::fmod(s.clipTime, k) : 0.0;
        if (!(phase < k / 2.0)) clip = "HPole_ParaForward_to_idle_R_hand";
    }
    playClip(clip, false, false, 1.0f);
}

void Player::tickPoleHang(bool jumpPressed, bool dropPressed, glm::vec2 m, float dt) {
    PlayerState& s = current;
    const formats::MarkupItem* pole = markupItem(s.attachMarkup);
    if (!pole) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    const std::string clip = s.clip;
    const bool attaching = clip == "Hpole_perp_attach_M" || clip == "Hpole_para_attach_S";
    const bool turning = isTurnClip(clip);
    const std::string_view idle = s.attachFlag ? "hpole_IdleHangPara" : "HPole_idleHangPerp";
    if (dropPressed && !turning) {
        const bool along = s.attachFlag;
        const int index = s.attachMarkup;
        s.grabCooldown = 0.4f;
        startFalling(glm::vec2(0.0f), 0.0f);
        s.releasedPoleMarkup = index;
        playClip(along ? "Hpole_detach_dropPara" : "Hpole_detach_dropPerp", false, false, 1.0f);
        return;
    }
    if (clip == "hpole_perp_fling" || clip == "hpole_para_fling") {
        s.position += rotateByYaw(s.yaw, advanceClip(dt));
        s.flightTime += dt;
        if (s.flightTime >= 0.64f) jumpFromPole(1.0f);
        return;
    }
    if (!hasSegment(pole, s.attachSegment)) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    if (jumpPressed && !turning && !attaching) {
        if (clip == idle && glm::length(m) <= 0.5f) {
            s.state = ps::kPerch;
            playClip(s.attachFlag ? "hpole_para_to_perch" : "hpole_to_perch", false, false, 1.0f);
        } else {
            playClip(s.attachFlag ? "hpole_para_fling" : "hpole_perp_fling", false, false, 1.0f);
            s.flightTime = 0.0f;
        }
        return;
    }
    if (attaching) {
        if (s.clipTime < 0.83 && !clipDone()) {
            advanceClip(dt);
            snapToHang();
            return;
        }
        playClip(idle, true, false, 1.0f);
    }
    if (turning) {
        advanceClip(dt);
        const anim::Clip* c = findClip(s.clip);
        const double k = c ? clipDuration(*c) : 0.0;
        const float p = c && k > 0.0 ? float(std::min(1.0, s.clipTime / k)) : 1.0f;
        const float sign = s.clipMirror ? -1.0f : 1.0f;
        s.yaw = wrapAngle(s.moveFromYaw + sign * rootTurn(c, s.clipTime));
        const AnimLibrary& grips = gripsOf(anims);
        const glm::vec3 toGrip = s.attachFlag ? grips.poleParaGrip : grips.polePerpGrip;
        const glm::vec3 fromGrip = clip == "Hpole_PerptoPara"   ? grips.polePerpGrip
                                   : clip == "Hpole_ParatoPerp" ? grips.poleParaGrip
                                                                : toGrip;
        const glm::vec3 grip = fromGrip + (toGrip - fromGrip) * p;
        s.position = pole->pointAlong(s.attachSegment, s.attachParam) - rotateByYaw(s.yaw, grip);
        if (clipDone()) {
            snapToHang();
            playClip(clip == "Hpole_swingreverseA" ? "HPole_swing" : (s.attachFlag ? "hpole_IdleHangPara" : "HPole_idleHangPerp"),
                     true, false, 1.0f);
        }
        return;
    }
    const glm::vec2 d = pole->segmentDirection(s.attachSegment);
    const glm::vec2 f(std::cos(s.yaw), std::sin(s.yaw));
    float forward = 0.0f, cross = 0.0f, along = 0.0f;
    if (glm::length(m) > 0.5f) {
        const glm::vec2 u = m / glm::length(m);
        forward = glm::dot(u, f);
        cross = d.x * u.y - d.y * u.x;
        along = glm::dot(u, d);
    }
    if (s.attachFlag) {
        poleAlong(forward, cross, dt);
        return;
    }
    poleAcross(forward, along, dt);
}

void Player::poleAlong(float forward, float cross, float dt) {
    PlayerState& s = current;
    const formats::MarkupItem& pole = collision->markups[size_t(s.attachMarkup)];
    const glm::vec2 d = pole.segmentDirection(s.attachSegment);
    const glm::vec2 f(std::cos(s.yaw), std::sin(s.yaw));
    const bool moving = s.clip == "HPole_ParaForward_trans" || s.clip == "HPole_ParaForward";
    const bool settling = s.clip == "HPole_ParaForward_to_idle_L_hand" || s.clip == "HPole_ParaForward_to_idle_R_hand" ||
                          s.clip == "Hpole_para_attach_S";
    const float ahead = glm::dot(f, d) > 0.0f ? 1.0f : -1.0f;
    int segment = s.attachSegment;
    float param = s.attachParam;
    const bool atEnd = pole.moveAlong(segment, param, ahead);
    const bool busy = settling && !clipDone();
    if (forward > 0.7f) {
        if (atEnd) {
            if (moving) stopPoleTraverse();
            else if (!busy) {
                if (std::fabs(cross) > 0.7f) {
                    startPoleTurn("Hpole_ParatoPerp", false, signOf(cross));
                    return;
                }
                playClip("hpole_IdleHangPara", true, false, 1.0f);
            }
        } else if (s.clip == "HPole_ParaForward_trans") {
            if (clipDone()) playClip("HPole_ParaForward", true, false, 1.0f);
        } else if (!moving) {
            playClip("HPole_ParaForward_trans", false, false, 1.0f);
        }
    } else if (moving) {
        stopPoleTraverse();
    } else if (!busy) {
        if (forward < -0.7f) {
            startPoleTurn("Hpole_Paraturn180", true, -s.attachDir);
            return;
        }
        if (std::fabs(cross) > 0.7f) {
            startPoleTurn("Hpole_ParatoPerp", false, signOf(cross));
            return;
        }
        playClip("hpole_IdleHangPara", true, false, 1.0f);
    }
    const glm::vec3 r = rotateByYaw(s.yaw, advanceClip(dt));
    const bool ended = pole.moveAlong(s.attachSegment, s.attachParam, glm::dot(glm::vec2(r), d));
    if (ended && (s.clip == "HPole_ParaForward" || s.clip == "HPole_ParaForward_trans")) stopPoleTraverse();
    snapToHang();
}

void Player::poleAcross(float forward, float along, float dt) {
    PlayerState& s = current;
    if (s.clip == "HPole_StartSwing" || s.clip == "HPole_swing") {
        const double t0 = s.clipTime;
        const bool looping = s.clip == "HPole_swing";
        advanceClip(dt);
        const double t1 = s.clipTime;
        if (looping) {
            const anim::Clip* c = findClip("HPole_swing");
            if (!c) {
                if (!(forward > 0.7f)) playClip("Hpole_swingstopA", false, false, 1.0f);
            } else {
                const double k = clipDuration(*c);
                const double phase = k > 0.0 ? std::fmod(t0, k) : 0.0;
                const double l = t1 - t0 + phase;
                if (forward < -0.7f && l >= k) {
                    startPoleTurn("Hpole_swingreverseA", false, -s.attachDir);
                } else if (!(forward > 0.7f)) {
                    const char* stop = nullptr;
                    if (phase >= 0.4) {
                        if (phase < 31.0 / 30.0 && 31.0 / 30.0 <= l) stop = "Hpole_swingstopC";
                        else if (phase < k && k <= l) stop = "Hpole_swingstopA";
                    } else {
                        if (l >= 0.4) stop = "Hpole_swingstopB";
                        else if (phase < k && k <= l) stop = "Hpole_swingstopA";
                    }
                    if (stop) playClip(stop, false, false, 1.0f);
                }
            }
        } else if (!(forward > 0.7f)) {
            if (t0 < 0.7 && 0.7 <= t1) playClip("Hpole_startswing_endA", false, false, 1.0f);
            else if (clipDone()) playClip("Hpole_swingstopA", false, false, 1.0f);
        } else if (clipDone()) {
            playClip("HPole_swing", true, false, 1.0f);
        }
        snapToHang();
        return;
    }
    if (isStopClip(s.clip) && !clipDone()) {
        advanceClip(dt);
        snapToHang();
        return;
    }
    if (forward > 0.7f) {
        playClip("HPole_StartSwing", false, false, 1.0f);
        advanceClip(dt);
        snapToHang();
        return;
    }
    if (std::fabs(along) > 0.7f) {
        startPoleTurn("Hpole_PerptoPara", true, signOf(along));
        return;
    }
    playClip("HPole_idleHangPerp", true, false, 1.0f);
    advanceClip(dt);
    snapToHang();
}

void Player::tickPolePerch(bool jumpPressed, bool dropPressed, glm::vec2 m, float dt) {
    PlayerState& s = current;
    const formats::MarkupItem* pole = markupItem(s.attachMarkup);
    // The held pole is checked like every other pole handler does: an index
    // past the list, or a segment the item lacks, is a fall.
    if (!hasSegment(pole, s.attachSegment)) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    if (s.clip == "hpole_to_perch" || s.clip == "hpole_para_to_perch" || s.clip == "hpole_perch_fall_to_hpole") {
        s.position += advanceClipTurning(dt);
        if (!clipDone()) return;
        s.attachFlag = false;
        if (s.clip == "hpole_perch_fall_to_hpole") {
            s.state = ps::kPoleHang;
            playClip("HPole_idleHangPerp", true, false, 1.0f);
            snapToHang();
        } else {
            const glm::vec2 d = pole->segmentDirection(s.attachSegment);
            s.attachDir = d.x * std::sin(s.yaw) - d.y * std::cos(s.yaw) >= 0.0f ? 1.0f : -1.0f;
            playClip("hpole_perch_ready", true, false, 1.0f);
        }
        return;
    }
    if (dropPressed) {
        playClip("hpole_perch_fall_to_hpole", false, false, 1.0f);
        return;
    }
    const float sm = glm::length(m);
    const auto jumpOff = [&](glm::vec3 velocity, std::string_view clip, bool mirror) {
        s.grabCooldown = 0.3f;
        s.fallStartZ = s.position.z;
        s.attachMarkup = -1;
        s.state = ps::kJump;
        s.velocity = velocity;
        playClip(clip, false, mirror, 1.0f);
    };
    if (sm > 0.5f) {
        float r = wrapAngle(std::atan2(m.y, m.x) - s.yaw);
        if (r == -glm::pi<float>()) r = glm::pi<float>();
        if (std::fabs(r) < glm::quarter_pi<float>()) {
            if (!jumpPressed) {
                playClip("hpole_perch_Jump_forward_Antic", true, false, 1.0f);
                advanceClip(dt);
                return;
            }
            s.grabCooldown = 0.3f;
            s.fallStartZ = s.position.z;
            playClip("hpole_perch_Jump_forward", false, false, 1.0f);
            jumpFromPole(1.0f);
            return;
        }
        if (std::fabs(r) > 2.3561945f) {
            if (!jumpPressed) {
                playClip("hpole_perch_Jump_back_Antic", true, false, 1.0f);
                advanceClip(dt);
                return;
            }
            s.grabCooldown = 0.3f;
            s.fallStartZ = s.position.z;
            playClip("hpole_perch_Jump_back", false, false, 1.0f);
            jumpFromPole(-1.0f);
            return;
        }
        if (jumpPressed) {
            jumpOff(glm::vec3(1350.0f * m / sm, 2100.0f), r > 0.0f ? "hpole_perch_Jump_left" : "hpole_perch_Jump_right",
                    false);
            return;
        }
    } else if (jumpPressed) {
        jumpOff(glm::vec3(0, 0, 1611.9f), "hpole_perch_Jump_up", false);
        return;
    }
    playClip("hpole_perch_ready", true, false, 1.0f);
    advanceClip(dt);
}

} // namespace qz::game
