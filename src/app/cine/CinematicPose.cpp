#include "app/cine/CinematicMath.h"
#include "app/cine/CinematicSession.h"

#include "audio/Mixer.h"
#include "formats/anim/BoneMatrices.h"
#include "fx/Runtime.h"
#include "render/Renderer.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <mutex>

namespace qz::app {
namespace {

constexpr double kStep = 1.0 / 60.0; ///< seconds of one effects step

float lerpSlot(const CinematicSession& s, uint32_t slot) {
    const float a = s.current[slot];
    return a + (s.next[slot] - a) * s.blend.t;
}

/// A skeleton of one root bone at the origin, for actors without one.
const scene::Skeleton& singleBone() {
    static const scene::Skeleton skeleton = [] {
        scene::Skeleton made;
        made.bones.resize(1);
        made.bones[0].parent = -1;
        return made;
    }();
    return skeleton;
}

void poseLights(CinematicSession& s, const CinematicActor& actor, const std::vector<glm::mat4>& bones) {
    if (s.lights.empty()) return;
    const formats::Cine::Actor& track = *actor.track;
    for (size_t i = 0; i < track.lights.size(); ++i) {
        const size_t index = actor.firstLight + i;
        if (index >= s.lights.size()) break;
        const uint32_t base = track.lightChannel + 10 * uint32_t(i);
        const bool on = (roundedSlot(s.current, base + 5) & 1) != 0;
        const glm::mat4 parent = track.lights[i].bone < bones.size() ? bones[track.lights[i].bone] : s.blend.origin;
        const glm::mat4 matrix = parent * glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, -1, 0, 0),
                                                    glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1));
        scene::Light& light = s.lights[index];
        light.kind = track.lights[i].kind != 0 && track.lights[i].kind != 1 ? 1 : 0;
        if (on) {
            light.position = glm::vec3(matrix[3]);
            light.colour = glm::vec3(lerpSlot(s, base), lerpSlot(s, base + 1), lerpSlot(s, base + 2)) *
                           lerpSlot(s, base + 8);
        } else {
            light.position = glm::vec3(kParkedLight);
            light.colour = glm::vec3(0.0f);
        }
        const glm::vec3 direction(matrix[2]);
        const float length = glm::length(direction);
        light.axisZ = length > 0.0f ? direction / length : direction;
        light.params[0] = lerpSlot(s, base + 3);
        light.params[1] = lerpSlot(s, base + 3) + lerpSlot(s, base + 9);
        light.params[2] = float(uint32_t(roundedSlot(s.current, base + 6)) | 0x83000000u);
    }
}

void writeMeshes(CinematicSession& s, const CinematicActor& actor, const std::vector<glm::mat4>& bones) {
    std::vector<glm::mat4> skin;
    if (actor.skeleton) skin = anim::skinMatrices(*actor.skeleton, bones.data(), bones.size());
    std::vector<glm::vec4> colours;
    if (actor.tinted && actor.track->boneCount != 0) {
        for (uint32_t b = 0; b < actor.track->boneCount; ++b) {
            const uint32_t base = actor.track->channel + formats::kCineActorHeadChannels +
                                  formats::kCineBoneChannels * b;
            colours.emplace_back(lerpSlot(s, base + 10), lerpSlot(s, base + 11), lerpSlot(s, base + 12),
                                 lerpSlot(s, base + 13));
        }
    }
    const glm::mat4 rigid = bones.empty() ? s.blend.origin : bones[0];
    for (size_t index : actor.meshes) {
        if (index >= s.scene.meshes.size()) continue;
        const scene::Mesh& mesh = s.scene.meshes[index];
        if (actor.skeleton && !mesh.skinWeights.empty() && !skin.empty())
            mesh.skin(skin.data(), skin.size(), s.scratch, glm::mat4(1.0f));
        else
            mesh.skin(nullptr, 0, s.scratch, rigid);
        if (!colours.empty()) {
            const std::vector<uint32_t> words = cinematicTint(mesh, colours);
            for (size_t v = 0; v < words.size(); ++v) s.scratch[v].colour = words[v];
        }
        s.view->renderer->updateVertices(index, s.scratch.data(), s.scratch.size());
    }
}

} // namespace

int64_t roundedSlot(const std::vector<float>& values, uint32_t slot) {
    if (slot >= values.size() || !std::isfinite(values[slot])) return 0;
    return std::llround(double(values[slot]));
}

int activeCinematicCamera(const formats::Cine& cine, const std::vector<float>& next) {
    if (cine.cameras.empty()) return -1;
    for (size_t i = 0; i < cine.cameras.size(); ++i)
        if ((roundedSlot(next, cine.cameras[i] + 10) & 4) != 0) return int(i);
    return 0;
}

namespace {

/// The player actor's hair: reset on its first frame and after a jump of
/// more than 200 units, stepped at 60 Hz, written into its bones.
void poseHair(CinematicSession& s, std::vector<glm::mat4>& bones, double frameDt) {
    if (s.hair.segments.empty() || bones.empty()) return;
    const glm::mat4 identity(1.0f);
    const glm::vec3 root(bones[0][3]);
    if (!s.hairStarted || glm::length(root - s.hairRoot) > 200.0f) {
        s.hair.reset(bones, identity);
        s.hairClock = 0.0;
    }
    s.hairClock += frameDt;
    while (s.hairClock >= kStep) {
        s.hair.step(bones, identity, float(kStep));
        s.hairClock -= kStep;
    }
    s.hair.applyToBones(bones, identity);
    s.hairStarted = true;
    s.hairRoot = root;
}

} // namespace

void poseCinematicActors(CinematicSession& s, double frameDt) {
    for (CinematicActor& actor : s.actors) {
        const scene::Skeleton& skeleton = actor.skeleton ? *actor.skeleton : singleBone();
        std::vector<glm::mat4> bones = formats::cineBoneMatrices(s.blend, *actor.track, skeleton);
        if (actor.track->introUid == formats::Cine::Actor::kPlayer) poseHair(s, bones, frameDt);
        poseLights(s, actor, bones);
        if (actor.hasEffects && s.view->fx && !bones.empty()) {
            const glm::vec3 root(bones[0][3]);
            s.view->fx->moveOwner(actor.uid, root - actor.effectsAt);
            actor.effectsAt = root;
            s.view->fx->setOwnerPose(actor.uid, glm::mat4(1.0f), bones);
        }
        writeMeshes(s, actor, bones);
    }
}

void placeCinematicCamera(CinematicSession& s, float aspect, double frameDt) {
    CinematicView& view = *s.view;
    render::Camera& camera = s.camera;
    camera = render::Camera{};
    const int active = activeCinematicCamera(s.cine, s.next);
    uint32_t base = 0;
    glm::vec3 forward(0.0f, 1.0f, 0.0f);
    glm::vec3 up(0.0f, 0.0f, 1.0f);
    float horizontal = 1.0f;
    if (active >= 0) {
        base = s.cine.cameras[size_t(active)];
        const glm::mat4 matrix = s.blend.origin * formats::cineTransform(s.blend, base);
        camera.position = glm::vec3(matrix[3]);
        forward = -glm::vec3(matrix[2]);
        up = glm::vec3(matrix[1]);
        if (glm::length(forward) > 0.0f) forward = glm::normalize(forward);
        if (glm::length(up) > 0.0f) up = glm::normalize(up);
        horizontal = lerpSlot(s, base + 9);
    }
    camera.lookAt(camera.position + forward);
    camera.up = up;
    camera.fovDeg = cinematicVerticalFov(horizontal, aspect);
    camera.zNear = 2.0f;
    camera.zFar = view.zFar;

    if (view.mixer) {
        std::lock_guard<std::mutex> lock(view.mixer->mutex);
        view.mixer->listener.position = camera.position;
        view.mixer->listener.forward = forward;
        view.mixer->listener.up = up;
    }
    if (view.fx) {
        s.effectsClock += frameDt;
        while (s.effectsClock >= kStep) {
            view.fx->tick(camera.position);
            s.effectsClock -= kStep;
        }
    }

    s.dofActive = false;
    s.cameraDof = active >= 0 && (roundedSlot(s.next, base + 10) & 64) != 0;
    if (!view.depthOfField || !s.cameraDof || !s.animInfo.filter || !view.fx) return;
    const CinematicDepthOfField dof =
        cinematicDepthOfField(lerpSlot(s, base + 11), lerpSlot(s, base + 12), lerpSlot(s, base + 13));
    fx::FilterResource filter = *s.animInfo.filter;
    filter.blurAmount = dof.blurScale;
    filter.dofNear = dof.nearLimit * kDofGameUnits;
    filter.dofFar = dof.farLimit * kDofGameUnits;
    filter.dofCurve = dof.table;
    const fx::WeightedFilter extra{&filter, 1.0f};
    s.screenFilter = render::ScreenFilter{};
    // Seen from the camera: it is both the eye and the focus point.
    view.fx->composeScreenFilter(camera.position, camera.position, s.screenFilter, nullptr, {},
                                 std::span<const fx::WeightedFilter>(&extra, 1), nullptr);
    s.dofActive = s.screenFilter.active();
}

} // namespace qz::app
