#include "app/frame/SceneRefresh.h"

#include "formats/anim/BoneMatrices.h"
#include "formats/level/UberObject.h"
#include "game/anim/AnimLibrary.h"
#include "game/scene/WorldScene.h"
#include "game/world/World.h"
#include "game/world/pose/InterpolatedPose.h"
#include "render/Renderer.h"
#include "transform/Transforms.h"
#include "vrx/Drm.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

namespace qz::app {

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

using Log = std::function<void(const std::string&)>;

void emit(const Log& log, const std::string& line) {
    if (log)
        log(line);
    else
        std::fputs(line.c_str(), stderr);
}

std::string printed(const char* format, auto... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(size_t(std::max(n, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

uint64_t now(const RefreshHooks& hooks) {
    if (hooks.clockNs) return hooks.clockNs();
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

std::array<uint64_t, 4> worldRevisions(const game::World& world) {
    return {uint64_t(world.units().generation()), world.enemies().generation, world.lightSwitches().lightRevision(),
            world.portables().portableChanges()};
}

/// The current key, computing the hashes only when the revisions match.
bool keyMatches(const StreamedScene& streamed, const game::World& world, EffectsView& effects) {
    if (worldRevisions(world) != streamed.worldStamps) return false;
    if (bornHash(world.progress().born()) != streamed.bornHash) return false;
    if (world.appearance().appearanceFlags(world.player().current.waterIndex) != streamed.appearance) return false;
    return effects.refreshHash() == streamed.effectLightHash;
}

void sendVertices(render::Renderer& renderer, size_t mesh, const std::vector<scene::Vertex>& vertices) {
    renderer.updateVertices(mesh, vertices.data(), vertices.size());
}

void hideMesh(const RenderSceneState& state, render::Renderer& renderer, size_t mesh, glm::vec3 to,
              std::vector<scene::Vertex>& scratch) {
    if (mesh >= state.scene.meshes.size()) return;
    collapseVertices(state.scene.meshes[mesh].vertices, to, scratch);
    sendVertices(renderer, mesh, scratch);
}

void poseRigid(const RenderSceneState& state, render::Renderer& renderer, size_t mesh, const glm::mat4& model,
               std::vector<scene::Vertex>& scratch) {
    if (mesh >= state.scene.meshes.size()) return;
    state.scene.meshes[mesh].skin(nullptr, 0, scratch, model);
    sendVertices(renderer, mesh, scratch);
}

std::vector<glm::mat4> bonesAt(const game::World& world, const PoseInputs& in) {
    return world.pose().playerBonesAt(in.alpha);
}

glm::mat4 playerModel(const game::World& world, double alpha) {
    const game::PlayerState s = game::interpolatedPlayerState(world.previousPlayer(), world.player().current, alpha);
    return transform::worldMatrix(s.position, s.yaw, s.bodyPitch, s.bodyRoll);
}

void posePlayer(RenderSceneState& state, const game::World& world, render::Renderer& renderer,
                const PoseInputs& in) {
    if (state.playerMeshes.empty() || !world.anims()) return;
    const std::vector<glm::mat4> bones = bonesAt(world, in);
    const std::vector<glm::mat4> skin = anim::skinMatrices(world.anims()->skeleton, bones.data(), bones.size());
    const glm::mat4 model = playerModel(world, in.alpha);
    const auto& wet = world.water().wetness().bones;
    for (size_t mesh : state.playerMeshes) {
        if (mesh >= state.scene.meshes.size()) continue;
        const scene::Mesh& source = state.scene.meshes[mesh];
        source.skin(skin.data(), skin.size(), state.scratch, model);
        const size_t n = std::min(source.skinWeights.size(), state.scratch.size());
        for (size_t i = 0; i < n; ++i) {
            const scene::SkinWeight& sw = source.skinWeights[i];
            float w = 0.0f;
            for (size_t k = 0; k < 4; ++k) {
                const size_t bone = sw.bones[k];
                if (bone > 159) continue;
                w += float(sw.weights[k]) * (bone < wet.size() ? wet[bone] : 0.0f);
            }
            state.scratch[i].vertexColour = uint32_t(std::lroundf(std::min(w, 255.0f)));
        }
        sendVertices(renderer, mesh, state.scratch);
    }
}

bool sameMatrices(const std::vector<glm::mat4>& a, const std::vector<glm::mat4>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (a[i][c][r] != b[i][c][r]) return false;
    return true;
}

void poseScriptObjects(RenderSceneState& state, const game::World& world, render::Renderer& renderer,
                       const PoseInputs& in) {
    for (const script::Object& object : world.script().objects()) {
        if (!state.objects.introMeshes.contains(object.uid) || state.uberSet.contains(object.uid)) continue;
        std::vector<glm::mat4> matrices = in.objectBoneMatrices
                                              ? in.objectBoneMatrices(object.uid)
                                              : world.script().objectBoneMatrices(object).value_or(std::vector<glm::mat4>{});
        poseScriptObject(state, renderer, object.uid, std::move(matrices));
    }
}

void poseWeapons(RenderSceneState& state, const game::World& world, render::Renderer& renderer,
                 const PoseInputs& in) {
    const std::vector<size_t>& meshes = state.streamed.weaponMeshes;
    if (meshes.empty()) return;
    const std::vector<glm::mat4> bones = bonesAt(world, in);
    const glm::mat4 model = playerModel(world, in.alpha);
    for (size_t i = 0; i < meshes.size(); ++i) {
        std::optional<std::pair<int32_t, glm::mat4>> mount;
        if (i < state.streamed.weaponMounts.size() && in.weaponMount)
            mount = in.weaponMount(state.streamed.weaponMounts[i].weapon, state.streamed.weaponMounts[i].hand);
        if (mount && mount->first >= 0 && size_t(mount->first) < bones.size())
            poseRigid(state, renderer, meshes[i], model * bones[size_t(mount->first)] * mount->second, state.scratch);
        else
            hideMesh(state, renderer, meshes[i], glm::vec3(0.0f), state.scratch);
    }
}

void poseGrenades(RenderSceneState& state, render::Renderer& renderer, const PoseInputs& in) {
    const std::vector<size_t>& meshes = state.streamed.grenadeMeshes;
    if (meshes.empty()) return;
    const std::vector<glm::vec3> flying = in.grenadePositions ? in.grenadePositions() : std::vector<glm::vec3>{};
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (i < flying.size()) {
            glm::mat4 model(1.0f);
            model[3] = glm::vec4(flying[i], 1.0f);
            poseRigid(state, renderer, meshes[i], model, state.scratch);
        } else {
            hideMesh(state, renderer, meshes[i], glm::vec3(0.0f), state.scratch);
        }
    }
}

void poseRopes(RenderSceneState& state, const game::World& world, render::Renderer& renderer) {
    const std::vector<size_t>& meshes = state.streamed.grappleHookMeshes;
    if (meshes.empty()) return;
    const std::optional<GrappleView> grapple = grappleView(world);
    const bool shown = grapple && world.player().current.state != game::player_state::kGrapplePull;
    for (size_t mesh : meshes) {
        if (!shown) {
            hideMesh(state, renderer, mesh, glm::vec3(0.0f), state.scratch);
            continue;
        }
        const glm::vec3 end = grapple->ropePoints.empty()
                                  ? world.previousPlayer().position + glm::vec3(0.0f, 0.0f, 400.0f)
                                  : grapple->ropePoints.front();
        poseRigid(state, renderer, mesh, ropeMatrix(grapple->anchor, end), state.scratch);
    }
}

/// Collapses every mesh of `meshes` onto its own first vertex.
void collapseMeshes(RenderSceneState& state, render::Renderer& renderer, const std::vector<size_t>& meshes) {
    for (size_t mesh : meshes) {
        if (mesh >= state.scene.meshes.size() || state.scene.meshes[mesh].vertices.empty()) continue;
        hideMesh(state, renderer, mesh, state.scene.meshes[mesh].vertices.front().position, state.scratch);
    }
}

/// Whether the object mesh index holds uber section meshes of `uid`.
bool hasSectionMeshes(const ObjectMeshes& objects, int32_t uid) {
    const auto first = objects.sections.lower_bound(SectionKey{uid, std::numeric_limits<int32_t>::min(),
                                                               std::numeric_limits<int32_t>::min()});
    return first != objects.sections.end() && first->first.uid == uid;
}

/// Hides an object that is gone (removed, or its uber sections spent) once
/// its fade is over: it joins the hidden set, its uber sections are left
/// collapsed to the section posing (the index's hidden uids), and, the
/// first time only, its effects stop and its own meshes collapse.
void hideGoneObject(RenderSceneState& state, render::Renderer& renderer, const PoseInputs& in, int32_t uid) {
    const auto meshes = state.objects.introMeshes.find(uid);
    const bool own = meshes != state.objects.introMeshes.end();
    if (!own && !hasSectionMeshes(state.objects, uid)) return;
    if (in.fading && in.fading(uid)) return;
    if (!state.hiddenSet.insert(uid).second) return;
    state.objects.hiddenUids.insert(uid);
    if (in.removeOwner) in.removeOwner(uid);
    if (own) collapseMeshes(state, renderer, meshes->second);
}

void hideRemoved(RenderSceneState& state, render::Renderer& renderer, const PoseInputs& in) {
    if (!in.removedObjects) return;
    for (int32_t uid : in.removedObjects()) hideGoneObject(state, renderer, in, uid);
}

/// The pieces of the breakables: collapsed while a breakable is whole, then
/// each where its body is, and the whole object's own meshes go as a
/// removed object's do.
void poseBreakablePieces(RenderSceneState& state, const game::World& world, render::Renderer& renderer,
                         const PoseInputs& in) {
    std::optional<std::map<int, std::vector<glm::mat4>>> moving;
    for (const PieceMeshes& entry : state.streamed.breakablePieces) {
        const auto phase = world.breakables().states().find(entry.uid);
        const bool broken = phase != world.breakables().states().end() &&
                            phase->second.phase == game::BreakablePhase::Broken;
        glm::mat4 model(0.0f);
        if (broken) {
            if (!moving) moving = dynamicObjects(world.dynamicObjectsView());
            const auto bodies = moving->find(entry.uid);
            if (bodies != moving->end() && entry.piece < bodies->second.size()) model = bodies->second[entry.piece];
        }
        const std::pair<int32_t, size_t> key{entry.uid, entry.piece};
        if (const auto last = state.piecePoses.find(key);
            last != state.piecePoses.end() && sameMatrices({last->second}, {model}))
            continue;
        if (model == glm::mat4(0.0f))
            collapseMeshes(state, renderer, entry.meshes);
        else
            for (size_t mesh : entry.meshes) poseRigid(state, renderer, mesh, model, state.scratch);
        state.piecePoses[key] = model;
        if (broken) hideGoneObject(state, renderer, in, entry.uid);
    }
}

/// The definition of a running uber object; null when it has no uber data.
const formats::UberObject* activeDefinition(const game::World& world, int uid) {
    auto definition = world.uber().blocks().find(uid);
    if (definition == world.uber().blocks().end() || !definition->second) return nullptr;
    return &*definition->second;
}

/// Whether a section that both the definition and the runtime list rests
/// in state 0 and satisfies `test` on its definition.
template <typename Test>
bool anySectionAtZero(const formats::UberObject& definition, const game::UberState& runtime,
                      const Test& test) {
    const size_t n = std::min(definition.sections.size(), runtime.sections.size());
    for (size_t i = 0; i < n; ++i)
        if (runtime.sections[i].state == 0 && test(definition.sections[i])) return true;
    return false;
}

/// Uber objects whose damageable section rests in state 0 are spent: they
/// go like removed objects.
void hideSpentUbers(RenderSceneState& state, const game::World& world, render::Renderer& renderer,
                    const PoseInputs& in) {
    for (const auto& [uid, runtime] : world.uber().states()) {
        const formats::UberObject* definition = activeDefinition(world, uid);
        if (definition && anySectionAtZero(*definition, runtime, [](const formats::UberSection& s) {
                return s.damageable;
            }))
            hideGoneObject(state, renderer, in, uid);
    }
}

/// The uber set: running uber objects with a section that has states and
/// rests in state 0 draw through their sections; their own meshes collapse
/// once, and an object that leaves the set is posed again by its script.
void updateUberSet(RenderSceneState& state, const game::World& world, render::Renderer& renderer) {
    std::set<int32_t> current;
    for (const auto& [uid, runtime] : world.uber().states()) {
        const formats::UberObject* definition = activeDefinition(world, uid);
        if (definition && anySectionAtZero(*definition, runtime, [](const formats::UberSection& s) {
                return !s.stateEntries.empty(); // the section's state count is above 0
            }))
            current.insert(uid);
    }
    for (auto it = state.uberSet.begin(); it != state.uberSet.end();) {
        if (current.contains(*it)) {
            ++it;
            continue;
        }
        // Left the set: a cache entry no pose can equal makes the
        // script-object posing pose it again on its next matrices.
        state.poseCache[*it] = {glm::mat4(0.0f)};
        it = state.uberSet.erase(it);
    }
    for (int32_t uid : current) {
        auto meshes = state.objects.introMeshes.find(uid);
        if (meshes == state.objects.introMeshes.end() || state.hiddenSet.contains(uid)) continue;
        if (state.uberSet.insert(uid).second) {
            collapseMeshes(state, renderer, meshes->second);
            state.uberMainPoses.erase(uid);
        }
    }
}

/// The section drawn by an uber object's own meshes: the unit scene places
/// the first section of model 0 as the intro's meshes, without a section
/// tag. -1 when no section has model 0.
int mainSection(const formats::UberObject& definition) {
    for (size_t s = 0; s < definition.sections.size(); ++s)
        if (definition.sections[s].model == 0) return int(s);
    return -1;
}

/// The uber set's own meshes are those of their main section: posed like
/// the section meshes, by that section's transform (and kept pose), and
/// left collapsed while the section is hidden or the object has none.
void poseUberMainMeshes(RenderSceneState& state, const game::World& world, render::Renderer& renderer) {
    for (auto it = state.uberMainPoses.begin(); it != state.uberMainPoses.end();)
        it = state.uberSet.contains(it->first) ? std::next(it) : state.uberMainPoses.erase(it);
    const glm::mat4 identity(1.0f);
    for (int32_t uid : state.uberSet) {
        const formats::UberObject* definition = activeDefinition(world, uid);
        const auto meshes = state.objects.introMeshes.find(uid);
        if (!definition || meshes == state.objects.introMeshes.end() || state.hiddenSet.contains(uid)) continue;
        const int section = mainSection(*definition);
        bool hidden = false;
        const std::optional<glm::mat4> transform =
            section < 0 ? std::nullopt : world.uber().uberSectionTransform(uid, section, &hidden, world.uberView());
        if (section < 0 || hidden) continue;
        const glm::mat4 model = transform.value_or(identity);
        std::vector<glm::mat4> matrices;
        if (const std::vector<glm::mat4>* posed = world.uber().keptUberSectionPose(uid, section); posed && !posed->empty())
            for (const glm::mat4& bone : *posed) matrices.push_back(model * bone);
        else
            matrices.push_back(model);
        if (const auto last = state.uberMainPoses.find(uid);
            last != state.uberMainPoses.end() && sameMatrices(last->second, matrices))
            continue;
        for (size_t mesh : meshes->second) {
            if (mesh >= state.scene.meshes.size()) continue;
            const scene::Mesh& source = state.scene.meshes[mesh];
            if (matrices.size() == 1 || source.skinWeights.empty())
                source.skin(nullptr, 0, state.scratch, matrices.front());
            else
                source.skin(matrices.data(), matrices.size(), state.scratch, identity);
            sendVertices(renderer, mesh, state.scratch);
        }
        state.uberMainPoses[uid] = std::move(matrices);
    }
}

} // namespace

RenderSceneState::RenderSceneState() {
    streamed.worldStamps = {kNever, kNever, kNever, kNever};
    streamed.bornHash = kNever;
    streamed.appearance = 0;
    streamed.effectLightHash = 0;
}

bool refreshRenderScene(RenderSceneState& state, const vrx::BigfileSet& archives, game::World& world,
                        render::Renderer& renderer, EffectsView& effects, const RefreshHooks& hooks) {
    if (hooks.loadOutfit) {
        try {
            if (std::optional<vrx::Drm> file = hooks.loadOutfit(state.streamed, state.loadWarnings)) {
                state.streamed.worldStamps[0] = kNever;
                if (hooks.loadOutfitBank) hooks.loadOutfitBank(*file);
            }
        } catch (const std::exception& e) {
            emit(hooks.log, printed("qz-game: outfit %s: %s\n", world.appearance().outfit().c_str(), e.what()));
            state.streamed.outfitName = world.appearance().outfit();
        }
    }
    state.streamed.sync(renderer);
    if (keyMatches(state.streamed, world, effects)) return false;

    ++state.rebuilds;
    try {
        const uint64_t t0 = now(hooks);
        if (hooks.loadUnitEffects) hooks.loadUnitEffects(state.loadWarnings);
        state.sceneLights = effects.sceneLights();
        state.streamed.effectLights = state.sceneLights;
        state.streamed.effectLightHash = effects.refreshHash();
        scene::SceneData built = buildWorldScene(state.streamed, archives, world, state.playerMeshes, state.enemies,
                                                 state.loadWarnings, state.scene, effects.effectTextures().data(),
                                                 effects.effectTextures().size());
        state.scene = std::move(built);
        const uint64_t t1 = now(hooks);
        for (std::string& warning : renderer.uploadScene(state.scene)) state.loadWarnings.push_back(std::move(warning));
        state.objects.rebuild(state.scene.meshes);
        state.bends.rebuild(state.scene.meshes);
        reposeAfterUpload(state, renderer);
        const uint64_t t2 = now(hooks);
        emit(hooks.log, printed("qz-game: tick %llu stream scene %.2f ms, upload %.2f ms\n",
                                static_cast<unsigned long long>(world.ticks()), double(t1 - t0) * 1e-6,
                                double(t2 - t1) * 1e-6));
    } catch (const std::exception& e) {
        emit(hooks.log, printed("qz-game: streaming the render scene failed: %s\n", e.what()));
        // Record the whole key as it stands, so that the same failure is not
        // tried again every frame; the next change of the world retries.
        state.streamed.worldStamps = worldRevisions(world);
        state.streamed.bornHash = bornHash(world.progress().born());
        state.streamed.appearance = world.appearance().appearanceFlags(world.player().current.waterIndex);
        state.streamed.effectLightHash = effects.refreshHash();
    }
    return true;
}

void printWorldWarnings(game::World& world, const std::function<void(const std::string&)>& log) {
    for (const std::string& message : world.outbox().takeMessages()) emit(log, "qz-game: warning: " + message + "\n");
}

std::optional<GrappleView> grappleView(const game::World& world) {
    const game::PlayerState& player = world.player().current;
    if (player.grappleTarget == 0) return std::nullopt;
    GrappleView view{.anchor = player.grappleAnchor, .ropePoints = {}};
    const size_t bends = std::min(size_t(player.ropeBendCount), player.ropeBends.size());
    view.ropePoints.assign(player.ropeBends.begin(), player.ropeBends.begin() + ptrdiff_t(bends));
    return view;
}

glm::mat4 ropeMatrix(glm::vec3 anchor, glm::vec3 end) {
    const glm::vec3 n = glm::normalize(anchor - end + glm::vec3(0.0f, 0.0f, 0.0001f));
    const glm::vec3 h = std::fabs(n.z) < 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 r = glm::normalize(glm::cross(n, h));
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(r, 0.0f);
    m[1] = glm::vec4(n, 0.0f);
    m[2] = glm::vec4(glm::cross(r, n), 0.0f);
    m[3] = glm::vec4(anchor, 1.0f);
    return m;
}

bool poseScriptObject(RenderSceneState& state, render::Renderer& renderer, int32_t uid,
                      std::vector<glm::mat4> matrices) {
    auto meshes = state.objects.introMeshes.find(uid);
    if (meshes == state.objects.introMeshes.end()) return false;
    auto cached = state.poseCache.find(uid);
    if (cached == state.poseCache.end() && matrices.empty()) return false;
    if (cached != state.poseCache.end() && !matrices.empty() && sameMatrices(matrices, cached->second)) return false;
    for (size_t mesh : meshes->second) {
        if (mesh >= state.scene.meshes.size()) continue;
        const scene::Mesh& source = state.scene.meshes[mesh];
        if (matrices.empty())
            source.skin(nullptr, 0, state.scratch, glm::mat4(1.0f));
        else if (!source.skinWeights.empty() && matrices.size() > 1)
            source.skin(matrices.data(), matrices.size(), state.scratch, glm::mat4(1.0f));
        else
            source.skin(nullptr, 0, state.scratch, matrices.front());
        sendVertices(renderer, mesh, state.scratch);
    }
    if (matrices.empty())
        state.poseCache.erase(cached);
    else
        state.poseCache[uid] = std::move(matrices);
    return true;
}

void reposeAfterUpload(RenderSceneState& state, render::Renderer& renderer) {
    // The upload draws every mesh that was posed from its scene vertices
    // again: the hidden and uber-set objects collapse anew, and every
    // script object and breakable piece is posed again.
    std::set<int32_t> collapsed = state.hiddenSet;
    collapsed.insert(state.uberSet.begin(), state.uberSet.end());
    // The index forgot whose sections are hidden; the hidden set did not.
    state.objects.hiddenUids.insert(state.hiddenSet.begin(), state.hiddenSet.end());
    for (int32_t uid : collapsed)
        if (auto meshes = state.objects.introMeshes.find(uid); meshes != state.objects.introMeshes.end())
            collapseMeshes(state, renderer, meshes->second);
    state.poseCache.clear();
    state.piecePoses.clear();
    state.uberMainPoses.clear();
}

void collapseVertices(const std::vector<scene::Vertex>& source, glm::vec3 to, std::vector<scene::Vertex>& out) {
    out = source;
    for (scene::Vertex& v : out) v.position = to;
}

void poseScene(RenderSceneState& state, const game::World& world, render::Renderer& renderer,
               const PoseInputs& in) {
    posePlayer(state, world, renderer, in);
    state.enemies.pose(world, in.alpha, state.scene, renderer, in.eye, in.target, in.fovDeg, in.aspect);
    poseMotorcycles(world, state.streamed.bikes, state.scene, renderer, state.bikeScratch, in.alpha);
    poseScriptObjects(state, world, renderer, in);
    state.bends.pose(world, state.scene, renderer, in.eye);
    poseWeapons(state, world, renderer, in);
    poseGrenades(state, renderer, in);
    poseRopes(state, world, renderer);
    poseBreakablePieces(state, world, renderer, in);
    hideRemoved(state, renderer, in);
    hideSpentUbers(state, world, renderer, in);
    updateUberSet(state, world, renderer);
    poseUberMainMeshes(state, world, renderer);
    state.objects.pose(world, state.scene, renderer);
}

} // namespace qz::app
