// The wall hug: shuffling along a ledge with the back to the wall, its
// corners, walking off, dropping into water and the jumps from it.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"
#include "game/world/player/MarkupSegment.h"
#include "game/world/player/climb/WallHug.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr float kWallHugInset = 88.496f;

glm::vec3 wallHugPlace(const formats::MarkupItem& ledge, int segment, float distance) {
    const glm::vec3 p = ledge.pointAlong(segment, distance);
    const glm::vec2 d = ledge.segmentDirection(segment);
    return {glm::vec2(p) + kWallHugInset * glm::vec2(-d.y, d.x), p.z};
}

float wallHugYaw(const formats::MarkupItem& ledge, int segment) {
    const glm::vec2 d = ledge.segmentDirection(segment);
    return std::atan2(-d.x, d.y);
}

} // namespace

std::string wallHugCornerClip(float deg) {
    const auto variant = [](float a) { return a < 80.0f ? "70" : a > 100.0f ? "110" : "90"; };
    if (deg >= 70.0f && deg <= 110.0f) return std::string("Wall_Hug_Shimmy_to_Concave_left_") + variant(deg);
    if (deg >= 250.0f && deg <= 290.0f) return std::string("Wall_Hug_Shimmy_to_Convex_left_") + variant(360.0f - deg);
    return {};
}

void Player::wallHug(bool jumpPressed, bool dropPressed, glm::vec2 m, float dt) {
    PlayerState& s = current;
    const formats::MarkupItem* ledge = markupItem(s.attachMarkup);
    if (!hasSegment(ledge, s.attachSegment)) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    const float length = glm::length(m);
    const float side = length > 0.5f ? glm::dot(m, glm::vec2(rotateByYaw(s.yaw, glm::vec3(1, 0, 0)))) / length : 0.0f;
    if (s.clip == "bbeam_walk_turn180" || s.clip == "bbeam_flip_foward") {
        if (!advanceSteeredClip(dt)) return;
        playClip("Wall_Hug_Idle", true, false, 1.0f);
    } else if (s.clip.starts_with("Wall_Hug_Shimmy_to_")) {
        if (!advanceSteeredClip(dt)) return;
        if (std::fabs(side) > 0.5f)
            playClip("Wall_Hug_Shimmy_Left", true, side < 0.0f, 1.0f);
        else
            playClip("Wall_Hug_Idle", true, false, 1.0f);
        return;
    } else if (s.clip == "bbeam_somersault_forward") {
        advanceClip(dt);
        if (clipDone()) playClip("Wall_Hug_Idle", true, false, 1.0f);
        return;
    } else if (s.clip == "Wall_Hug_Drop_to_Water" || s.clip == "Wall_Hug_Walk_Off") {
        s.position += advanceClipTurning(dt);
        if (!clipDone()) return;
        s.attachMarkup = -1;
        if (s.clip == "Wall_Hug_Drop_to_Water") {
            s.grabCooldown = 0.4f;
            startFalling(glm::vec2(0.0f), 0.0f);
        } else {
            switchTo(ps::kIdle, "ng_idle", true);
        }
        return;
    }
    if (jumpPressed) {
        wallHugJump(m);
        return;
    }
    if (dropPressed && wallHugDropToWater()) return;
    if (std::fabs(side) > 0.5f) {
        if (wallHugShuffle(side, dt)) return;
    } else {
        playClip("Wall_Hug_Idle", true, false, 1.0f);
        advanceClip(dt);
    }
    s.position = wallHugPlace(*ledge, s.attachSegment, s.attachParam);
    s.yaw = wallHugYaw(*ledge, s.attachSegment);
}

bool Player::wallHugShuffle(float side, float dt) {
    PlayerState& s = current;
    const formats::MarkupItem& ledge = collision->markups[size_t(s.attachMarkup)];
    playClip("Wall_Hug_Shimmy_Left", true, side < 0.0f, 1.0f);
    const glm::vec3 r = rotateByYaw(s.yaw, advanceClip(dt));
    const glm::vec2 d = ledge.segmentDirection(s.attachSegment);
    const float Z = glm::dot(glm::vec2(r), d);
    const int next = s.attachSegment + (Z > 0.0f ? 1 : -1);
    const float here = ledge.segmentLength(s.attachSegment);
    if (Z != 0.0f && hasSegment(&ledge, next) && here >= 1.0f && ledge.segmentLength(next) >= 1.0f) {
        const float sg = Z > 0.0f ? 1.0f : -1.0f;
        const glm::vec2 a = sg * d, b = sg * ledge.segmentDirection(next);
        const float theta = sg * std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
        const std::string clip = wallHugCornerClip(glm::degrees(theta) + 180.0f);
        if (!clip.empty()) {
            const glm::vec3 e = anims ? anims->clipEndOffset(clip) : glm::vec3(0.0f);
            const float k = kWallHugInset * std::tan(theta / 2.0f);
            const float w = glm::length(glm::vec2(e)) / (2.0f * std::cos(theta / 2.0f));
            const float nextLength = ledge.segmentLength(next);
            const float lead = std::clamp(k + w, 0.0f, here);
            const float land = std::clamp(k + w, 0.0f, nextLength);
            const bool starts = Z > 0.0f ? (here - s.attachParam) - std::fabs(Z) <= lead
                                         : s.attachParam - std::fabs(Z) <= lead;
            const float landing = Z > 0.0f ? land : nextLength - land;
            if (starts && ledgeHasWallBehind(s.attachMarkup, next, landing)) {
                s.moveFrom = s.position;
                s.moveFromYaw = s.yaw;
                s.moveTo = wallHugPlace(ledge, next, landing);
                s.moveToYaw = s.yaw + wrapAngle(wallHugYaw(ledge, next) - s.yaw);
                s.attachSegment = next;
                s.attachParam = landing;
                playClip(clip, false, Z <= 0.0f, 1.0f);
                return true;
            }
        }
    }
    int segment = s.attachSegment;
    float distance = s.attachParam;
    const bool end = ledge.moveAlong(segment, distance, Z);
    if (end || !ledgeHasWallBehind(s.attachMarkup, segment, distance)) {
        s.grabCooldown = 0.5f;
        playClip("Wall_Hug_Walk_Off", false, side > 0.0f, 1.0f);
        return true;
    }
    s.attachSegment = segment;
    s.attachParam = distance;
    return false;
}

bool Player::wallHugDropToWater() {
    PlayerState& s = current;
    const glm::vec3 f = headingVector(s.yaw);
    const glm::vec2 q = glm::vec2(s.position) + 47.408f * glm::vec2(f);
    const float h = s.position.z + 15.0f + 47.408f * f.z;
    bool found = false;
    float surface = 0.0f;
    for (const formats::MarkupItem& item : collision->markups) {
        if (item.kind != 10 || item.points.size() < 2) continue;
        const float level = waterSurfaceAt(item, q);
        if (!(h >= level && level >= h - 632.111f) || !item.contains(q, level - 1.0f, glm::vec2(0.0f), 0.0f)) continue;
        if (!found || level > surface) surface = level;
        found = true;
    }
    if (!found || collision->raycastDefault(glm::vec3(q, h), glm::vec3(0, 0, -1), h - surface).hit) return false;
    playClip("Wall_Hug_Drop_to_Water", false, true, 1.0f);
    return true;
}

void Player::wallHugJump(glm::vec2 m) {
    PlayerState& s = current;
    const glm::vec3 f = headingVector(s.yaw);
    const glm::vec3 l = rotateByYaw(s.yaw, glm::vec3(1, 0, 0));
    int kind = 0; // 0 up, 1 forward, 2 left, 3 right
    const float length = glm::length(m);
    if (length > 0.5f) {
        const float sd = glm::dot(m, glm::vec2(l)) / length, fw = glm::dot(m, glm::vec2(f)) / length;
        if (std::fabs(sd) > 0.5f && std::fabs(sd) >= fw) kind = sd > 0.0f ? 2 : 3;
        else if (fw > 0.5f) kind = 1;
    }
    const formats::MarkupItem& ledge = collision->markups[size_t(s.attachMarkup)];
    const glm::vec3 p = ledge.pointAlong(s.attachSegment, s.attachParam);
    LedgeGrabQuery q;
    glm::vec3 g = f;
    std::string_view clip;
    bool mirror = false;
    q.minT = 1.0f;
    q.mode = 3;
    q.context = 1;
    if (kind == 0) {
        q.start = q.grab2 = q.ref = p;
        q.grab1 = p + glm::vec3(0, 0, 505.7f);
        q.vel = glm::vec3(0, 0, 50.82f);
        q.dir = glm::vec2(f);
        q.horizon = 17.0f;
        q.angle = glm::pi<float>();
        q.dist = -1.0f;
        q.descending = true;
        q.classOn = false;
        clip = "Wall_hug_Jump_Up_Twist";
    } else {
        g = kind == 1 ? f : kind == 2 ? l : -l;
        q.start = q.grab2 = glm::vec3(p.x + 63.21f * g.x, p.y + 63.21f * g.y, p.z);
        q.grab1 = q.start + glm::vec3(0, 0, 505.7f);
        q.vel = glm::vec3(g.x * tuning.wallHugJumpSpeed / 30.0f, g.y * tuning.wallHugJumpSpeed / 30.0f,
                          tuning.wallHugJumpUpSpeed / 30.0f);
        q.ref = p;
        q.dir = glm::vec2(g);
        q.horizon = 40.0f;
        q.angle = glm::half_pi<float>();
        q.dist = 20.0f;
        q.descending = false;
        q.classOn = true;
        clip = kind == 1 ? "Wall_Hug_Jump_Forward" : "Wall_Hug_jump_left";
        mirror = kind == 3;
    }
    const LedgeGrabResult t = findLedgeGrab(q);
    if (kind == 0 && t.markupIndex < 0) {
        playClip("bbeam_somersault_forward", false, false, 1.0f);
        return;
    }
    s.grabCooldown = 0.3f;
    s.fallStartZ = s.position.z;
    playClip(clip, false, mirror, 1.0f);
    if (t.markupIndex >= 0) {
        s.state = ps::kHangJump;
        setAttachment(s, t.markupIndex, t.segment, t.distance, t.side);
        s.velocity = glm::vec3(0.0f);
        return;
    }
    s.attachMarkup = -1;
    s.state = ps::kJump;
    s.velocity = glm::vec3(glm::vec2(g) * tuning.wallHugJumpSpeed, tuning.wallHugJumpUpSpeed);
}

} // namespace qz::game
