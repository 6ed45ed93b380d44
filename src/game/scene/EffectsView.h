#pragma once

#include "fx/Event.h"
#include "fx/FxLight.h"
#include "game/world/seams/EffectsAndWaterSeams.h"
#include "render/RenderCommon.h"
#include "scene/model/Environment.h"
#include "scene/model/Light.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qz::game {
class World;
}
namespace qz::render {
struct Camera;
}

namespace qz::app {

/// The effect-light side of the effects view: turns the running effect
/// lights into scene lights (persistent ones with an owner, rebuilt with the
/// world scene and watched by a hash) and into four per-frame light slots
/// (every other effect light and the weather flash), so that transient
/// lights never force a rebuild. Main thread only. Its look update,
/// `updateLook`, is the effects code's (EffectsViewSeams until it is built).
struct EffectsView : game::EffectsViewSeams {
    /// The weather flash as the weather update keeps it.
    struct Flash {
        uint8_t enabled = 0;
        float intensity = 0.0f;
        glm::vec3 position{0.0f};
        glm::vec3 colour{0.0f};
        float radius = 0.0f;
    };

    /// The effect runtime's light collection (fx::Runtime::collectLights):
    /// clears the list and appends one record per running light instance.
    /// Empty until the runtime is built: no effect lights.
    std::function<void(std::vector<fx::FxLight>&)> collectLights;
    std::vector<fx::FxLight> scratch; ///< refilled by every operation
    Flash flash;

    /// The command hook: the effects runtime hands it each command it does
    /// not carry out itself (the pad feedback commands among them), with
    /// the command's owner (-2: not gated) and where it happens. The game
    /// installs it at start-up; empty, such commands do nothing.
    std::function<void(const fx::Command& command, int32_t owner, glm::vec3 position)> commandHook;
    /// Set by the effects runtime while the effects of the player's current
    /// weapon run (the pad feedback gate).
    bool playerWeaponEffects = false;

    /// An environment whose fog and water look replace the scene's, with
    /// the draw distance it asks of the camera.
    struct LookOverride {
        scene::Environment environment; ///< what FrameOptions::lookOverride points at
        float drawDistance = 0.0f;      ///< world units; 0 or less asks nothing of the far plane
    };
    /// The under-water look and the look override of the frame, filled by
    /// updateLook; the frame options point into them until the draw returns.
    render::UnderwaterLook look;
    LookOverride lookOverride;

    /// Refills the scratch list and hashes its scene-bound lights (template
    /// and owner, in order); 0 without any.
    uint64_t refreshHash();
    /// One scene light per scene-bound effect light, in order.
    std::vector<scene::Light> sceneLights();
    /// Makes `frameLights` the `base` lights followed by four spare slots
    /// holding the weather flash and the transient effect lights (the rest
    /// parked far away, dark). Spare slots keep the members not written.
    void updateSceneLights(const std::vector<scene::Light>& base, std::vector<scene::Light>& frameLights);

    /// Whether an effect light becomes a scene light: persistent with an owner.
    static bool sceneBound(const fx::FxLight& light) { return light.persistent != 0 && light.owner >= 0; }
    /// The light new records start from.
    static scene::Light defaultLight();

private:
    void refill();
};

} // namespace qz::app
