#pragma once

// The "runtime" part of the world snapshot, read into plain records before
// any of it reaches the parts, so that a malformed value changes nothing.

#include "formats/anim/BlendQueue.h"
#include "game/world/cameras/SavedCameras.h"
#include "game/world/objects/joints/HingeLimits.h"
#include "game/world/pose/Animation.h"
#include "game/world/pose/PlayerPose.h"
#include "game/world/snapshot/RuntimeSnapshot.h"
#include "game/world/water/WaterModifier.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz::game {

/// The joint limits and the water state of a runtime object.
struct WaterAndHingeState {
    HingeLimits hinges;                        ///< the hinge limits and the limits-off set
    WaterLevels water;                         ///< the modifiers and damage zones
};

/// Reads "hingeLimits" (required), "water", "waterDamage" and "limitsOff"
/// (each empty when missing). Throws the JSON library's errors.
WaterAndHingeState parseWaterAndHingeState(const nlohmann::json& runtime);

/// Everything restoreRuntimeState restores, in the parts' terms.
struct RuntimeState {
    bool submerged = false;
    float air = 1.0f;
    WaterAndHingeState waterAndHinges;
    SavedCameras camera;          ///< the "camera" object
    std::string playerUnit;
    PoseRestore pose;             ///< the hair, bones, clip layers and aim clock
};

/// Reads a runtime object against `parts` (the loaded units and markup, the
/// animation library, the current cameras and the player's position),
/// changing nothing. Throws the JSON library's errors or CameraStateRefused.
RuntimeState parseRuntime(const RuntimeParts& parts, const nlohmann::json& runtime);

} // namespace qz::game
