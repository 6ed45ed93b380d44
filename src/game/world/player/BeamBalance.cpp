// The about-to-fall phase on the balance beam: the stick steers the lean;
// centring it steadies the player, letting the lean run full tips the
// player off to the side.
#include "game/world/player/Player.h"

#include "base/Angles.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace {

constexpr float kDeadZone = 0.2617994f;   ///< 15 degrees
constexpr float kFarLimit = 1.7453293f;   ///< 100 degrees
constexpr float kRange = 1.4835298f;      ///< 85 degrees
constexpr float kLeastDeadZone = 0.06544985f;

/// The balance window of one tick.
struct Tolerances {
    float deadZone = kDeadZone, farLimit = kFarLimit, sideFrames = 45.0f, fullLeanFrames = 10.0f, range = kRange;
};

Tolerances tolerances(float reversalPeriod, float sinceReversal) {
    Tolerances t;
    if (!(reversalPeriod < 10.0f && sinceReversal < 10.0f)) return t;
    const float w = (10.0f - reversalPeriod) / 10.0f;
    t.deadZone = std::max(kLeastDeadZone, kDeadZone - w);
    t.farLimit = std::max(t.deadZone, kFarLimit - w);
    t.sideFrames = 45.0f * (1.0f - w);
    t.fullLeanFrames = 10.0f * (1.0f - w);
    t.range = t.farLimit > t.deadZone ? t.farLimit - t.deadZone : kPi;
    return t;
}

void steady(BeamBalance& b) {
    b.leanSide = 0;
    b.leanFrames = 0.0f;
    b.fullLeanFrames = 0.0f;
    b.willFall = false;
}

} // namespace

void Player::tickBalance(glm::vec2 moveDirection, float dt) {
    PlayerState& s = current;
    BeamBalance& b = s.beamBalance;
    const float K = 30.0f * dt;
    const bool pushed = glm::length(moveDirection) > 0.1f;
    b.totalFrames += K;
    if (pushed) b.stickAngle = std::atan2(moveDirection.y, moveDirection.x);
    bool steadied = false;
    float slope = 0.0f, addition = 0.0f;
    bool driven = false;
    if (b.graceFrames > 0.0f) {
        b.graceFrames -= K;
    } else {
        b.driftFrames += K;
        const float Q = wrapAngle(b.stickAngle - s.yaw);
        const float R = std::fabs(Q);
        if (std::fabs(b.lastStickAngle) > R || b.leanFrames > b.driftFrames) b.driftFrames = 0.0f;
        const float j = wrapAngle(Q - b.lastStickAngle);
        const float sinceReversal = b.totalFrames - b.lastReversal;
        if (std::fabs(j) > 0.1f) {
            const uint8_t side = j > 0.1f ? 1 : 2;
            if (b.rotationSide != 0 && side != b.rotationSide) {
                b.reversalPeriod = 0.35f * b.reversalPeriod + 0.65f * sinceReversal;
                b.lastReversal = b.totalFrames;
            }
            b.rotationSide = side;
            b.lastStickAngle = Q;
        }
        const Tolerances t = tolerances(b.reversalPeriod, sinceReversal);
        if (R > t.deadZone) {
            driven = true;
            const float amount = std::clamp((R - t.deadZone) / t.range, 0.0f, 1.0f);
            uint8_t side = Q > t.deadZone ? 1 : 2;
            float drive = side == 1 ? -amount : amount;
            float c = 0.0f;
            if (R < t.farLimit && b.leanSide != 0 && side != b.leanSide) {
                drive = 0.0f;
                side = b.leanSide;
                c = b.centredFrames + K;
            }
            addition = 2.0f * drive;
            b.leanFrames += K;
            b.centredFrames = c;
            bool falling = true;
            if (std::fabs(b.lean) >= 0.99f) {
                b.fullLeanFrames += K;
                falling = pushed ? b.fullLeanFrames >= t.fullLeanFrames : true;
            }
            if (R > t.farLimit || b.driftFrames > 30.0f || b.leanFrames > t.sideFrames)
                b.willFall = std::fabs(b.lean) >= 0.99f && falling;
            if (c > 2.0f) {
                steady(b);
                steadied = true;
            }
            if (c > 0.0f) b.driftFrames = 0.0f;
            b.leanSide = side;
            b.leanDrive = drive;
            slope = drive < 0.0f ? -2.0f : drive > 0.0f ? 2.0f : 0.0f;
        }
    }
    if (!driven) {
        const float c = b.centredFrames + K;
        b.centredFrames = c;
        if (c > 2.0f && b.leanFrames > 0.0f) {
            steady(b);
            b.driftFrames = 0.0f;
            steadied = true;
        }
        b.leanDrive = 0.0f;
        if (!steadied && c > 0.0f) b.driftFrames = 0.0f;
    }
    const float target = std::clamp(b.leanFrames * slope / 30.0f + addition, -1.0f, 1.0f);
    const float step = 3.0f * dt;
    b.lean += std::clamp(target - b.lean, -step, step);
    if (b.willFall) {
        fallOffBeam();
        return;
    }
    if (steadied) {
        b = BeamBalance{};
        playClip("bbeam_idle", true, false, 1.0f);
        return;
    }
    playClip("bbeam_aboutfall_center", true, false, 1.0f);
    const char* lean = b.lean < 0.0f ? "bbeam_aboutfall_left" : "bbeam_aboutfall_right";
    s.blendClip = lean;
    s.blendWeight = findClip(lean) ? std::fabs(b.lean) : 0.0f;
    advanceClip(dt);
}

} // namespace qz::game
