#pragma once

// The render scene the game draws and how it follows the world: the scene
// key that decides a rebuild and upload, the rebuild itself, and the CPU
// posing of every animated mesh of the uploaded scene each drawn frame.

#include "base/Given.h"
#include "game/scene/EffectsView.h"
#include "game/scene/MeshIndices.h"
#include "game/scene/SceneState.h"
#include "vrx/Drm.h"
#include "scene/model/Light.h"
#include "scene/model/SceneData.h"
#include "scene/model/Vertex.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz::vrx {
class BigfileSet;

}
namespace qz::game {
class World;
}
namespace qz::render {
class Renderer;
}

namespace qz::app {

/// The render scene and everything recorded with it. Owned by the game
/// loop for the whole run; main thread only.
struct RenderSceneState {
    /// Recorded stamps that never match, so the first frame builds.
    RenderSceneState();

    scene::SceneData scene;        ///< the uploaded scene, replaced on every rebuild
    StreamedScene streamed;        ///< unit scenes, outfit, gear, the recorded key
    std::vector<size_t> playerMeshes;
    EnemyMeshes enemies;
    ObjectMeshes objects;          ///< placed objects' and uber sections' meshes
    BendMeshes bends;
    std::vector<scene::Light> sceneLights; ///< from the effect lights at the last rebuild
    std::vector<std::string> loadWarnings; ///< accumulated; shown as a count
    /// Per object uid, the bone matrices its meshes were last posed with.
    std::map<int32_t, std::vector<glm::mat4>> poseCache;
    std::set<int32_t> uberSet;     ///< objects whose meshes the uber posing owns
    std::set<int32_t> hiddenSet;   ///< objects whose meshes were collapsed
    /// Per uber-set object, the matrices its own meshes (those of its main
    /// section) were last posed with.
    std::map<int32_t, std::vector<glm::mat4>> uberMainPoses;
    /// Per breakable piece (uid, piece), the matrix its meshes were last
    /// posed with; all zero: collapsed (the breakable is not broken).
    std::map<std::pair<int32_t, size_t>, glm::mat4> piecePoses;
    std::vector<scene::Vertex> scratch;
    std::vector<scene::Vertex> bikeScratch;
    uint64_t rebuilds = 0;         ///< rebuild attempts so far (statistics)
};

/// What the refresh calls of parts outside the scene code. The Given hooks
/// must be named by whoever builds it (nullptr where a part is absent).
struct RefreshHooks {
    /// Loads the outfit the world wears when it differs from the held one
    /// (loadOutfitModel); returns the loaded file. nullptr: no outfit check.
    Given<std::function<std::optional<vrx::Drm>(StreamedScene&, std::vector<std::string>& warnings)>> loadOutfit;
    /// Loads a loaded outfit file's sound bank into the mixer (audio on only).
    Given<std::function<void(const vrx::Drm&)>> loadOutfitBank;
    /// The effects of the loaded units (EffectsView::loadUnits); nullptr:
    /// none are loaded.
    Given<std::function<void(std::vector<std::string>& warnings)>> loadUnitEffects;
    /// Time in nanoseconds for the timing line; empty: a steady clock.
    std::function<uint64_t()> clockNs{};
    /// Receives each diagnostic line (newline included); empty: stderr.
    std::function<void(const std::string&)> log{};
};

/// Steps 1 to 4 of the refresh: the outfit check, the streamer hand-over,
/// the key comparison and, when the key changed, the rebuild and upload with
/// its timing line ("qz-game: tick N stream scene A ms, upload B ms"). A
/// failed rebuild prints "qz-game: streaming the render scene failed: TEXT"
/// and is not tried again until the key changes. Returns whether a rebuild
/// was attempted (the caller then prints the world's warnings).
bool refreshRenderScene(RenderSceneState& state, const vrx::BigfileSet& archives, game::World& world,
                        render::Renderer& renderer, EffectsView& effects, const RefreshHooks& hooks);

/// Prints every queued world warning as "qz-game: warning: TEXT" and clears
/// the list; called after a rebuild attempt only.
void printWorldWarnings(game::World& world, const std::function<void(const std::string&)>& log);

/// The grapple while it is out: its anchor and rope points (anchor side first).
struct GrappleView {
    glm::vec3 anchor{0.0f};
    std::vector<glm::vec3> ropePoints;
};

/// The world's grapple while it is out (the player's rope holds an object:
/// its target uid is not 0): the anchor and the rope's bends in use, anchor
/// side first; none while no grapple is out. The rope meshes and the
/// frame's grapple line both follow it.
std::optional<GrappleView> grappleView(const game::World& world);

/// What the posing reads besides the world and the scene: the frame's view
/// values, and callables into the game's other parts that the game loop
/// sets. The Given ones must be named by whoever builds it (nullptr for
/// none); the others, left empty, stand for the default their comment names.
struct PoseInputs {
    double alpha = 0.0;         ///< fraction of a tick since the last tick
    glm::vec3 eye{0.0f};        ///< the interpolated camera eye and target
    glm::vec3 target{0.0f};
    float fovDeg = 60.0f;       ///< the world's setting; 360 with "--camera" or a new renderer
    float aspect = 1.0f;        ///< width / height of the first window-size reading
    /// The weapon mount of (weapon, hand): bone index and local transform;
    /// nullptr: no mount, every weapon mesh hidden.
    Given<std::function<std::optional<std::pair<int32_t, glm::mat4>>(int32_t weapon, int32_t hand)>> weaponMount;
    /// Whether an object's fade is still running (effects view fade table);
    /// nullptr: none runs.
    Given<std::function<bool(int32_t uid)>> fading;
    /// Stops the effects of an object whose meshes are hidden; nullptr: none stopped.
    Given<std::function<void(int32_t uid)>> removeOwner;
    /// The positions of the grenades in flight, in the world's order;
    /// nullptr: none.
    Given<std::function<std::vector<glm::vec3>()>> grenadePositions;
    /// The world-space bone matrices of a script object; empty result: none.
    /// Empty: the script runtime's objectBoneMatrices.
    std::function<std::vector<glm::mat4>(int32_t uid)> objectBoneMatrices{};
    /// The world's set of removed objects, ascending; empty: none. The game
    /// leaves it empty, since nothing in the world adds a uid to that set
    /// (broken breakables and spent uber objects are hidden from their own
    /// states instead).
    std::function<std::set<int32_t>()> removedObjects{};
};

/// Poses every animated mesh of the uploaded scene in this order: player,
/// enemies, motorcycles, script objects, bending meshes, weapons, grenades,
/// grapple ropes, removed objects, spent uber objects, the uber set (whose
/// own meshes are drawn as their main section, the first of model 0), the
/// uber sections; each posed mesh goes to Renderer::updateVertices.
void poseScene(RenderSceneState& state, const game::World& world, render::Renderer& renderer,
               const PoseInputs& inputs);

/// Poses one script object's meshes with its bone matrices (none: back to
/// its rest pose) unless they equal the ones it was last posed with, and
/// keeps them in the pose cache; an object without a cache entry and without
/// matrices is left alone. True when its meshes were sent.
bool poseScriptObject(RenderSceneState& state, render::Renderer& renderer, int32_t uid,
                      std::vector<glm::mat4> matrices);

/// The rope mesh's model matrix: origin at `anchor`, model y from `end`
/// towards the anchor, never scaled.
glm::mat4 ropeMatrix(glm::vec3 anchor, glm::vec3 end);

/// After an upload of a rebuilt scene, which draws every mesh from its
/// scene vertices (the renderer keeps no mesh whose vertices were posed):
/// the meshes of the hidden set and the uber set are collapsed again and
/// the pose caches are emptied, so every script object and breakable piece
/// is posed again.
void reposeAfterUpload(RenderSceneState& state, render::Renderer& renderer);

/// Copies `source` with every position set to `to` (hidden or collapsed).
void collapseVertices(const std::vector<scene::Vertex>& source, glm::vec3 to, std::vector<scene::Vertex>& out);

} // namespace qz::app
