#pragma once

// Small hand-made worlds for the enemy behaviour tests: clips with root
// motion, floors and boxes of collision, an enemy set with a player target
// and a recording damage callback.

#include "game/ai/Angles.h"
#include "game/ai/Enemies.h"

#include "support/ai/EnemyRoster.h"
#include "support/collision/CollisionMeshes.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace qz::game::ai::kit {

constexpr float kTick = 1.0f / 60.0f;

/// A clip of `frames` frames of 1/30 s whose root moves `perFrame` units a
/// frame forward (the model's -y).
inline anim::Clip clip(uint16_t frames, float perFrame = 0.0f) {
    anim::Clip c;
    c.frameCount = frames;
    c.frameTicks = 100;
    c.tracks.resize(1);
    if (perFrame != 0.0f)
        for (uint16_t i = 0; i < frames; ++i) c.tracks[0].channels[7].push_back(-perFrame * float(i));
    return c;
}

/// A ground type with idle, alert, walk (15 a frame: 450 per second) and
/// run clips, radius 50, height 200 and a turn rate that turns at once.
inline std::shared_ptr<EnemyType> walker() {
    auto t = testkit::plainEnemyType();
    t->radius = 50.0f;
    t->height = 200.0f;
    t->turnRate = 1000.0f;
    t->clips["idle"] = clip(10);
    t->clips["alert"] = clip(10);
    t->clips["walk"] = clip(10, 15.0f);
    t->clips["run"] = clip(10, 40.0f);
    t->clips["death"] = clip(10);
    return t;
}

using Triangles = std::vector<std::array<glm::vec3, 3>>;

/// A level square from (-half, -half) to (half, half) at height z.
inline void addFloor(Triangles& t, float half = 5000.0f, float z = 0.0f, glm::vec2 at = glm::vec2(0.0f)) {
    const glm::vec3 a(at.x - half, at.y - half, z), b(at.x + half, at.y - half, z), c(at.x + half, at.y + half, z),
        d(at.x - half, at.y + half, z);
    t.push_back({a, b, c});
    t.push_back({a, c, d});
}

/// The four sides and the top of the box from `lo` to `hi`.
inline void addBox(Triangles& t, glm::vec3 lo, glm::vec3 hi) {
    const auto v = [&](int k) { return glm::vec3(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z); };
    const int quads[5][4] = {{4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    for (const auto& q : quads) {
        t.push_back({v(q[0]), v(q[1]), v(q[2])});
        t.push_back({v(q[0]), v(q[2]), v(q[3])});
    }
}

inline collision::CollisionMesh mesh(const Triangles& t) { return testkit::meshOf(std::span(t)); }

/// An enemy set over a mesh, with the player as target.
struct Arena {
    collision::CollisionMesh world;
    std::vector<WaterBox> water;
    Enemies set;
    Target target{glm::vec3(0.0f, -3000.0f, 0.0f), true, 180.0f, 40.0f, false};
    struct Hit {
        float amount;
        glm::vec3 from;
        int kind;
    };
    std::vector<Hit> hits;
    DamageCallback damage = [this](float amount, glm::vec3 from, int kind) {
        hits.push_back({amount, from, kind});
        return true;
    };

    explicit Arena(collision::CollisionMesh m = {}) : world(std::move(m)) {}
    Arena(const Arena&) = delete;

    Enemy& add(std::shared_ptr<const EnemyType> type, int uid, glm::vec3 pos, float yaw = 0.0f) {
        Enemy& e = testkit::addEnemy(set, std::move(type), uid, pos, 100.0f);
        e.state.yaw = yaw;
        return e;
    }
    void tick(int n = 1, float dt = kTick) {
        for (int i = 0; i < n; ++i) set.tick(world, water, target, damage, dt);
    }
    /// One enemy's step outside the set, for the single operations.
    EnemyStep step(float dt = kTick) { return EnemyStep{world, water, target, damage, set.shots, dt}; }
};

} // namespace qz::game::ai::kit
