#pragma once

// A player on a hand-built collision mesh with a hand-built clip library,
// for the movement machine's tests.

#include "collision/CollisionMesh.h"
#include "formats/anim/Clip.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Player.h"

#include "support/collision/CollisionMeshes.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qz::game::test {

using Triangle = std::array<glm::vec3, 3>;

/// A clip of `frames` frames of 1/30 s whose root channel `channel` (6, 7, 8
/// translation x, y, z; 2 the turn about z) holds f(t) at frame time
/// t = (i + 1) / 30.
inline anim::Clip rootClip(uint16_t frames, int channel, const std::function<float(float)>& f) {
    anim::Clip clip;
    clip.frameCount = frames;
    clip.frameTicks = 100;
    clip.tracks.resize(1);
    for (uint16_t i = 0; i < frames; ++i) clip.tracks[0].channels[size_t(channel)].push_back(f(float(i + 1) / 30.0f));
    return clip;
}

/// A one-second clip moving forward (local -y) at `speed` units per second.
inline anim::Clip forwardClip(float speed, uint16_t frames = 30) {
    return rootClip(frames, 7, [speed](float t) { return -speed * t; });
}

/// The two triangles of the horizontal rectangle [x0, x1] x [y0, y1] at z.
inline void addFloor(std::vector<Triangle>& t, float x0, float y0, float x1, float y1, float z) {
    t.push_back({glm::vec3(x0, y0, z), glm::vec3(x1, y0, z), glm::vec3(x1, y1, z)});
    t.push_back({glm::vec3(x0, y0, z), glm::vec3(x1, y1, z), glm::vec3(x0, y1, z)});
}

/// The two triangles of the vertical wall from (x0, y0) to (x1, y1), z from
/// z0 to z1.
inline void addWall(std::vector<Triangle>& t, glm::vec2 a, glm::vec2 b, float z0, float z1) {
    t.push_back({glm::vec3(a, z0), glm::vec3(b, z0), glm::vec3(b, z1)});
    t.push_back({glm::vec3(a, z0), glm::vec3(b, z1), glm::vec3(a, z1)});
}

/// The player with its own mesh and library; the Player keeps their
/// addresses, so the rig stays where it is made.
struct PlayerRig {
    AnimLibrary library;
    collision::CollisionMesh mesh;
    Player player{&mesh, &library, PlayerTuning{}};

    PlayerRig() = default;
    PlayerRig(const PlayerRig&) = delete;
    PlayerRig& operator=(const PlayerRig&) = delete;

    void setMesh(const std::vector<Triangle>& triangles) { mesh = testkit::meshOf(triangles); }
    void addClip(const std::string& name, anim::Clip clip) { library.clips.insert_or_assign(name, std::move(clip)); }
    PlayerState& s() { return player.current; }
    /// `n` ticks of 1/60 s with the same input.
    void ticks(int n, const Actions& a = {}, glm::vec2 move = glm::vec2(0.0f)) {
        for (int i = 0; i < n; ++i) player.tick(a, move, 1.0f / 60.0f);
    }
};

/// A floor at z 0 around the origin, 20000 wide.
inline std::vector<Triangle> bigFloor() {
    std::vector<Triangle> t;
    addFloor(t, -10000, -10000, 10000, 10000, 0);
    return t;
}

} // namespace qz::game::test
