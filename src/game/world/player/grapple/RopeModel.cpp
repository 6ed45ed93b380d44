// The grapple rope's model: its bend length, the reach constraints that
// keep the hand within the rope, and the bends wrapping round geometry.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/climb/ClimbHolds.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace qz::game {
namespace {

const glm::vec3 kHandRaise(0.0f, 0.0f, 400.0f);
constexpr float kBendLift = 7.90125f;       ///< a new bend sits this far off the face it wraps
constexpr float kBendMinSpacing2 = 249.719f; ///< squared distance below which a new bend is a repeat

} // namespace

float PlayerState::ropeBendLength() const {
    float length = 0.0f;
    glm::vec3 from = grappleAnchor;
    for (int i = 0; i < std::min<int>(ropeBendCount, 8); ++i) {
        length += glm::distance(from, ropeBends[size_t(i)]);
        from = ropeBends[size_t(i)];
    }
    return length;
}

glm::vec3 PlayerState::ropePivot() const {
    const int n = std::min<int>(ropeBendCount, 8);
    return n > 0 ? ropeBends[size_t(n - 1)] : grappleAnchor;
}

float PlayerState::ropeFreeLength() const { return std::max(ropeLength - ropeBendLength(), 1.0f); }

void PlayerState::constrainRope(glm::vec3& p, glm::vec3& v) const {
    const float reach = std::max(ropeFreeLength(), 1.0f);
    const glm::vec3 pivot = ropePivot();
    const glm::vec3 r = p + kHandRaise - pivot;
    const float length = glm::length(r);
    if (!(length > reach) || !(length > 0.0001f)) return;
    const glm::vec3 u = r / length;
    p = pivot + u * reach - kHandRaise;
    const float s = glm::dot(v, u);
    if (s > 0.0f) v -= s * u;
}

void PlayerState::constrainRopeOnWall(glm::vec3& p, glm::vec3 n) const {
    const float reach = std::max(ropeFreeLength(), 1.0f);
    const glm::vec3 r = ropePivot() - (p + kHandRaise);
    const float length = glm::length(r);
    if (!(length > reach)) return;
    const glm::vec3 inPlane = r - glm::dot(r, n) * n;
    const float l2 = glm::dot(inPlane, inPlane);
    if (!(l2 > 1.0f)) return;
    p += (length - reach) * length / l2 * inPlane;
}

float Player::ropeLimitOrDefault() const {
    if (current.ropeLimit > 0.0f) return current.ropeLimit;
    return anims ? anims->grapple.grappleMaxRope : GrappleTuning{}.grappleMaxRope;
}

void Player::updateRopeBends(glm::vec3 previousHand, glm::vec3 hand) {
    if (!collision) return;
    PlayerState& s = current;
    const uint32_t ignore = uint32_t(s.grappleTarget);
    const auto blocked = [&](glm::vec3 a, glm::vec3 b) { return castBetween(*collision, ignore, a, b).hit; };
    s.ropeBendCount = uint8_t(std::min<int>(s.ropeBendCount, 8));

    // Bends that are no longer needed slide towards the straight rope and go.
    glm::vec3 end = hand;
    for (int i = int(s.ropeBendCount) - 1; i >= 0; --i) {
        glm::vec3& bend = s.ropeBends[size_t(i)];
        const glm::vec3 start = i > 0 ? s.ropeBends[size_t(i - 1)] : s.grappleAnchor;
        if (blocked(start, end)) {
            s.ropeBendClearTicks[size_t(i)] = 0;
            end = bend;
            continue;
        }
        uint8_t& clear = s.ropeBendClearTicks[size_t(i)];
        if (clear < 255) ++clear;
        const float step = std::clamp(15.0f * float(clear), 15.0f, 200.0f);
        const glm::vec3 line = end - start;
        const float l2 = glm::dot(line, line);
        glm::vec3 c = start;
        if (l2 > 0.000001f) c = start + line * (glm::dot(bend - start, line) / l2);
        const float gap = glm::distance(c, bend);
        if (gap >= step) {
            bend += (c - bend) * (step / gap);
            end = bend;
            continue;
        }
        for (int k = i; k + 1 < int(s.ropeBendCount); ++k) {
            s.ropeBends[size_t(k)] = s.ropeBends[size_t(k + 1)];
            s.ropeBendClearTicks[size_t(k)] = s.ropeBendClearTicks[size_t(k + 1)];
        }
        --s.ropeBendCount;
        s.ropeBends[s.ropeBendCount] = glm::vec3(0.0f);
        s.ropeBendClearTicks[s.ropeBendCount] = 0;
    }

    // New bends where the rope now passes through geometry.
    const int most = std::clamp(anims ? anims->grapple.grappleSegments : 8, 0, 8);
    while (int(s.ropeBendCount) < most) {
        const glm::vec3 pivot = s.ropePivot();
        if (!blocked(pivot, hand) || blocked(pivot, previousHand)) return;
        float lo = 0.0f, hi = 1.0f;
        for (int k = 0; k < 10; ++k) {
            const float mid = 0.5f * (lo + hi);
            if (blocked(pivot, previousHand + (hand - previousHand) * mid))
                hi = mid;
            else
                lo = mid;
        }
        const collision::CollisionHit h = castBetween(*collision, ignore, pivot, previousHand + (hand - previousHand) * hi);
        if (!h.hit) return;
        const glm::vec3 bend = h.point + kBendLift * h.normal;
        for (int k = 0; k < int(s.ropeBendCount); ++k) {
            const glm::vec3 d = bend - s.ropeBends[size_t(k)];
            if (glm::dot(d, d) < kBendMinSpacing2) return;
        }
        s.ropeBends[s.ropeBendCount] = bend;
        s.ropeBendClearTicks[s.ropeBendCount] = 0;
        ++s.ropeBendCount;
        previousHand = previousHand + (hand - previousHand) * lo;
    }
}

} // namespace qz::game
