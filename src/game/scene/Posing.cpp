#include "base/Angles.h"
#include "game/scene/MeshIndices.h"
#include "game/scene/SceneState.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Pose.h"
#include "game/world/World.h"
#include "render/Renderer.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace qz::app {

namespace {

constexpr unsigned kMaxPoseThreads = 8;

/// Runs job(j) for every j below `count` on the calling thread and
/// `threads` - 1 workers that share an atomic index; all joined on return.
template <typename Job>
void runJobs(unsigned threads, size_t count, const Job& job) {
    std::atomic<size_t> next{0};
    auto loop = [&] {
        for (size_t j = next.fetch_add(1); j < count; j = next.fetch_add(1)) job(j);
    };
    std::vector<std::jthread> workers;
    workers.reserve(threads > 1 ? threads - 1 : 0);
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(loop);
    loop();
}

bool sameMatrices(const std::vector<glm::mat4>& a, const std::vector<glm::mat4>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (!(a[i][c][r] == b[i][c][r])) return false;
    return true;
}

bool sameParameters(const std::vector<glm::vec4>& a, const std::vector<glm::vec4>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 4; ++k)
            if (!(a[i][k] == b[i][k])) return false;
    return true;
}

/// Whether the mesh of a section entry tagged `model` is the one drawn now.
bool sectionShown(const game::World& world, const SectionKey& key) {
    auto definition = world.uber().blocks().find(key.uid);
    auto states = world.uber().states().find(key.uid);
    if (definition != world.uber().blocks().end() && definition->second && states != world.uber().states().end() &&
        key.section >= 0 && size_t(key.section) < definition->second->sections.size() &&
        size_t(key.section) < states->second.sections.size()) {
        const int def = int(definition->second->sections[size_t(key.section)].model);
        const int live = states->second.sections[size_t(key.section)].modelOverride;
        if (live >= 0) return (key.model >= 0 && key.model == live) || (key.model < 0 && def == live);
        return key.model < 0 || key.model == def;
    }
    return key.model < 0;
}

} // namespace

float wrapAngle(float x) {
    float r = std::fmod(x, kTwoPi);
    if (r < 0.0f) r += kTwoPi;
    return r;
}

float blendAngle(float previous, float current, float alpha) {
    return previous + (wrapAngle(current - previous + kPi) - kPi) * alpha;
}

unsigned enemyPoseThreads(size_t jobs, unsigned hardwareThreads) {
    const size_t wanted = jobs == 0 ? 1 : std::min<size_t>(jobs, kMaxPoseThreads);
    const unsigned hw = hardwareThreads == 0 ? 1 : hardwareThreads;
    return unsigned(std::min<size_t>(wanted, hw));
}

unsigned bendPoseThreads(size_t meshes, unsigned hardwareThreads) {
    const size_t wanted = meshes <= 15 ? 1 : std::min<size_t>(meshes / 16, kMaxPoseThreads);
    const unsigned hw = hardwareThreads == 0 ? 1 : hardwareThreads;
    return unsigned(std::min<size_t>(wanted, hw));
}

void EnemyMeshes::pose(const game::World& world, double alpha, const scene::SceneData& scene,
                       render::Renderer& renderer, glm::vec3 camera, glm::vec3 lookAt, float fovDeg, float aspect,
                       unsigned hardwareThreads) {
    jobs.clear();
    skinSets.clear();
    const glm::vec3 direction = glm::normalize(lookAt - camera);
    const float halfAngle =
        std::atan(std::tan(std::min(fovDeg, 179.0f) * kDegToRad * 0.5f) * std::sqrt(aspect * aspect + 1.0f));
    const float a = float(alpha);

    const std::vector<std::unique_ptr<game::ai::Enemy>>& live = world.enemies().enemies;
    for (size_t i = 0; i < live.size() && i < bodyMeshes.size(); ++i) {
        const game::ai::Enemy* enemy = live[i].get();
        const game::ai::EnemyType& type = *enemy->type;
        const game::ai::EnemyState& now = enemy->state;
        const game::ai::EnemyState& before = enemy->prev;
        const glm::vec3 position = before.pos * (1.0f - a) + now.pos * a;
        const float yaw = blendAngle(before.yaw, now.yaw, a);
        const float pitch = before.tip * (1.0f - a) + now.tip * a;

        if (fovDeg < 180.0f) {
            const float d = glm::distance(camera, position);
            if (d > 1500.0f &&
                std::acos(std::clamp(glm::dot(direction, (position - camera) / d), -1.0f, 1.0f)) >
                    std::asin(400.0f / d) + halfAngle)
                continue;
        }

        const std::vector<glm::mat4> bones = enemy->blendedBones(a);
        const size_t skinSet = skinSets.size();
        skinSets.push_back(anim::skinMatrices(type.skeleton, bones.data(), bones.size()));
        const glm::mat4 model = game::ai::enemyTransform(position, yaw, pitch, now.tilt);
        const bool partsMode =
            now.ragdollPhase == 4 && i < sectionMeshes.size() && !sectionMeshes[i].empty() && !bones.empty();

        for (size_t m : bodyMeshes[i]) {
            if (partsMode)
                jobs.push_back({m, PoseJob::kNoSkin, model * glm::scale(glm::mat4(1.0f), glm::vec3(0.0001f)), nullptr});
            else
                jobs.push_back({m, skinSet, model, nullptr});
        }
        if (partsMode)
            for (const SectionMesh& part : sectionMeshes[i]) {
                // A broken body's part sits at its chunk piece once the
                // physics has handed the pieces over, else at its bone.
                if (part.section < now.pieces.size())
                    jobs.push_back({part.mesh, PoseJob::kNoSkin, model * now.pieces[part.section], part.source});
                else if (part.section < bones.size())
                    jobs.push_back({part.mesh, PoseJob::kNoSkin, model * bones[part.section], part.source});
            }
        if (i < gunMeshes.size() && gunMeshes[i] != -1) {
            const int32_t bone = type.muzzleBone;
            if (bone >= 0 && size_t(bone) < bones.size())
                jobs.push_back({size_t(gunMeshes[i]), PoseJob::kNoSkin, model * bones[size_t(bone)] * type.muzzleMatrix,
                                nullptr});
        }
    }

    if (outputs.size() < jobs.size()) outputs.resize(jobs.size());
    runJobs(enemyPoseThreads(jobs.size(), hardwareThreads), jobs.size(), [&](size_t j) {
        const PoseJob& job = jobs[j];
        const scene::Mesh* mesh = job.source;
        if (!mesh && job.mesh < scene.meshes.size()) mesh = &scene.meshes[job.mesh];
        if (!mesh) {
            outputs[j].clear();
            return;
        }
        if (job.skinSet == PoseJob::kNoSkin)
            mesh->skin(nullptr, 0, outputs[j], job.model);
        else
            mesh->skin(skinSets[job.skinSet].data(), skinSets[job.skinSet].size(), outputs[j], job.model);
    });
    for (size_t j = 0; j < jobs.size(); ++j) renderer.updateVertices(jobs[j].mesh, outputs[j].data(), outputs[j].size());
}

void poseMotorcycles(const game::World& world, const std::vector<BikeMeshes>& bikes, const scene::SceneData& scene,
                     render::Renderer& renderer, std::vector<scene::Vertex>& buffer, double alpha) {
    const float a = float(alpha);
    for (const BikeMeshes& entry : bikes) {
        const std::optional<glm::mat4> transform = world.bikes().bikeTransform(entry.uid, alpha, world.bikeView());
        if (world.bikes().table().empty()) return;
        const game::Bike* bike = world.bikes().find(entry.uid);
        if (!bike || !transform) continue;
        const game::Bike& state = *bike;
        for (size_t m : entry.meshes) {
            if (m >= scene.meshes.size()) continue;
            const scene::Mesh& mesh = scene.meshes[m];
            if (mesh.skeleton < 0 || size_t(mesh.skeleton) >= scene.skeletons.size()) continue;
            const scene::Skeleton& skeleton = scene.skeletons[size_t(mesh.skeleton)];
            anim::Pose pose = anim::restPose(skeleton);
            if (pose.size() >= 9) {
                const float steer = state.prevSteer * (1.0f - a) + state.steer * a;
                const float front = blendAngle(state.prevWheelAngle, state.wheelAngle, a);
                const float rear = blendAngle(state.prevRearWheelAngle, state.rearWheelAngle, a);
                pose[5].rotation = glm::vec3(wrapAngle(front + kPi) - kPi, 0.0f, 0.0f);
                pose[8].rotation = glm::vec3(wrapAngle(rear + kPi) - kPi, 0.0f, 0.0f);
                pose[3].rotation = steer * glm::vec3(0.0f, 0.5878755f, 0.80895144f);
            }
            const std::vector<glm::mat4> bones = anim::boneMatrices(skeleton, pose.data(), pose.size());
            const std::vector<glm::mat4> skin = anim::skinMatrices(skeleton, bones.data(), bones.size());
            mesh.skin(skin.data(), skin.size(), buffer, *transform);
            renderer.updateVertices(m, buffer.data(), buffer.size());
        }
    }
}

void BendMeshes::pose(const game::World& world, const scene::SceneData& scene, render::Renderer& renderer,
                      glm::vec3 camera, unsigned hardwareThreads) {
    if (lastTick == world.ticks()) return;
    lastTick = world.ticks();
    const float limit =
        std::max(20000.0f, std::max(scene.environment.fogFar, scene.environment.waterFogFar));

    dirty.clear();
    for (size_t i = 0; i < entries.size() && i < parameters.size(); ++i) {
        const game::BendSim& bend = world.water().bend();
        auto found = bend.instanceIndex_.find(entries[i].uid);
        if (found == bend.instanceIndex_.end() || found->second >= bend.instances_.size()) continue;
        const std::vector<glm::vec4>& current = bend.instances_[found->second].bones;
        if (current.empty() || sameParameters(parameters[i], current)) continue;
        if (entries[i].mesh >= scene.meshes.size()) continue;
        const glm::vec3 at(scene.meshes[entries[i].mesh].transform[3]);
        if (glm::distance(camera, at) > limit) continue;
        parameters[i] = current;
        dirty.push_back(i);
    }

    if (outputs.size() < dirty.size()) outputs.resize(dirty.size());
    runJobs(bendPoseThreads(dirty.size(), hardwareThreads), dirty.size(), [&](size_t j) {
        const size_t e = dirty[j];
        const scene::Mesh& mesh = scene.meshes[entries[e].mesh];
        const std::vector<glm::vec4>& bend = parameters[e];
        std::vector<scene::Vertex>& out = outputs[j];
        out = mesh.vertices;
        for (size_t v = 0; v < out.size() && v < mesh.extraInputs.size(); ++v) {
            const size_t bone = v < mesh.skinWeights.size() ? mesh.skinWeights[v].bones[0] : 0;
            if (bone >= bend.size()) continue;
            const glm::vec4 p = bend[bone];
            const std::array<glm::vec4, 3>& r = mesh.extraInputs[v];
            glm::vec3& pos = out[v].position;
            const float l = p.x * pos.x + p.z;
            const float m = p.y * pos.y + p.w;
            pos.x += r[0].x * l + r[1].x * l * l + r[2].x * m + r[0].w * m * m;
            pos.y += r[0].y * l + r[1].y * l * l + r[2].y * m + r[1].w * m * m;
            pos.z += r[0].z * l + r[1].z * l * l + r[2].z * m + r[2].w * m * m;
        }
    });
    for (size_t j = 0; j < dirty.size(); ++j)
        renderer.updateVertices(entries[dirty[j]].mesh, outputs[j].data(), outputs[j].size());
}

void ObjectMeshes::pose(const game::World& world, const scene::SceneData& scene, render::Renderer& renderer) {
    const glm::mat4 identity(1.0f);
    for (const auto& [key, meshes] : sections) {
        bool hidden = false;
        const std::optional<glm::mat4> transform =
            world.uber().uberSectionTransform(key.uid, key.section, &hidden, world.uberView());
        const bool collapsed = hidden || hiddenUids.contains(key.uid) || !sectionShown(world, key);
        std::vector<glm::mat4> matrices;
        if (collapsed) {
            matrices.push_back(glm::mat4(0.0f));
        } else {
            const glm::mat4 model = transform.value_or(identity);
            const std::vector<glm::mat4>* posed = world.uber().keptUberSectionPose(key.uid, key.section);
            if (posed && !posed->empty()) {
                for (const glm::mat4& bone : *posed) matrices.push_back(model * bone);
            } else {
                matrices.push_back(model);
            }
        }
        auto last = sectionPoses.find(key);
        if (last != sectionPoses.end() && sameMatrices(last->second, matrices)) continue;

        for (size_t m : meshes) {
            if (m >= scene.meshes.size()) continue;
            const scene::Mesh& mesh = scene.meshes[m];
            if (collapsed) {
                // An empty mesh has no vertex 0 to collapse onto.
                if (mesh.vertices.empty()) continue;
                mesh.skin(nullptr, 0, scratch, identity);
                const glm::vec3 point = scratch.front().position;
                for (scene::Vertex& vertex : scratch) vertex.position = point;
            } else if (matrices.size() == 1 || mesh.skinWeights.empty()) {
                mesh.skin(nullptr, 0, scratch, matrices.front());
            } else {
                mesh.skin(matrices.data(), matrices.size(), scratch, identity);
            }
            renderer.updateVertices(m, scratch.data(), scratch.size());
        }
        sectionPoses[key] = std::move(matrices);
    }
    // Plain objects the physics step moves (loose or hinged), relative to
    // their placement as the sections are.
    for (const auto& [uid, transforms] : dynamicObjects(world.dynamicObjectsView())) {
        const auto meshes = introMeshes.find(uid);
        const script::Object* o = world.script().findObject(uid);
        if (meshes == introMeshes.end() || !o || world.uber().hasState(uid) || transforms.size() != 1) continue;
        const glm::mat4 model = glm::inverse(o->placementMatrix()) * transforms.front();
        const auto last = introTransforms.find(uid);
        if (last != introTransforms.end() && sameMatrices({last->second}, {model})) continue;
        for (size_t m : meshes->second) {
            if (m >= scene.meshes.size()) continue;
            scene.meshes[m].skin(nullptr, 0, scratch, model);
            renderer.updateVertices(m, scratch.data(), scratch.size());
        }
        introTransforms[uid] = model;
    }
}

} // namespace qz::app
