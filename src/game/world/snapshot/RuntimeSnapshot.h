#pragma once

// The "runtime" state of a save or checkpoint: the camera, the hair, the
// player's unit, air and submersion, the joint limits, the animation layers
// and bones, and the water state, written and read as one JSON object over
// the parts that hold them.
//
// Reads: the cameras, the units (the player's unit, the loaded set), the
// object joints, the player's pose, the water and the animation library.
// Changes (restore only): the same parts, and marks the object bodies for
// their rebuild.

#include "game/anim/AnimLibrary.h"
#include "game/world/cameras/Cameras.h"
#include "game/world/objects/bodies/ObjectBodies.h"
#include "game/world/objects/joints/ObjectJoints.h"
#include "game/world/pose/PlayerPose.h"
#include "game/world/units/LoadedUnit.h"
#include "game/world/units/Units.h"
#include "game/world/water/Water.h"
#include "game/world/water/WaterViews.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <functional>
#include <optional>
#include <string>

namespace qz::game {

/// The parts the runtime state is read from (const references into the World).
struct RuntimeView {
    const Cameras& cameras;     ///< the camera, orbit and spline cameras
    const Units& units;         ///< the player's unit
    const ObjectJoints& joints; ///< the joint limits
    const PlayerPose& pose;     ///< the hair, clip layers, aim clock and bones
    const Water& water;         ///< air, submersion, water modifiers and damage zones
    const AnimLibrary* anims;   ///< names the layers' clips; null: none named
    /// The stable reference of a merged markup index (the camera anchor's).
    std::function<std::optional<MarkupRef>(int)> markupRef;
};

/// What restoring the joint limits and the water state changes (live
/// references into the World).
struct WaterAndHingeParts {
    Water& water;               ///< the water modifiers and damage zones
    ObjectJoints& joints;       ///< the hinge limits and the limits-off set
    ObjectBodies& bodies;       ///< rebuilt next tick with the new limits
    WaterUnits live;            ///< the loaded water volumes the modifiers apply to
};

/// What the full runtime restore changes and reads (live references into
/// the World).
struct RuntimeParts {
    Cameras& cameras;           ///< the cameras restored
    Units& units;               ///< the player's unit set; the loaded set read
    PlayerPose& pose;           ///< the hair, clip layers, aim clock and bones
    WaterAndHingeParts waterAndHinges; ///< the water (also air and submersion) and the joints
    const AnimLibrary* anims;   ///< finds the layers' clips by name; null: none found
    glm::vec3 playerPosition{0.0f}; ///< where the player is (units, world): restarts the spline followers
    /// The merged markup index of a stable reference, -1 when not found.
    std::function<int(const std::string&, int)> findMarkup;
};

/// The runtime state as one JSON object. Reads only.
nlohmann::json saveRuntimeState(const RuntimeView& parts);

/// Restores a saveRuntimeState object. The whole object is read and checked
/// before anything changes: on a malformed value nothing changes and the
/// result is the reason; empty when it was applied, or when `runtime` is not
/// an object (nothing to do).
std::optional<std::string> restoreRuntimeState(RuntimeParts& parts, const nlohmann::json& runtime);

/// Restores only the joint limits, the water-level modifiers (applied to the
/// loaded water volumes) and the water-damage zones of a saveRuntimeState
/// object, and marks the object bodies for rebuild. Throws the JSON
/// library's errors for a malformed value, before anything changed.
void restoreWaterAndHinges(WaterAndHingeParts& parts, const nlohmann::json& runtime);

} // namespace qz::game
