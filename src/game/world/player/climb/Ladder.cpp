// Ladders and the pillar grab: attaching from the ground, the top or the
// air, and the ladder state's climbs, reaches, prepare poses and bad grab.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"
#include "game/world/player/climb/Ladder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

const glm::vec3 kDown(0.0f, 0.0f, -1.0f);

constexpr std::array<std::string_view, 12> kSteeredLadderClips{
    "ladder_bad_attach_recover", "ladder_attach_M",          "ladder_attach_ground_bottom",
    "ladder_attach_ground_top",  "ladder_climb_up",          "ladder_climb_up_fast",
    "ladder_climb_down",         "ladder_detach_ground_top", "ladder_detach_ground_bottom",
    "ladder_jump_up_at_top",     "ladder_settle_left",       "ladder_settle_right"};

bool isSteeredLadderClip(std::string_view clip) {
    return std::find(kSteeredLadderClips.begin(), kSteeredLadderClips.end(), clip) != kSteeredLadderClips.end();
}

bool isPrepareClip(std::string_view c) {
    return c == "ladder_idle_to_jump_up_prepare" || c == "ladder_jump_up_prepare" ||
           c == "ladder_idle_to_jump_back_antic" || c == "ladder_jump_back_prepare" ||
           c.starts_with("ladder_jump_left_prepare") || c.starts_with("ladder_jump_right_prepare");
}

/// The item's normal for a grab: its ladder normal, else the way from p0 to the player.
glm::vec3 grabNormal(const formats::MarkupItem& item, glm::vec3 position) {
    if (item.points.size() >= 3) {
        const glm::vec3 w = item.ladderNormal();
        if (glm::length(w) >= 0.5f) return w;
    }
    const glm::vec2 d = glm::vec2(position) - glm::vec2(item.points[0]);
    const float l = glm::length(d);
    return l > 1e-4f ? glm::vec3(d / l, 0.0f) : glm::vec3(1, 0, 0);
}

} // namespace

bool ladderTopClear(const collision::CollisionMesh& mesh, const formats::MarkupItem& ladder, glm::vec2 xy, float z,
                    glm::vec3 n) {
    const float top = ladder.points[0].z + 110.619f;
    const glm::vec3 from(xy, z);
    const float reach = std::max(1.0f, top - z);
    collision::CollisionHit h = mesh.raycastStatic(119, from, glm::vec3(0, 0, 1), reach);
    h = mesh.raycastPieces(119, from, glm::vec3(0, 0, 1), reach, h);
    if (h.hit) return false;
    return !mesh.raycastDefault(glm::vec3(xy, top), -n, 297.0f).hit;
}

void Player::startSteeredClip(std::string_view clip, glm::vec3 target, float targetYaw) {
    PlayerState& s = current;
    s.moveFrom = s.position;
    s.moveFromYaw = s.yaw;
    s.moveTo = target;
    s.moveToYaw = targetYaw;
    playClip(clip, false, false, 1.0f);
}

bool Player::attachToLadderOrPillar(bool inAir) {
    PlayerState& s = current;
    if (s.grabCooldown > 0.0f || !collision) return false;
    const glm::vec3 heading = headingVector(s.yaw);
    const float z = s.position.z;
    const bool fromJump = s.state == ps::kJump || s.state == ps::kPerch || s.state == ps::kWallJump;
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& item = collision->markups[i];
        if ((item.kind != 9 && item.kind != 15) || item.points.size() < 2) continue;
        const glm::vec3 p0 = item.points[0], p1 = item.points[1];
        const glm::vec3 w = grabNormal(item, s.position);
        const float facing = glm::dot(heading, -w);
        if (item.kind == 15) {
            if (!(facing >= 0.5f && p1.z - 100.0f <= z && z <= p0.z + 200.0f &&
                  glm::length(glm::vec2(s.position) - glm::vec2(p0)) <= 200.0f))
                continue;
            if (!(z <= p0.z ||
                  (inAir && !collision->raycastDefault(s.position + glm::vec3(0, 0, 10), kDown, z - p0.z + 10.0f).hit)))
                continue;
            const float low = p1.z + 193.0f, high = std::max(low, p0.z - 341.8f);
            s.attachMarkup = int(i);
            s.attachNormal = w;
            s.moveFrom = s.position;
            s.moveFromYaw = s.yaw;
            s.moveTo = glm::vec3(p0.x, p0.y, std::min(high, std::max(low, inAir ? z : z + 199.0f)));
            s.moveToYaw = std::atan2(-w.y, -w.x);
            s.velocity = glm::vec3(0.0f);
            s.state = ps::kPillar;
            playClip(inAir ? "pillar_attach_M" : "pillar_attach_ground", false, false, 1.0f);
            return true;
        }
        const glm::vec3 top = item.ladderRungPosition(0, w);
        const bool nearTop = glm::length(glm::vec2(s.position) - glm::vec2(top)) <= 220.0f;
        bool topGrab = false;
        if (inAir) {
            if (!(facing >= 0.5f && p1.z - 100.0f <= z && z <= top.z + 200.0f && nearTop)) continue;
        } else {
            const glm::vec3 c = item.points.size() >= 3 ? 0.5f * (item.points[2] - p1) : glm::vec3(0.0f);
            const glm::vec2 u = glm::vec2(s.position) - glm::vec2(p0 + c);
            const float along = glm::dot(u, glm::vec2(w));
            if (std::fabs(z - p0.z) < 120.0f && glm::dot(heading, w) > 0.7f && -250.0f < along && along < 0.0f &&
                std::fabs(u.y * w.x - u.x * w.y) < 100.0f)
                topGrab = true;
            else if (!(facing >= 0.5f && z >= p1.z - 100.0f && z <= top.z + 200.0f && nearTop))
                continue;
        }
        s.attachMarkup = int(i);
        s.attachNormal = w;
        s.moveFrom = s.position;
        s.moveFromYaw = s.yaw;
        s.velocity = glm::vec3(0.0f);
        s.state = ps::kLadder;
        const float faceYaw = std::atan2(-w.y, -w.x);
        if (topGrab) {
            s.moveTo = top;
            float d = wrapAngle(faceYaw - s.yaw - 0.01f);
            if (d > 0.0f) d -= glm::two_pi<float>();
            s.moveToYaw = s.yaw + d;
            s.badAttachTime = 0.0f;
            playClip("ladder_attach_ground_top", false, false, 1.0f);
        } else if (inAir) {
            s.moveTo = item.ladderRungPosition(item.ladderRungAt(z).rung, w);
            s.moveToYaw = faceYaw;
            if (s.fallStartZ - s.moveTo.z > (fromJump ? tuning.jumpBadAttachDrop : tuning.fallBadAttachDrop)) {
                s.badAttachTime = tuning.badAttachTime;
                playClip("ladder_attach_air_bad", false, false, 1.0f);
            } else {
                s.badAttachTime = 0.0f;
                playClip("ladder_attach_M", false, false, 1.0f);
            }
        } else {
            const int rung = z > p1.z + 200.0f ? item.ladderRungAt(z).rung : item.ladderLowestRung();
            s.moveTo = item.ladderRungPosition(rung, w);
            s.moveToYaw = faceYaw;
            s.badAttachTime = 0.0f;
            playClip("ladder_attach_ground_bottom", false, false, 1.0f);
        }
        return true;
    }
    return false;
}

void Player::letGoOfLadder() {
    PlayerState& s = current;
    const glm::vec3 n = s.attachNormal;
    s.grabCooldown = 0.3f;
    s.badAttachTime = 0.0f;
    startFalling(100.0f * glm::vec2(n), 100.0f * n.z);
    playClip("ladder_detach_drop", false, false, 1.0f);
}

void Player::startFastClimb(int rung) {
    PlayerState& s = current;
    const formats::MarkupItem& ladder = collision->markups[size_t(s.attachMarkup)];
    s.interactButton.buffer = 0.0f;
    s.moveFrom = s.position;
    s.moveFromYaw = s.moveToYaw = s.yaw;
    s.moveTo = ladder.ladderRungPosition(rung - tuning.fastClimbRungs, s.attachNormal);
    s.clip.clear();
    playClip("ladder_climb_up_fast", false, false, 1.0f);
}

void Player::climbLadder(bool jumpPressed, bool dropPressed, glm::vec2 m, float dt) {
    PlayerState& s = current;
    const formats::MarkupItem* ladder = markupItem(s.attachMarkup);
    if (!ladder || ladder->points.size() < 2) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    const glm::vec3 n = s.attachNormal;
    const bool interactBuffered = s.interactButton.buffer > 0.0f;
    if (s.badAttachTime > 0.0f) {
        s.badAttachTime = std::max(0.0f, s.badAttachTime - dt);
        if (interactBuffered) {
            s.interactButton.buffer = 0.0f;
            s.moveFrom = s.position;
            s.moveFromYaw = s.yaw;
            s.badAttachTime = 0.0f;
            playClip("ladder_bad_attach_recover", false, false, 1.0f);
        } else if (s.badAttachTime <= 0.0f || dropPressed) {
            letGoOfLadder();
        } else if (!clipDone()) {
            advanceSteeredClip(dt);
        }
        return;
    }
    const float side = m.x * std::sin(s.yaw) - m.y * std::cos(s.yaw);
    const float up = glm::dot(m, -glm::vec2(n));
    const bool fastClip = findClip("ladder_climb_up_fast") != nullptr;
    const int chainRung = ladder->ladderRungAt(s.position.z).rung;
    if (up > 0.5f && std::fabs(side) <= 0.5f && !clipDone() && chainRung > tuning.fastClimbRungs && fastClip &&
        ((s.clip == "ladder_climb_up_fast" && interactBuffered && 30.0 * s.clipTime >= tuning.fastClimbChainFrames) ||
         (s.clip == "ladder_climb_up" && (jumpPressed || interactBuffered)))) {
        startFastClimb(chainRung);
        return;
    }
    if (isSteeredLadderClip(s.clip)) {
        if (!advanceSteeredClip(dt)) return;
        if (s.clip.starts_with("ladder_detach") || s.clip == "ladder_jump_up_at_top") {
            const bool atTop = s.clip == "ladder_jump_up_at_top";
            s.attachMarkup = -1;
            s.grabCooldown = 0.3f;
            if (atTop && !collision->raycastDefault(s.position + glm::vec3(0, 0, 50), kDown, 100.0f).hit)
                startFalling(glm::vec2(0.0f), 0.0f);
            else
                switchTo(ps::kIdle, "ng_idle", true);
            return;
        }
        playClip("ladder_idle", true, false, 1.0f);
    }
    if (s.clip == "ladder_reach_left" || s.clip == "ladder_reach_right") {
        advanceClip(dt);
        if (!clipDone()) return;
        const formats::MarkupItem* next = markupItem(s.attachSegment);
        if (next && next->kind == 9 && next->points.size() >= 3) {
            const bool left = s.clip == "ladder_reach_left";
            const glm::vec3 mn = next->ladderNormal();
            s.attachMarkup = s.attachSegment;
            s.attachNormal = mn;
            const float yaw = s.yaw + wrapAngle(std::atan2(-mn.y, -mn.x) - s.yaw);
            startSteeredClip(left ? "ladder_settle_left" : "ladder_settle_right",
                             next->ladderRungPosition(next->ladderRungAt(s.position.z).rung, mn), yaw);
        } else {
            playClip("ladder_idle", true, false, 1.0f);
        }
        return;
    }
    // The rung held now: where a climb that ended in this tick left the feet.
    const int r = ladder->ladderRungAt(s.position.z).rung;
    const float sideSign = side > 0.0f ? 1.0f : -1.0f;
    const bool sideways = std::fabs(side) > 0.5f && std::fabs(side) > std::fabs(up);
    const bool goUp = !sideways && up > 0.5f;
    const bool goDown = !sideways && up < -0.5f;
    if (sideways && jumpPressed) {
        ladderJump(int(sideSign));
        return;
    }
    if (goUp) {
        if (r > tuning.fastClimbRungs) {
            if ((jumpPressed || interactBuffered) && fastClip) {
                startFastClimb(r);
                return;
            }
            if (jumpPressed) return;
        } else if (jumpPressed) {
            if (r <= 2) ladderJumpUp();
            return;
        }
    } else if (!sideways && jumpPressed) {
        ladderJump(0);
        return;
    }
    if (dropPressed) {
        letGoOfLadder();
        return;
    }
    ladderMoves(r, goUp, goDown, sideways, sideSign, dt);
}

void Player::ladderMoves(int r, bool up, bool down, bool sideways, float sideSign, float dt) {
    PlayerState& s = current;
    const formats::MarkupItem& ladder = collision->markups[size_t(s.attachMarkup)];
    const glm::vec3 n = s.attachNormal;
    const int lowest = ladder.ladderLowestRung();
    const glm::vec3 e = rotateByYaw(s.yaw, anims ? anims->clipEndOffset("ladder_detach_ground_bottom") : glm::vec3(0.0f));
    bool noFloor = false;
    if (r == lowest)
        noFloor = !collision->raycastDefault(s.position + e + glm::vec3(0, 0, 150), kDown, 300.0f).hit;
    std::string intro, loop;
    if (down && r == lowest && noFloor) {
        intro = "ladder_idle_to_jump_back_antic";
        loop = "ladder_jump_back_prepare";
    } else if (up && r == 0 && !ladderTopClear(*collision, ladder, glm::vec2(s.position), s.position.z, n)) {
        intro = "ladder_idle_to_jump_up_prepare";
        loop = "ladder_jump_up_prepare";
    } else if (sideways) {
        if (!s.clip.starts_with("ladder_jump_")) {
            const glm::vec2 sideVector = sideSign * glm::vec2(std::sin(s.yaw), -std::cos(s.yaw));
            const glm::vec3 p0 = ladder.points[0];
            for (size_t i = 0; i < collision->markups.size(); ++i) {
                const formats::MarkupItem& other = collision->markups[i];
                if (int(i) == s.attachMarkup || other.kind != 9 || other.points.size() < 3) continue;
                const glm::vec3 mn = other.ladderNormal();
                if (glm::dot(mn, n) < 0.9f) continue;
                const glm::vec2 off = glm::vec2(other.points[0]) - glm::vec2(p0);
                if (std::fabs(glm::dot(off, glm::vec2(n))) > 60.0f) continue;
                const float across = glm::dot(off, sideVector);
                if (!(across > 158.0f && across <= 340.90002f)) continue;
                const glm::vec3 q = other.ladderRungPosition(other.ladderRungAt(s.position.z).rung, mn);
                if (std::fabs(q.z - s.position.z) > 55.3095f) continue;
                s.attachSegment = int(i);
                playClip(sideSign < 0.0f ? "ladder_reach_left" : "ladder_reach_right", false, false, 1.0f);
                return;
            }
        }
        const glm::vec2 d = sideSign * glm::vec2(std::sin(s.yaw), -std::cos(s.yaw));
        const char* name = sideSign < 0.0f ? "ladder_jump_left" : "ladder_jump_right";
        const glm::vec3 launch = s.position + rotateByYaw(s.yaw, anims ? anims->clipEndOffset(name) : glm::vec3(0.0f));
        const LedgeGrabResult t = findLadderJumpTarget(*this, glm::vec2(launch), launch.z,
                                                       d * (tuning.ladderJumpSpeed / 30.0f),
                                                       tuning.ladderJumpUpSpeed / 30.0f, d);
        intro = std::string(name) + "_prepare" + (t.markupIndex >= 0 ? "" : "_untargeted");
        loop = intro;
    }
    if (!intro.empty()) {
        if (s.clip != intro && s.clip != loop) playClip(intro, intro == loop, false, 1.0f);
        else if (s.clip == intro && intro != loop && clipDone()) playClip(loop, true, false, 1.0f);
        advanceClip(dt);
        return;
    }
    if (isPrepareClip(s.clip)) {
        if (s.clip.starts_with("ladder_jump_left") || s.clip.starts_with("ladder_jump_right")) {
            playClip("ladder_idle", true, false, 1.0f);
            s.position = ladder.ladderRungPosition(r, n);
        } else {
            playClip(s.clip.find("back") != std::string::npos ? "ladder_jump_back_antic_to_idle"
                                                               : "ladder_jump_up_prepare_to_idle",
                     false, false, 1.0f);
            advanceClip(dt);
        }
        return;
    }
    if ((s.clip == "ladder_jump_up_prepare_to_idle" || s.clip == "ladder_jump_back_antic_to_idle") && !clipDone()) {
        advanceClip(dt);
        return;
    }
    if (up) {
        if (r == 0) {
            const glm::vec3 top = rotateByYaw(s.yaw, anims ? anims->clipEndOffset("ladder_detach_ground_top") : glm::vec3(0.0f));
            startSteeredClip("ladder_detach_ground_top", s.position + top, s.yaw);
        } else {
            startSteeredClip("ladder_climb_up", ladder.ladderRungPosition(r - 1, n), s.yaw);
        }
        return;
    }
    if (down) {
        if (r < lowest)
            startSteeredClip("ladder_climb_down", ladder.ladderRungPosition(r + 1, n), s.yaw);
        else
            startSteeredClip("ladder_detach_ground_bottom", s.position + e, s.yaw - glm::pi<float>());
        return;
    }
    playClip("ladder_idle", true, false, 1.0f);
    advanceClip(dt);
    s.position = ladder.ladderRungPosition(r, n);
}

} // namespace qz::game
