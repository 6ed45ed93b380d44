#pragma once

#include "game/scene/SceneState.h"
#include "scene/model/Light.h"
#include "vrx/Drm.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::vrx {
class BigfileSet;
}
namespace qz::game {
class World;
struct AnimLibrary;
} // namespace qz::game

namespace qz::app {

/// The player's gear models and flashlight lights.
struct GearMeshes {
    std::vector<scene::Light> lights;        ///< the flashlight lights as loaded
    std::vector<scene::Light> workingLights; ///< the frame loop's per-frame copy

    /// Loads the flashlight's spot and omni lights from
    /// "pc-w\g_personal_light.drm" (into `lights`, `workingLights` and the
    /// state's `gearLights`), the grapple hook and the grenade (five copies)
    /// into the state. What is missing becomes a warning and is not drawn.
    void load(const vrx::BigfileSet& archives, StreamedScene& state, std::vector<std::string>& warnings);
};

/// The lights of the light file's object: the light records its effect
/// list names, each id once, in list order. Empty when the file has no
/// usable object; FormatError for records that cannot be read.
std::vector<scene::Light> objectEffectLights(const vrx::Drm& drm);

/// Reloads the outfit model when the World's outfit differs from the one
/// the state holds: a missing outfit falls back to "vessra" with a warning
/// (std::runtime_error when that is missing too); the parsed file goes to
/// `loadOutfit` (the animation library's) and the player is posed again;
/// the outfit scene keeps the skinned meshes with indices, without mesh
/// uids. Returns the parsed file when a new outfit was loaded.
std::optional<vrx::Drm> loadOutfitModel(StreamedScene& state, const vrx::BigfileSet& archives, game::World& world,
                                        const std::function<void(const vrx::Drm&)>& loadOutfit,
                                        std::vector<std::string>& warnings);
/// The same with the World's animation library.
std::optional<vrx::Drm> loadOutfitModel(StreamedScene& state, const vrx::BigfileSet& archives, game::World& world,
                                        game::AnimLibrary& anims, std::vector<std::string>& warnings);

} // namespace qz::app
