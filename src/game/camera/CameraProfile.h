#pragma once

#include <nlohmann/json_fwd.hpp>

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::game {

/// How the orbit camera follows the player in one kind of movement.
struct CameraProfile {
    glm::vec3 focusOffset{0.0f}; ///< in the frame of the player's bone 108, units
    float lagLateral = -1.0f;    ///< how far the focus may trail sideways, units; < 0: no profile yet
    float lagForward = -1.0f;    ///< along the view, units
    float lagVertical = -1.0f;   ///< vertically, units
    float yawRange = 0.0f;       ///< half-range of yaw about the player's facing, radians; >= 3.14 free
    float pitchMin = 0.0f;       ///< radians
    float pitchMax = 0.0f;       ///< radians

    /// [[focusOffset x, y, z], [lagLateral, lagForward, lagVertical],
    /// yawRange, pitchMin, pitchMax].
    nlohmann::json toJson() const;
    /// The profile of a toJson array; the JSON library's errors for any
    /// other value.
    static CameraProfile fromJson(const nlohmann::json& value);

    friend bool operator==(const CameraProfile&, const CameraProfile&) = default;
};

/// Which obstruction handling a profile uses.
enum class CameraSweep : uint8_t {
    Full,   ///< capsule sweep with the search for a clear rotation
    Sphere, ///< cameraSphereClip
};

/// One row of the built-in profile table.
struct CameraProfileChoice {
    int32_t id = 1;
    CameraProfile profile;
    float distance = 0.0f;        ///< focus-to-camera distance, units
    CameraSweep sweep = CameraSweep::Full;
    bool rangeRay = false;        ///< the distance is also capped by a ray
    int32_t yawBehaviour = -1;    ///< -1 none
    int32_t pitchBehaviour = -1;  ///< -1 none
};

/// The orbit distance of every profile while the player rides a bike.
inline constexpr float kRidingDistance = 1711.0f;

/// The profile of a player movement state (manual aim wins over every state).
const CameraProfileChoice& cameraProfileFor(int playerState, bool manualAim);

/// (1 - w) * from + w * to, with w = a for the offset and the lags and
/// w = b for the yaw range and the pitch limits.
CameraProfile blendProfiles(const CameraProfile& from, const CameraProfile& to, float a, float b);

} // namespace qz::game
