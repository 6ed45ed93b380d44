// The ledge hang and shimmy (states hang and shimmy), the climb-up test
// and start, and the climb-up state.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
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

const glm::vec3 kDown(0.0f, 0.0f, -1.0f);

glm::vec2 rightOf(float yaw) { return {std::sin(yaw), -std::cos(yaw)}; }

/// The anticipation word of a hang push: "right" at an end of the ledge,
/// "back" or "up" by the forward push, "" otherwise (a shimmy or nothing).
std::string hangWord(const formats::MarkupItem& item, int segment, float param, float e, float lateral,
                     float forward) {
    if (std::fabs(lateral) > 0.5f) {
        const bool atEnd = e * lateral > 0.0f
                               ? size_t(segment) + 2 == item.points.size() && param >= item.segmentLength(segment) - 1.0f
                               : segment == 0 && param <= 1.0f;
        return atEnd ? "right" : "";
    }
    if (forward < -0.5f) return "back";
    if (forward > 0.5f) return "up";
    return "";
}

bool isAnticipation(std::string_view clip) {
    return clip.starts_with("ledgeb_idle_to_jump_") ||
           (clip.starts_with("ledgeb_jump_") && clip.ends_with("_antic") && !clip.ends_with("from_antic"));
}

} // namespace

void Player::letGoOfLedge() {
    PlayerState& s = current;
    s.grabCooldown = 0.4f;
    const glm::vec2 f(headingVector(s.yaw));
    s.position.x -= 20.0f * f.x;
    s.position.y -= 20.0f * f.y;
    startFalling(glm::vec2(0.0f), 0.0f);
}

void Player::jumpOffLedge(glm::vec3 velocity, std::string_view clip, bool mirror) {
    PlayerState& s = current;
    s.attachMarkup = -1;
    s.grabCooldown = 0.55f;
    s.state = ps::kJump;
    s.velocity = velocity;
    s.fallStartZ = s.position.z;
    playClip(clip, false, mirror, 1.0f);
}

void Player::tickHang(const TickInputs& in) {
    PlayerState& s = current;
    const formats::MarkupItem* item = markupItem(s.attachMarkup);
    if (!hasSegment(item, s.attachSegment)) {
        startFalling(glm::vec2(0.0f), 0.0f);
        return;
    }
    const float dt = in.dt;
    const glm::vec2 f(headingVector(s.yaw));
    const glm::vec2 r = rightOf(s.yaw);
    const float lateral = glm::dot(in.moveDirection, r);
    const float forward = glm::dot(in.moveDirection, f);
    if (s.badAttachTime > 0.0f) {
        s.badAttachTime = std::max(0.0f, s.badAttachTime - dt);
        if (s.interactButton.buffer > 0.0f) {
            s.interactButton.buffer = 0.0f;
            s.badAttachTime = 0.0f;
            playClip("ledgeb_bad_attach_recover", false, false, 1.0f);
        } else if (s.badAttachTime <= 0.0f || in.dropPressed) {
            s.badAttachTime = 0.0f;
            letGoOfLedge();
            return;
        }
        if (!clipDone()) advanceClip(dt);
        snapToHang();
        return;
    }
    if (in.dropPressed) {
        letGoOfLedge();
        return;
    }
    if (tickLedgeCorner(in.jumpPressed, lateral, forward, dt)) return;
    const glm::vec2 dir = item->segmentDirection(s.attachSegment);
    const std::string d = hangWord(*item, s.attachSegment, s.attachParam, glm::dot(dir, r), lateral, forward);
    const bool antic = isAnticipation(s.clip);
    if (s.hangTime >= 0.0f && !in.jumpPressed) {
        s.hangTime += dt;
        if (s.jumpButton.down) {
            if (s.jumpButton.heldTime * 30.0f > tuning.buttonHoldFrames && s.hangTime * 30.0f >= 10.0f &&
                std::fabs(lateral) <= 0.5f && forward >= -0.5f) {
                s.hangTime = -1.0f;
                if (climbUpKind() == 2) startClimbUp("ledgeb_climbupflair", false);
            } else {
                switchTo(ps::kHang, "ledgeb_idle", true);
                advanceClip(dt);
                snapToHang();
            }
        } else {
            s.hangTime = -1.0f;
            if (climbUpKind() == 2) startClimbUp("ledgeb_climbup_fast", true);
        }
        return;
    }
    if (in.jumpPressed) {
        hangJumpRules(lateral, forward, antic);
        return;
    }
    const std::string_view clip = s.clip;
    if (s.state == ps::kHang &&
        (clip.starts_with("ledgeb_attach") || clip.starts_with("ledgeb_bad_attach") || clip.ends_with("_antic_to_idle")) &&
        !clipDone()) {
        advanceClip(dt);
        return;
    }
    if (!d.empty()) {
        const std::string intro = "ledgeb_idle_to_jump_" + d + "_antic";
        const std::string loop = "ledgeb_jump_" + d + "_antic";
        const bool mirror = d == "right" && lateral < 0.0f;
        s.state = ps::kHang;
        if (s.clip == intro) {
            if (clipDone()) playClip(loop, true, mirror, 1.0f);
        } else if (s.clip != loop) {
            playClip(intro, false, mirror, 1.0f);
        }
        advanceClip(dt);
        snapToHang();
        return;
    }
    if (antic) {
        const std::string_view prefix =
            clip.starts_with("ledgeb_idle_to_jump_") ? "ledgeb_idle_to_jump_" : "ledgeb_jump_";
        const std::string_view rest = clip.substr(prefix.size());
        const std::string word(rest.substr(0, rest.find('_')));
        playClip("ledgeb_jump_" + word + "_antic_to_idle", false, s.clipMirror, 1.0f);
        advanceClip(dt);
        snapToHang();
        return;
    }
    bool hustling = s.clip == "ledgeb_right_hustle" && !clipDone();
    if (std::fabs(lateral) > 0.3f) {
        if (s.interactButton.buffer > 0.0f && findClip("ledgeb_right_hustle") &&
            (!hustling || 30.0 * s.clipTime >= double(tuning.hustleRepeatFrames))) {
            s.interactButton.buffer = 0.0f;
            s.state = ps::kShimmy;
            s.clip.clear();
            playClip("ledgeb_right_hustle", false, lateral < 0.0f, 1.0f);
            hustling = true;
        } else if (!hustling) {
            s.state = ps::kShimmy;
            playClip("ledgeb_right", true, false, lateral > 0.0f ? 1.0f : -1.0f);
        } else {
            s.state = ps::kShimmy;
        }
    } else if (!hustling) {
        switchTo(ps::kHang, "ledgeb_idle", true);
    }
    const glm::vec3 w = rotateByYaw(s.yaw, advanceClip(dt));
    if (s.state == ps::kShimmy) {
        const float a = glm::dot(glm::vec2(w), dir);
        const float length = item->segmentLength(s.attachSegment);
        if ((a > 0.0f && s.attachParam + a > length) || (a < 0.0f && s.attachParam + a < 0.0f)) {
            const float side = hustling ? (s.clipMirror ? -1.0f : 1.0f) : lateral;
            if (turnLedgeCorner(s.attachSegment, a, side)) return;
        }
        item->moveAlong(s.attachSegment, s.attachParam, a);
    }
    snapToHang();
}

void Player::hangJumpRules(float lateral, float forward, bool antic) {
    PlayerState& s = current;
    const glm::vec2 f(headingVector(s.yaw));
    const glm::vec2 r = rightOf(s.yaw);
    if (std::fabs(lateral) > 0.5f) {
        const int side = lateral > 0.0f ? 1 : -1;
        if (ledgeJump(side)) {
            if (antic) playClip("ledgeb_jump_right_from_antic", false, side < 0, 1.0f);
            return;
        }
        jumpOffLedge(glm::vec3(float(side) * tuning.letGoSideSpeed * r, tuning.letGoUpSpeed),
                     antic ? "ledgeb_jump_right_from_antic" : "ledgeb_jump_right", side < 0);
        return;
    }
    if (forward >= -0.5f) {
        switch (climbUpKind()) {
        case 2: {
            const bool flair = findClip("ledgeb_climbupflair") != nullptr;
            if (forward <= 0.5f && flair)
                s.hangTime = 0.0f;
            else
                startClimbUp("ledgeb_climbup_fast", flair);
            return;
        }
        case 5: startClimbUp("ledgeb_jumpuptocrouch", false); return;
        case 8: flipOntoWallLedge(); return;
        default:
            if (!climbOntoBeam() && !ledgeJump(0)) jumpUpToHold();
            return;
        }
    }
    if (ledgeJump(2)) return;
    jumpOffLedge(glm::vec3(-tuning.letGoBackSpeed * f, tuning.letGoUpSpeed), "ledgeb_jump_back", false);
}

int Player::climbUpKind() const {
    const PlayerState& s = current;
    const formats::MarkupItem* item = markupItem(s.attachMarkup);
    if (!hasSegment(item, s.attachSegment)) return 1;
    const glm::vec3 p = item->pointAlong(s.attachSegment, s.attachParam);
    const glm::vec2 f(headingVector(s.yaw));
    const glm::vec2 xy(p);
    if (collision->raycastDefault(glm::vec3(xy - 100.0f * f, p.z + 252.0f), glm::vec3(f, 0.0f), 239.0f).hit) {
        const bool across = glm::dot(item->segmentDirection(s.attachSegment), rightOf(s.yaw)) > 0.7f;
        return across && ledgeHasWallBehind(s.attachMarkup, s.attachSegment, s.attachParam) ? 8 : 1;
    }
    const collision::CollisionHit top = collision->raycastDefault(glm::vec3(xy + 139.0f * f, p.z + 252.0f), kDown, 282.0f);
    if (!top.hit || !(top.point.z > p.z - 30.0f && top.point.z < p.z + 40.0f)) return 1;
    const collision::CollisionHit head =
        collision->raycastDefault(glm::vec3(xy + 69.5f * f, p.z + 252.0f), {0.0f, 0.0f, 1.0f}, 260.01007f);
    if (!head.hit) return 2;
    const float h = 252.0f + head.distance;
    if (h >= 512.0101f) return 2;
    return h < 260.0f ? 1 : 5;
}

void Player::startClimbUp(std::string_view clip, bool fromStart) {
    PlayerState& s = current;
    s.state = ps::kClimbUp;
    playClip(clip, false, false, 1.0f);
    if (fromStart) s.clipTime = 0.0;
    const anim::Clip* c = findClip(clip);
    if (!c) return;
    const std::optional<glm::vec3> hands = anims->skeleton.handsMidpoint(*c, s.clipTime);
    if (!hands) return;
    const glm::vec3 g = anims->ledgeGrip;
    const float zEnd = c->sampleTrack(false, kRootTranslationTrack, clipDuration(*c)).z;
    const float zNow = c->sampleTrack(false, kRootTranslationTrack, s.clipTime).z;
    s.position += rotateByYaw(s.yaw, glm::vec3(g.x - hands->x, g.y - hands->y, g.z - (zEnd - zNow)));
    poseJumped = true;
}

void Player::tickClimbUp(const TickInputs& in) {
    PlayerState& s = current;
    const bool hurdle = std::string_view(s.clip).starts_with("hurdle_");
    if (hurdle) {
        if (!stepHurdle(in.moveDirection, in.dt)) return;
    } else {
        s.position += rotateByYaw(s.yaw, advanceClip(in.dt));
        if (!clipDone()) return;
    }
    s.attachMarkup = -1;
    const collision::CollisionHit hit =
        collision ? collision->raycastDefault(s.position + glm::vec3(0.0f, 0.0f, tuning.stepHeight + 100.0f), kDown,
                                              tuning.groundSnapDepth + tuning.stepHeight + 200.0f)
                  : collision::CollisionHit{};
    if (!hit.hit) {
        startFalling(glm::vec2(0.0f), 0.0f);
        return;
    }
    s.position.z = hit.point.z;
    if (hurdle && in.moving && !in.walking)
        switchTo(ps::kRun, "ng_run", true);
    else if (s.clip == "ledgeb_jumpuptocrouch")
        switchTo(ps::kCrouch, "crouch_Idle", true);
    else
        switchTo(ps::kIdle, "ng_idle", true);
}

} // namespace qz::game
