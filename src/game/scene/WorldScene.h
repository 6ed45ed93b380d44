#pragma once

#include "game/scene/SceneState.h"
#include "scene/model/SceneData.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qz::vrx {
class BigfileSet;
}
namespace qz::game {
class World;
}

namespace qz::app {

/// Assembles the one render scene the game draws: every loaded unit at its
/// placement offset, the player's outfit (filtered by the appearance word),
/// one body model with gun and section parts per enemy, one model per
/// motorcycle in play, the weapons, grenade and grapple hook, the pieces of
/// every breakable of the loaded units (its piece models, in model space),
/// the effect textures, the gear lights and the persistent effect lights.
///
/// Unit scenes are cached in `state.unitScenes` (a unit without a streamed
/// scene gets one built from "pc-w\<unit>.drm"; its warnings are reported
/// once), models in `enemies.models`. Unchanged elements are moved out of
/// `previous` (the scene drawn now), which the caller then replaces with the
/// result. `playerMeshes` receives the outfit's result indices; the state's
/// and the enemy record's index lists, stamps and appearance word describe
/// the result.
///
/// Errors of unit scene building and model loading propagate; `previous` is
/// then emptied, so that the next build copies from the sources instead of
/// taking the husks the failed build left.
scene::SceneData buildWorldScene(StreamedScene& state, const vrx::BigfileSet& archives, const game::World& world,
                                 std::vector<size_t>& playerMeshes, EnemyMeshes& enemies,
                                 std::vector<std::string>& warnings, scene::SceneData& previous,
                                 const scene::Texture* effectTextures, size_t effectTextureCount);

/// The hash of the World's set of born objects: the entry count, then
/// h = h x 1099511628211 + entry (as u32) per entry in ascending order.
uint64_t bornHash(const std::set<int>& born);

/// The uid an effect texture of id `id` carries in the world scene.
constexpr uint64_t effectTextureUid(uint32_t id) { return uint64_t(id) | (uint64_t(1) << 63); }

} // namespace qz::app
