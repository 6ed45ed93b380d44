#pragma once

// The values one call of World::tick keeps for itself and hands from step
// to step, and the steps that live in their own files. Internal to the tick.

#include "game/world/World.h"
#include "input/Actions.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qz::game::tick {

/// The unscaled step: 1/60 s as the game's float.
inline constexpr float kStep = 0.016666668f;
/// The camera pitch of a recentered camera, radians.
inline constexpr float kRestPitch = -0.0225f;

/// What the player stands or hangs on at the start of the movement step.
struct Carrier {
    int markup = -1;
    int instance = -1;
    std::uint32_t id = 0;
    glm::mat4 transform{1.0f};
    bool known = false;
};

/// The tick's own values.
struct TickFrame {
    float dt = kStep;      ///< 1/60 s x timeScale
    float worldDt = kStep; ///< dt x worldScale
    Actions local;         ///< the actions the control rules edited
    bool isRiding = false;
    Carrier carrier;
    Actions interactionActions;
    bool interactPressed = false;
    /// The interact button went down in this tick as the controls gave it
    /// (`interactPressed` also holds for a button held through a use clip).
    bool interactNewlyDown = false;
    glm::vec2 moveDirection{0.0f};
    bool grappleAction = false;     ///< the grapple press throws or releases
    std::optional<GrapplePoint> offered; ///< the target a throw starts at
    int carriedBefore = 0;          ///< `carried` before the pickup step
    std::size_t portablesBefore = 0; ///< the portable count before the pickup step
};

// Controls (Controls.cpp).
void filterInput(World& w, TickFrame& f);
void applyGrappleAndCamera(World& w, const Actions& actions, TickFrame& f);
void grapplePull(World& w, TickFrame& f);

// Interaction follow-up (Interaction.cpp).
void interactionFollowUp(World& w, const TickFrame& f);

// Steps of the tick (TickSteps.cpp).
void advanceRamp(float& value, TimeRamp& ramp);
void syncUnitSet(World& w);
void importBikes(World& w);
void placeBikeObjects(World& w);
void findCarrier(World& w, TickFrame& f);
void carrierMomentum(World& w, const TickFrame& f);
void crossPortals(World& w);
/// The scripts' player requests of the last script step: the tailoring to
/// the combat, wetting and drying to the water, autosaves and checkpoints
/// (with the proximity checkpoints) to the progress.
void applyScriptPlayerEvents(World& w);
void scriptStep(World& w, const TickFrame& f);
void unitEvents(World& w);
void scriptRequests(World& w);
void noiseAlert(World& w);
void fireBlasts(World& w);

} // namespace qz::game::tick
