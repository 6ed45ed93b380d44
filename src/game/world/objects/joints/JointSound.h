#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace qz::game {

/// One sounding joint of this tick, as the object code lists it for game
/// sound.
struct JointSound {
    int32_t uid = 0;   ///< the object
    int32_t joint = 0; ///< the uber joint index, or -1 for the joint of a script object
    std::string object; ///< the object's name; its sounds are in "pc-w\" + object + ".drm"
    /// The joint's sound in that file: its section index and byte offset.
    std::array<int32_t, 2> sounds{};
    glm::vec3 position{0.0f}; ///< where the sound plays, world space
    float linearSpeed = 0.0f;  ///< units per second (sliding joints)
    float angularSpeed = 0.0f; ///< degrees per second (turning joints)
    float impactSpeed = 0.0f;  ///< the speed before an end stop was reached this tick, else 0
    bool impact = false;       ///< the joint reached an end stop this tick
};

/// The last tick's sound state of one sounding joint, keyed by (uid, joint).
struct JointSoundState {
    float value = 0.0f;
    float speed = 0.0f;
    bool valid = false;    ///< value and speed hold the last tick's
    uint8_t endStop = 0;   ///< 0 between the stops, 1 at the lower, 2 at the upper
    float idleTime = 1e9f; ///< seconds since the joint last moved
};

} // namespace qz::game
