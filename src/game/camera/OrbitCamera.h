#pragma once

#include "game/camera/Behaviours.h"
#include "game/camera/CameraProfile.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace qz::game {

/// The state of the player's third-person orbit camera (the cameras'
/// `orbitCamera`); its tick is Cameras::tickOrbitCamera. Lengths are units,
/// angles radians, times seconds.
struct OrbitCamera {
    glm::vec3 focus{0.0f};          ///< smoothed follow point
    bool focusValid = false;        ///< false until the first orbit tick snaps the focus
    glm::vec3 orbitPosition{0.0f};  ///< last wanted camera point after collision
    float orbitDistance = 0.0f;     ///< current focus-to-camera distance
    float distanceSpeed = 0.0f;     ///< speed of the distance approach, 0 ... 4741.4 units/s
    bool orbitValid = false;        ///< false until first placed; cleared by the binocular view
    float lastYaw = 0.0f;           ///< yaw at the end of the last orbit tick
    float lastPitch = 0.0f;
    CameraProfile fromProfile;      ///< blended from; lagLateral < 0: none chosen yet
    CameraProfile profile;          ///< blended profile in use
    int32_t profileId = -1;         ///< profile being blended to, -1 none
    float profileTime = 0.0f;       ///< seconds since profileId changed
    float idleTime = 0.0f;          ///< seconds without look input, at most 1000
    std::array<float, 10> speedHistory{}; ///< player speed (units per 1/60 s), oldest first
    BehaviourChannel yawChannel;
    BehaviourChannel pitchChannel;
    float lastProgress = -1.0f;     ///< progress along the attached markup item last tick, -1 none
    glm::vec3 lastPlayerPosition{0.0f};
    glm::vec3 anchor{0.0f};         ///< smoothed point on the attached item's camera path
    int32_t anchorMarkup = -1;      ///< markup index the anchor belongs to, -1 none
    float recentreStep = 0.0f;      ///< yaw change the auto-recentre made this tick

    friend bool operator==(const OrbitCamera&, const OrbitCamera&) = default;
};

} // namespace qz::game
