#pragma once

// A World on a flat floor whose library has the sample's 110-bone body and
// a few hand-built clips, for the pose, inverse kinematics and drawing tests.

#include "formats/anim/BoneMatrices.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"

#include "support/collision/CollisionMeshes.h"
#include "support/sample/SampleBody.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz::game::test {

using Triangle = std::array<glm::vec3, 3>;

/// The sample body as a skeleton.
inline scene::Skeleton bodySkeleton() {
    scene::Skeleton s;
    for (const testkit::ChainSegment& b : testkit::sampleBodyBones()) s.bones.push_back({b.parent, b.offset});
    return s;
}

/// A clip of `frames` frames of 1/30 s holding f(t) in channel `channel` of
/// bone `bone` at frame time t = (i + 1) / 30.
inline anim::Clip boneClip(size_t bone, int channel, const std::function<float(float)>& f, uint16_t frames = 30) {
    anim::Clip clip;
    clip.frameCount = frames;
    clip.frameTicks = 100;
    clip.tracks.resize(bone + 1);
    for (uint16_t i = 0; i < frames; ++i) clip.tracks[bone].channels[size_t(channel)].push_back(f(float(i + 1) / 30.0f));
    return clip;
}

/// The two triangles of the horizontal rectangle [x0, x1] x [y0, y1] at z.
inline void addFloor(std::vector<Triangle>& t, float x0, float y0, float x1, float y1, float z) {
    t.push_back({glm::vec3(x0, y0, z), glm::vec3(x1, y0, z), glm::vec3(x1, y1, z)});
    t.push_back({glm::vec3(x0, y0, z), glm::vec3(x1, y1, z), glm::vec3(x0, y1, z)});
}

struct PoseRig {
    AnimLibrary library;
    std::unique_ptr<World> world;

    /// The body with "ng_idle" at rest and "ng_run" lifting the left hip.
    PoseRig() {
        library.skeleton = bodySkeleton();
        library.restPositions = anim::restPositions(library.skeleton);
        addClip("ng_idle", boneClip(14, 0, [](float) { return 0.0f; }));
        addClip("ng_run", boneClip(4, 8, [](float t) { return 30.0f * std::max(0.0f, std::sin(6.2831853f * t)); }));
    }
    PoseRig(const PoseRig&) = delete;
    PoseRig& operator=(const PoseRig&) = delete;

    void addClip(const std::string& name, anim::Clip clip) { library.clips.insert_or_assign(name, std::move(clip)); }

    /// Makes the World (posed once, snapped) on `floor`, by default a floor
    /// at z 0 around the origin.
    World& build(std::vector<Triangle> floor = {}) {
        if (floor.empty()) addFloor(floor, -5000, -5000, 5000, 5000, 0);
        world = std::make_unique<World>(testkit::meshOf(floor), &library, Spawn{}, PlayerTuning{});
        return *world;
    }
    PlayerState& s() { return world->player().current; }
    /// Plays `clip` from `time` (loop, speed 1), as the movement step would.
    void play(const std::string& clip, double time = 0.0) {
        s().clip = clip;
        s().clipTime = time;
    }
    /// One tick of `dt`: the copy of the state, the clip advanced, `move`
    /// (the movement step's changes), then the pose.
    void tick(const std::function<void()>& move = {}, float dt = 1.0f / 60.0f) {
        world->previousPlayerForTest() = s();
        s().clipTime += dt;
        if (move) move();
        world->pose().posePlayer(false, dt, world->poseView(), world->poseRagdoll());
    }
    /// The model-space position of `bone`.
    glm::vec3 at(size_t bone) const { return glm::vec3(world->pose().playerBones().at(bone)[3]); }
};

} // namespace qz::game::test
