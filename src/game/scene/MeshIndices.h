#pragma once

#include "scene/model/SceneData.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace qz::render {
class Renderer;
}
namespace qz::game {
class World;
}

namespace qz::app {

/// One uber section (and alternative model) of a placed object.
struct SectionKey {
    int32_t uid = 0;
    int32_t section = 0;
    int32_t model = -1; ///< -1 when the mesh name has no model tag
    friend auto operator<=>(const SectionKey&, const SectionKey&) = default;
};

/// The world scene's meshes of placed objects and uber sections, found by
/// their name tags after every upload, and the posing state of the sections.
struct ObjectMeshes {
    std::map<int32_t, std::vector<size_t>> introMeshes;       ///< tagged with the uid, no section
    std::map<int32_t, glm::mat4> introTransforms;             ///< the frame loop's; cleared by rebuild
    std::set<int32_t> hiddenUids;                             ///< section meshes collapsed
    std::set<int32_t> collapsedUids;                          ///< the frame loop's; cleared by rebuild
    std::map<SectionKey, std::vector<size_t>> sections;       ///< meshes of one section and model
    std::map<SectionKey, std::vector<glm::mat4>> sectionPoses; ///< the matrices last applied
    std::vector<scene::Vertex> scratch;

    /// Indexes `meshes` by their " @intro ", " @section " and " @model " tags
    /// and forgets everything posed or hidden before.
    void rebuild(const std::vector<scene::Mesh>& meshes);
    /// Poses the uber sections whose matrices changed: shown ones by the
    /// section transform (and the section's pose), hidden ones and models
    /// not live collapsed to one point.
    void pose(const game::World& world, const scene::SceneData& scene, render::Renderer& renderer);
};

/// The bending meshes of the world scene (tagged meshes with extra inputs).
struct BendMeshes {
    struct Entry {
        int32_t uid = 0;
        size_t mesh = 0;
    };
    std::vector<Entry> entries;
    std::vector<std::vector<glm::vec4>> parameters; ///< per entry, as last posed
    uint64_t lastTick = std::numeric_limits<uint64_t>::max();
    std::vector<size_t> dirty;                      ///< entries posed this tick
    std::vector<std::vector<scene::Vertex>> outputs; ///< one per dirty entry, grown only

    void rebuild(const std::vector<scene::Mesh>& meshes);
    /// Once per World tick: bends the meshes whose parameters changed and
    /// that lie within the fog limit of `camera`, on the calling thread plus
    /// workers (bendPoseThreads), and writes them to the renderer.
    void pose(const game::World& world, const scene::SceneData& scene, render::Renderer& renderer, glm::vec3 camera,
              unsigned hardwareThreads = std::thread::hardware_concurrency());
};

/// Threads (the caller included) that skin `jobs` enemy meshes on a machine
/// of `hardwareThreads` (0 read as 1): one per job up to 8.
unsigned enemyPoseThreads(size_t jobs, unsigned hardwareThreads);
/// Threads that bend `meshes` meshes: one below 16, one per 16 up to 8.
unsigned bendPoseThreads(size_t meshes, unsigned hardwareThreads);

struct BikeMeshes;
/// Poses every motorcycle of `bikes` at `alpha`: its skeleton's rest pose
/// with the steering (bone 3) and wheel (bones 5 and 8) angles blended
/// between the ticks, placed by the bike's transform, into `buffer` and on
/// to the renderer.
void poseMotorcycles(const game::World& world, const std::vector<BikeMeshes>& bikes, const scene::SceneData& scene,
                     render::Renderer& renderer, std::vector<scene::Vertex>& buffer, double alpha);

/// fmod(x, 2 pi) in single precision, plus 2 pi when negative.
float wrapAngle(float x);
/// The short-way blend from `previous` to `current` at `alpha`.
float blendAngle(float previous, float current, float alpha);

} // namespace qz::app
