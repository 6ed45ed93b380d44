#pragma once

// The "runtime" part of the world snapshot, read into plain records before
// any of it reaches the World, so that a malformed value changes nothing.

#include "game/camera/CameraPose.h"
#include "game/camera/OrbitCamera.h"
#include "game/camera/SplinePath.h"
#include "game/world/pose/PlayerPose.h"
#include "game/world/records/Water.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::game {

class World;

/// The joint limits and the water state of a runtime object.
struct WaterAndHingeState {
    std::map<int, float> lower;                ///< radians, by joint id
    std::map<int, float> upper;
    std::map<int, WaterModifier> modifiers;    ///< by water volume id
    std::map<int, WaterDamageZone> damage;     ///< by zone id
    std::set<int> limitsOff;
};

/// Reads "hingeLimits" (required), "water", "waterDamage" and "limitsOff"
/// (each empty when missing). Throws the JSON library's errors.
WaterAndHingeState parseWaterAndHingeState(const nlohmann::json& runtime);

/// Everything loadRuntime restores, in World terms.
struct RuntimeState {
    bool submerged = false;
    float air = 1.0f;
    WaterAndHingeState waterAndHinges;
    OrbitCamera orbit;            ///< the whole record, anchorMarkup resolved
    glm::vec3 position{0.0f};     ///< camera position and target
    glm::vec3 target{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    std::string playerUnit;
    PoseRestore pose;             ///< the hair, bones, clip layers and aim clock
    struct UpAndFov {
        glm::vec3 up{0.0f};
        float fov = 0.0f;
    };
    std::optional<UpAndFov> upAndFov; ///< when the camera object has "up"
    struct Blend {
        CameraPose from;          ///< yaw and pitch as the World has them
        float blendOut = 0.0f;
    };
    std::optional<Blend> blend;   ///< when "blendFrom" is an array
    /// The spline camera to install; null: none (the World's is released).
    std::shared_ptr<SplineCamera> spline;
};

/// Thrown when a runtime object is refused for a reason the JSON library
/// does not check (a speed history that is not 10 numbers).
class RuntimeRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads a runtime object against `world` (its loaded units and markup,
/// animation library, current camera and player position), changing
/// nothing. Throws the JSON library's errors or RuntimeRefused.
RuntimeState parseRuntime(const World& world, const nlohmann::json& runtime);

} // namespace qz::game
