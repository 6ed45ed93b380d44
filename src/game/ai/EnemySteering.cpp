// How an enemy travels: its clip's root motion, turning, heading for a goal
// along the nav mesh, and the three-phase jump across a nav link.
#include "game/ai/Angles.h"
#include "game/ai/Enemy.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game::ai {

namespace {

constexpr float kLinkRise = 158.0f;    ///< the apex above the higher end; the across set's height limit
constexpr float kSkipRadius = 10.0f;   ///< path points this near are passed
constexpr float kLinkReach = 60.0f;    ///< plus the radius: how near a link start arms it
constexpr int kRootTrack = 6;

bool usable(const JumpClips& set) { return !set.inAir.empty(); }

/// The jump set for a link rising by `h`.
const JumpClips& jumpSet(const EnemyType& t, float h) {
    if (std::fabs(h) <= kLinkRise && usable(t.jumpAcross)) return t.jumpAcross;
    return h > 0.0f ? t.jumpUp : t.jumpDown;
}


} // namespace

RootMotion Enemy::advanceClip(float dt) {
    const auto it = type->clips.find(state.clip);
    if (it == type->clips.end()) return {};
    const anim::Clip& clip = it->second;
    const double old = state.clipTime;
    double now = old + double(dt);
    if (!state.loop) now = std::min(now, clip.duration());
    state.clipTime = now;
    const glm::vec3 d = clip.sampleTrack(state.loop, kRootTrack, now) - clip.sampleTrack(state.loop, kRootTrack, old);
    const float a = state.yaw + kHalfPi;
    const float c = std::cos(a), s = std::sin(a);
    return {glm::vec2(c * d.x - s * d.y, s * d.x + c * d.y), d.z};
}

void Enemy::turnToward(glm::vec2 point, float dt) {
    const glm::vec2 d = point - glm::vec2(state.pos);
    if (glm::length(d) < 1.0f) return;
    const float limit = type->turnRate * dt;
    const float turn = std::clamp(wrapPi(std::atan2(d.y, d.x) - state.yaw), -limit, limit);
    state.yaw = wrapPi(state.yaw + turn);
}

glm::vec3 Enemy::nextWaypoint(glm::vec3 goal) {
    if (nav == nullptr) return goal;
    const EnemyType& t = *type;
    const bool jumps = usable(t.jumpUp) || usable(t.jumpDown) || usable(t.jumpAcross);
    const std::vector<NavPathPoint> path = nav->findPath(jumps ? t.linkMask : 0, state.pos, goal);
    size_t i = 0;
    while (i < path.size() && path[i].link < 0 && xyDistance(path[i].position, state.pos) <= kSkipRadius) ++i;
    if (i == path.size()) return goal;
    const NavPathPoint& p = path[i];
    if (p.link < 0) return p.position;
    if (xyDistance(p.position, state.pos) > kLinkReach + t.radius) return p.position;
    if (!usable(jumpSet(t, p.linkEnd.z - p.position.z))) return p.position;
    pendingLink = p;
    linkArmed = true;
    linkMode = state.mode;
    return p.linkEnd;
}

bool Enemy::moveToward(const std::string& clip, glm::vec3* motion, glm::vec3 goal, float arriveRadius, float dt) {
    const EnemyType& t = *type;
    const std::string& name = !clip.empty() ? clip : !t.walkClip.empty() ? t.walkClip : t.runClip;
    if (t.locomotion == 2) {
        const float d = glm::distance(state.pos, goal);
        if (d <= arriveRadius) return true;
        playClip(name, true);
        turnToward(glm::vec2(goal), dt);
        if (motion != nullptr) *motion = (goal - state.pos) / d * std::min(0.5f * t.swimSpeed * dt, d);
        return false;
    }
    if (xyDistance(state.pos, goal) <= arriveRadius) return true;
    playClip(name, true);
    turnToward(glm::vec2(nextWaypoint(goal)), dt);
    return false;
}

namespace {

/// The flight phase from the current position to `leapTo`.
void beginFlight(Enemy& e, const JumpClips& set) {
    EnemyState& s = e.state;
    const float g = e.type->gravity;
    s.leapFrom = s.pos;
    s.leapTime = 0.0f;
    const float apex = std::max(s.leapTo.z, s.pos.z) + kLinkRise;
    s.leapLength = std::sqrt(2.0f * (apex - s.pos.z) / g) + std::sqrt(2.0f * (apex - s.leapTo.z) / g);
    s.leap = 2;
    e.playClip(set.inAir, true);
}

} // namespace

bool Enemy::startLinkJump() {
    EnemyState& s = state;
    if (!linkArmed || s.mode != linkMode || s.vz != 0.0f || s.knock != glm::vec3(0.0f)) return false;
    const glm::vec3 to = pendingLink.linkEnd;
    const JumpClips& set = jumpSet(*type, to.z - pendingLink.position.z);
    s.yaw = std::atan2(to.y - s.pos.y, to.x - s.pos.x);
    s.leap = 1;
    s.leapTime = 0.0f;
    s.leapFrom = s.pos;
    s.vz = 0.0f;
    s.leapTo = to;
    if (!set.start.empty())
        playClip(set.start, false);
    else
        beginFlight(*this, set);
    return true;
}

void Enemy::jumpStep(float dt) {
    EnemyState& s = state;
    const JumpClips& set = jumpSet(*type, s.leapTo.z - s.leapFrom.z);
    advanceClip(dt);
    if (!usable(set)) {
        s.leap = 0;
        s.pos = s.leapTo;
        return;
    }
    if (s.leap == 1) {
        if (clipDone()) beginFlight(*this, set);
    } else if (s.leap == 2) {
        const float g = type->gravity;
        s.leapTime += dt;
        const float f = s.leapLength > 0.0f ? std::min(1.0f, s.leapTime / s.leapLength) : 1.0f;
        const float t = f * s.leapLength;
        const glm::vec2 xy = glm::vec2(s.leapFrom) * (1.0f - f) + glm::vec2(s.leapTo) * f;
        s.pos.x = xy.x;
        s.pos.y = xy.y;
        if (f >= 1.0f) {
            s.pos = s.leapTo;
            if (!set.end.empty()) {
                s.leap = 3;
                playClip(set.end, false);
            } else {
                s.leap = 0;
            }
        } else {
            const float u = std::sqrt(2.0f * g * (kLinkRise + std::max(s.leapTo.z, s.leapFrom.z) - s.leapFrom.z));
            s.pos.z = s.leapFrom.z + u * t - 0.5f * g * t * t;
        }
    } else if (clipDone()) {
        s.leap = 0;
    }
}

} // namespace qz::game::ai
