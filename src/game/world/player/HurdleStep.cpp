// The hurdle clips: which vault clip plays, and the per-tick step of a
// hurdle in the climb-up state (grab, cancel, vault across to a far ledge,
// the vaults onto, over and down).
#include "game/world/player/Player.h"

#include "game/anim/AnimLibrary.h"
#include "game/world/player/ClipTracks.h"
#include "game/world/player/Heading.h"
#include "game/world/player/MarkupSegment.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <string>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr float kStandOff = 86.94f;

} // namespace

void Player::playHurdleClip(bool low) {
    PlayerState& s = current;
    const float onto = s.blendWeight;
    switch (s.hurdleKind) {
    case 0:
        if (low)
            playBlendedClip("hurdle_low_onto", "hurdle_low_onto_100", onto);
        else
            playClip("hurdle_onto", false, false, 1.0f);
        return;
    case 1:
        if (!low)
            playBlendedClip("hurdle_over", "hurdle_over_long_100", s.hurdleWeight);
        else if (s.hurdleAlt)
            playBlendedClip("hurdle_over_low_long_50", "hurdle_over_low_long_100", s.hurdleWeight);
        else
            playBlendedClip("hurdle_low_over", "hurdle_low_over_100", s.hurdleWeight);
        return;
    case 2: {
        const std::string prefix = low ? "hurdle_to_ledgeb_low_" : "hurdle_to_ledgeb_mid_";
        playBlendedClip(prefix + (s.hurdleAlt ? "65" : "25"), prefix + (s.hurdleAlt ? "100" : "65"), s.hurdleWeight);
        const HurdleLedge& l = s.hurdleLedge;
        const std::optional<HangPoseResult> pose = hangPose(l.markup, l.segment, false, l.param, l.side);
        const anim::Clip* clip = findClip(s.clip);
        if (pose && clip) {
            const float rotEnd = clip->sampleTrack(false, kRootRotationTrack, clipDuration(*clip)).z;
            const float rotNow = clip->sampleTrack(false, kRootRotationTrack, s.clipTime).z;
            s.yaw = wrapAngle(pose->yaw - (rotEnd - rotNow));
        }
        return;
    }
    default: return;
    }
}

bool Player::stepHurdle(glm::vec2 stick, float dt) {
    PlayerState& s = current;
    const std::string_view clip = s.clip;
    const anim::Clip* c = findClip(s.clip);
    const double length = c ? clipDuration(*c) : 0.0;
    if (clip.starts_with("hurdle_ground_attach") && !clip.ends_with("_cancel")) {
        const glm::vec2 f(headingVector(s.yaw));
        const float weight = s.blendWeight;
        if (glm::dot(stick, f) < -0.5f) {
            if (clip.find("_low_") != std::string_view::npos)
                playBlendedClip("hurdle_ground_attach_low_50_cancel", "hurdle_ground_attach_low_100_cancel", weight);
            else if (clip.find("_high_") == std::string_view::npos)
                playBlendedClip("hurdle_ground_attach_mid_100_cancel", "hurdle_ground_attach_mid_150_cancel", weight);
            else
                playBlendedClip("hurdle_ground_attach_mid_150_cancel", "hurdle_ground_attach_high_200_cancel", weight);
            return false;
        }
        if (clip.find("_low_") != std::string_view::npos) {
            advanceClip(dt);
            if (clipDone()) playHurdleClip(true);
            return false;
        }
        const float e = c ? std::min(1.0f, dt / std::max(float(length - s.clipTime), dt)) : 1.0f;
        const glm::vec2 spot = s.hurdleContact + kStandOff * s.hurdleNormal;
        s.position.x += (spot.x - s.position.x) * e;
        s.position.y += (spot.y - s.position.y) * e;
        s.yaw += wrapAngle(std::atan2(-s.hurdleNormal.y, -s.hurdleNormal.x) - s.yaw) * e;
        advanceClip(dt);
        if (clipDone()) {
            const std::optional<glm::vec3> a = blendedHandsMidpoint();
            playHurdleClip(false);
            const std::optional<glm::vec3> b = blendedHandsMidpoint();
            if (a && b) s.position += rotateByYaw(s.yaw, *a - *b);
        }
        return false;
    }
    if (clip.ends_with("_cancel")) {
        s.position += rotateByYaw(s.yaw, advanceClip(dt));
        return clipDone();
    }
    if (s.hurdleKind == 2 && s.hurdleLedge.markup >= 0) {
        const HurdleLedge l = s.hurdleLedge;
        const std::optional<HangPoseResult> pose = hangPose(l.markup, l.segment, false, l.param, l.side);
        if (!pose) {
            startFalling(glm::vec2(0.0f), 0.0f);
            return false;
        }
        s.position += advanceClipTurning(dt);
        const float rotNow = c ? c->sampleTrack(false, kRootRotationTrack, s.clipTime).z : 0.0f;
        const glm::vec3 q = rotateByYaw(s.yaw - rotNow, clipRootDelta(*anims, s, s.clip, s.clipTime, length));
        const double remaining = length - s.clipTime;
        const float g = remaining > 0.0 ? std::min(1.0f, float(dt / remaining)) : 1.0f;
        s.position.z += (pose->position.z - (q.z + s.position.z)) * g;
        s.position.x += (pose->position.x - (q.x + s.position.x)) * g;
        s.position.y += (pose->position.y - (q.y + s.position.y)) * g;
        if (clipDone()) {
            s.state = ps::kHang;
            setAttachment(s, l.markup, l.segment, l.param, l.side);
            playClip("ledgeb_idle", true, false, 1.0f);
            snapToHang();
        }
        return false;
    }
    const float r = c ? clipRootDelta(*anims, s, s.clip, s.clipTime, length).z : 0.0f;
    glm::vec3 delta = rotateByYaw(s.yaw, advanceClip(dt));
    if (s.hurdleDrift && length > 0.0) {
        delta.x += float(dt / length) * s.hurdleDriftXY.x;
        delta.y += float(dt / length) * s.hurdleDriftXY.y;
    }
    if (s.hurdleKind == 1) {
        const double remaining = length - s.clipTime;
        const float L = s.hurdleTargetZ - (r + s.position.z);
        delta.z += remaining <= 0.0 ? L : L * std::min(1.0f, float(dt / (remaining + dt)));
    } else if (std::fabs(r) > 1.0f) {
        delta.z *= (s.hurdleTargetZ - s.position.z) / r;
    }
    s.position += delta;
    return clipDone();
}

} // namespace qz::game
