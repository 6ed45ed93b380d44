// Shimmying round the corners of a ledge: the move into a concave or
// convex corner, the corner idle and the move out onto the next segment.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <string>

namespace qz::game {
namespace ps = player_state;
namespace {


float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

/// The param a corner move out lands at, `q` from the target end of a
/// segment `length` long: kept a unit from either end, the middle of a
/// segment too short for that, 0 on one shorter than a unit.
float cornerParam(float q, bool fromStart, float length) {
    if (length < 1.0f) return 0.0f;
    if (length < 2.0f) return length / 2.0f;
    return std::clamp(fromStart ? q : length - q, 1.0f, length - 1.0f);
}

} // namespace

bool Player::turnLedgeCorner(int i, float along, float lateral) {
    PlayerState& s = current;
    const formats::MarkupItem* item = markupItem(s.attachMarkup);
    if (!item || i < 0 || size_t(i) + 1 >= item->points.size()) return false;
    const int segments = int(item->points.size()) - 1;
    const bool ahead = along > 0.0f;
    const int t = ahead ? i + 1 : i - 1;
    if (t < 0 || t >= segments) return false;
    const glm::vec2 here = item->segmentDirection(i), there = item->segmentDirection(t);
    const glm::vec2 first = ahead ? here : there, second = ahead ? there : here;
    const float bend = std::atan2(cross2(first, second), glm::dot(first, second));
    if (std::fabs(bend) <= 0.7853982f) return false;
    const bool concave = s.attachDir * cross2(first, second) > 0.0f;
    s.attachParam = ahead ? item->segmentLength(i) : 0.0f;
    s.attachSegment = i;
    const std::optional<HangPoseResult> start = hangPose(s.attachMarkup, i, false, s.attachParam, s.attachDir);
    const std::optional<HangPoseResult> target =
        hangPose(s.attachMarkup, t, false, ahead ? 0.0f : item->segmentLength(t), s.attachDir);
    if (!start || !target) return false;
    const float cornerYaw = start->yaw + 0.5f * wrapAngle(target->yaw - start->yaw);
    const std::string n = concave ? "concave" : "convex";
    glm::vec3 o = gripsOf(anims).ledgeGrip;
    if (const anim::Clip* idle = findClip("ledgeb_" + n + "_idle"))
        if (const std::optional<glm::vec3> hands = anims->skeleton.handsMidpoint(*idle, 0.0)) o = *hands;
    if (lateral < 0.0f) o.x = -o.x;
    s.moveFrom = s.position;
    s.moveFromYaw = s.yaw;
    s.moveTo = item->pointAlong(i, s.attachParam) - rotateByYaw(cornerYaw, o);
    s.moveToYaw = s.yaw + wrapAngle(cornerYaw - s.yaw);
    s.state = ps::kHang;
    playClip("ledgeb_" + n + "_right_phase1", false, lateral < 0.0f, 1.0f);
    return true;
}

bool Player::tickLedgeCorner(bool jumpPressed, float lateral, float forward, float dt) {
    PlayerState& s = current;
    const std::string_view clip = s.clip;
    const bool concave = clip.starts_with("ledgeb_concave");
    if (!concave && !clip.starts_with("ledgeb_convex")) return false;
    const std::string n = concave ? "concave" : "convex";
    if (clip.ends_with("_phase1")) {
        if (advanceSteeredClip(dt)) playClip("ledgeb_" + n + "_idle", true, s.clipMirror, 1.0f);
        return true;
    }
    if (clip.ends_with("_phase2")) {
        if (advanceSteeredClip(dt)) {
            playClip("ledgeb_idle", true, false, 1.0f);
            snapToHang();
        }
        return true;
    }
    if (jumpPressed) return false;
    const formats::MarkupItem* item = markupItem(s.attachMarkup);
    if (std::fabs(lateral) > 0.3f && item) {
        const float m = s.clipMirror ? -lateral : lateral;
        const int i = s.attachSegment;
        const int segments = int(item->points.size()) - 1;
        const float half = item->segmentLength(i) / 2.0f;
        int seg = i;
        bool atStart = s.attachParam <= half;
        if (m > 0.0f && s.attachParam > half && i + 1 < segments) {
            seg = i + 1;
            atStart = true;
        } else if (m > 0.0f && s.attachParam <= half && i > 0) {
            seg = i - 1;
            atStart = false;
        }
        const std::string out = "ledgeb_" + n + "_right_phase2";
        glm::vec3 R = anims ? anims->clipEndOffset(out) : glm::vec3(0.0f);
        if (lateral < 0.0f) R.x = -R.x;
        const float length = item->segmentLength(seg);
        const float endParam = atStart ? 0.0f : length;
        const std::optional<HangPoseResult> endPose = hangPose(s.attachMarkup, seg, false, endParam, s.attachDir);
        if (endPose) {
            const glm::vec3 hands = s.position + rotateByYaw(s.yaw, R) +
                                    rotateByYaw(endPose->yaw, gripsOf(anims).ledgeGrip) -
                                    item->pointAlong(seg, endParam);
            const float q = std::fabs(glm::dot(glm::vec2(hands), item->segmentDirection(seg)));
            s.attachSegment = seg;
            s.attachParam = cornerParam(q, atStart, length);
            if (const std::optional<HangPoseResult> to =
                    hangPose(s.attachMarkup, seg, false, s.attachParam, s.attachDir)) {
                s.moveFrom = s.position;
                s.moveFromYaw = s.yaw;
                s.moveTo = to->position;
                s.moveToYaw = s.yaw + wrapAngle(to->yaw - s.yaw);
            }
            playClip(out, false, lateral < 0.0f, 1.0f);
            return true;
        }
    }
    const char* pose = forward > 0.5f ? "_jump_up_antic" : forward < -0.5f ? "_jump_back_antic" : "_idle";
    playClip("ledgeb_" + n + pose, true, s.clipMirror, 1.0f);
    advanceClip(dt);
    return true;
}

} // namespace qz::game
