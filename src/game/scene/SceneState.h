#pragma once

// The game loop's world scene state: the cached unit scenes, the gear and
// outfit models, the index lists that describe the last built world scene,
// the change stamps, the hand-over of scenes from the unit streamer, and the
// enemy models with their per-frame posing work.

#include "scene/model/Light.h"
#include "scene/model/SceneData.h"
#include "scene/model/Vertex.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz::render {
class Renderer;
}
namespace qz::game {
class World;
}

namespace qz::app {

/// The range of one loaded unit's meshes in the last built world scene.
struct UnitMeshRange {
    int32_t first = 0;
    int32_t count = 0;
    friend bool operator==(const UnitMeshRange&, const UnitMeshRange&) = default;
};

/// Which weapon and hand one weapon mesh belongs to (read by the frame loop).
struct WeaponMount {
    int32_t weapon = 0;
    int32_t hand = 0;
};

/// One motorcycle of the last built world scene.
struct BikeMeshes {
    int32_t uid = 0;
    std::vector<size_t> meshes; ///< scene indices of its meshes
};

/// One piece of a breakable object of the last built world scene: drawn
/// where its body is once the object is broken, collapsed before.
struct PieceMeshes {
    int32_t uid = 0;            ///< the breakable's uid
    size_t piece = 0;           ///< index into its data's pieces
    std::vector<size_t> meshes; ///< scene indices of the piece's model
};

/// A scene known to the renderer: a weak reference and the renderer key.
struct RegisteredScene {
    std::weak_ptr<const scene::SceneData> scene;
    uint64_t key = 0;
};

/// The scene state from which the world scene is built and kept current.
/// Main thread only, except `decoded->scenes` (under its mutex).
struct StreamedScene {
    /// The hand-over of scenes from the unit loader to the main thread.
    struct Decoded {
        std::mutex mutex; ///< guards `scenes`
        /// Scenes posted by the loader and not yet taken by sync, in posting order.
        std::vector<std::shared_ptr<const scene::SceneData>> scenes;
    };

    /// Scene of each loaded unit, by unit name; built or adopted once per unit.
    std::map<std::string, std::shared_ptr<const scene::SceneData>> unitScenes;
    std::vector<UnitMeshRange> unitMeshRanges; ///< per loaded unit, in the World's order
    scene::SceneData outfit;                   ///< the player's outfit model
    scene::SceneData weapons;                  ///< meshes of the player's weapons
    std::vector<WeaponMount> weaponMounts;     ///< one per weapon mesh
    std::vector<size_t> weaponMeshes;          ///< last scene's indices of the weapon meshes
    scene::SceneData grenade;
    std::vector<size_t> grenadeMeshes;
    scene::SceneData grappleHook;
    std::vector<size_t> grappleHookMeshes;
    std::vector<scene::Light> gearLights;      ///< the flashlight's lights
    std::vector<scene::Light> effectLights;    ///< scene lights of the persistent effect lights
    uint64_t effectLightHash = 0;              ///< hash of those lights
    std::vector<BikeMeshes> bikes;
    /// The pieces of the loaded units' breakables, in uid and piece order.
    std::vector<PieceMeshes> breakablePieces;
    /// The World's four change counters as of the last build: unit layout,
    /// a second counter (always 0), light switches, portable objects.
    std::array<uint64_t, 4> worldStamps{};
    uint64_t bornHash = 0;                     ///< hash of the World's born set
    int32_t appearance = 0;                    ///< the appearance word used for the outfit
    std::string outfitName;                    ///< the outfit `outfit` holds
    std::shared_ptr<Decoded> decoded = std::make_shared<Decoded>();
    /// Every scene the renderer knows, by the scene's address.
    std::map<const scene::SceneData*, RegisteredScene> registered;
    uint64_t nextSourceKey = 1;                ///< key of the next registration

    /// Takes the posted scenes, releases from the renderer every registered
    /// scene nobody holds any more and registers every live scene (posted
    /// ones, then the unit scenes) that is not registered yet, under keys
    /// 1, 2, 3, ... that are never reused. Main thread only.
    void sync(render::Renderer& renderer);
};

/// One mesh of an enemy's section parts in the world scene.
struct SectionMesh {
    size_t section = 0;                    ///< index of the part in the type's part list
    size_t mesh = 0;                       ///< scene index
    const scene::Mesh* source = nullptr;   ///< the mesh in the cached section model
};

/// One mesh to skin this frame.
struct PoseJob {
    static constexpr size_t kNoSkin = std::numeric_limits<size_t>::max();
    size_t mesh = 0;             ///< scene index and the renderer's key
    size_t skinSet = kNoSkin;    ///< index into EnemyMeshes::skinSets; kNoSkin: moved rigidly
    glm::mat4 model{1.0f};
    const scene::Mesh* source = nullptr; ///< when set, vertices come from here
};

/// The enemy models of the world scene and their per-frame posing.
struct EnemyMeshes {
    /// Model cache: object name, "gun:" + gun name, "chunk:" + name + ":" + model.
    std::map<std::string, scene::SceneData> models;
    std::vector<std::vector<size_t>> bodyMeshes;      ///< per enemy
    std::vector<int64_t> gunMeshes;                   ///< per enemy, -1 none
    std::vector<std::vector<SectionMesh>> sectionMeshes; ///< per enemy
    std::vector<PoseJob> jobs;                        ///< this frame's
    std::vector<std::vector<glm::mat4>> skinSets;     ///< this frame's, per posed enemy
    std::vector<std::vector<scene::Vertex>> outputs;  ///< one per job, grown only

    /// Poses every enemy in or near the view and writes its meshes'
    /// vertices to the renderer. `alpha` interpolates between the previous
    /// and the current tick; `fovDeg` is the vertical field of view and
    /// `aspect` width / height. Skinning runs on the calling thread plus
    /// workers (enemyPoseThreads of the job count and `hardwareThreads`).
    void pose(const game::World& world, double alpha, const scene::SceneData& scene,
              render::Renderer& renderer, glm::vec3 camera, glm::vec3 lookAt, float fovDeg, float aspect,
              unsigned hardwareThreads = std::thread::hardware_concurrency());
};

} // namespace qz::app
