#pragma once

#include "game/camera/Curves.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qz::game {

/// Where the orbit camera drifts back to when the player leaves it alone,
/// how fast, and what weights the drift. The yaw table's angle is the
/// camera's yaw minus the player's yaw; the pitch table's the camera's pitch.
struct CameraBehaviour {
    /// One weight of a behaviour: a number in 0 ... 1 by `type` (0 zero,
    /// 1 lateral speed, 2 speed, 3 angle through `curve`, 4 stick through
    /// `curve`, 5 time, 6 vertical speed, 7 average speed, above 7 zero).
    struct Factor {
        uint8_t type = 0;
        float value = 0.0f;
        const CurveTable* curve = nullptr;
    };
    int32_t id = -1;
    float angleDeg = 0.0f; ///< target offset, degrees
    float rateDeg = 0.0f;  ///< turn rate, degrees per second
    uint8_t side = 0;      ///< mirrored by: 0 nothing, 1 lateral speed, 2 vertical speed, 3 markup progress
    uint8_t factorCount = 0; ///< 0 ... 2
    std::array<Factor, 2> factors{};
};

/// What the behaviour weights read of the player's motion this tick.
struct MotionSignals {
    glm::vec3 velocity{0.0f}; ///< the player's move since the last tick, units per 1/60 s
    float averageSpeed = 0.0f; ///< mean of the orbit camera's speed history
    float stick = 0.0f;        ///< length of the move axes (right, forward)
    glm::vec3 right{0.0f};     ///< (sin yaw, -cos yaw, 0) at the camera's yaw at the tick start
    float dt = 0.0f;           ///< seconds
};

/// The blend state of one behaviour table (yaw or pitch) in the orbit camera.
struct BehaviourChannel {
    int32_t currentId = -1;
    int32_t previousId = -1;
    float fromAngle = 0.0f;    ///< blended target at the last switch, radians, biased by +pi/2
    float fromRate = 0.0f;     ///< blended turn rate at the last switch, radians per second
    float previousSide = 0.0f; ///< -1, 0 or +1
    float currentSide = 0.0f;
    float blendTime = 0.25f;   ///< seconds since the last switch, held at 0.25

    friend bool operator==(const BehaviourChannel&, const BehaviourChannel&) = default;
};

/// The six yaw behaviours (ids 1, 4, 5, 6, 11, 15).
std::span<const CameraBehaviour> yawBehaviours();
/// The three pitch behaviours (ids 4, 16, 17).
std::span<const CameraBehaviour> pitchBehaviours();
/// The record of `id` in `table`; null when absent (also for -1).
const CameraBehaviour* findBehaviour(std::span<const CameraBehaviour> table, int32_t id);

/// The product of the behaviour's factors; 1 for a null behaviour or one
/// without factors. `angle` is what factor type 3 reads (radians).
float behaviourWeight(const CameraBehaviour* behaviour, const MotionSignals& signals, float angle);

/// The angle change this tick towards the channel's blended target, limited
/// to the blended turn rate. `angle` is the yaw difference (camera yaw minus
/// player yaw, IEEE remainder by 2 pi) that factor type 3 reads; `current`
/// is the angle being turned: that yaw difference for the yaw channel, the
/// camera's pitch for the pitch channel.
float behaviourStep(float angle, const MotionSignals& signals, float dt, const BehaviourChannel& channel,
                    const CameraBehaviour* table, std::size_t tableSize, float current);

/// The switch to behaviour `id` (-1 none) when the orbit profile changes:
/// snapshots the partly blended target and rate and restarts the blend.
void switchBehaviour(BehaviourChannel& channel, std::span<const CameraBehaviour> table, int32_t id);

/// The channel's per-tick update: advances the blend time (filling the
/// `speedHistory` with |velocity| when it reaches 0.25) and takes the sides
/// of the previous and current records from the signals and the markup
/// progress change.
void updateBehaviour(BehaviourChannel& channel, std::span<const CameraBehaviour> table, const MotionSignals& signals,
                     float progressChange, std::span<float> speedHistory);

} // namespace qz::game
