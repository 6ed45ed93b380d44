#pragma once

#include "collision/CollisionHit.h"
#include "collision/CollisionMesh.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace qz::testkit {

/// Deterministic random numbers for collision fixtures: the same values on
/// every platform for a seed (no standard distributions involved).
class CollisionRandom {
public:
    explicit CollisionRandom(uint32_t seed) : engine_(seed) {}

    float unit() { return float(engine_() >> 8) * (1.0f / 16777216.0f); } ///< [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    uint32_t below(uint32_t n) { return uint32_t((uint64_t(engine_()) * n) >> 32); } ///< [0, n)
    glm::vec3 inBox(float half) { return {range(-half, half), range(-half, half), range(-half, half)}; }
    glm::vec3 direction(); ///< random unit vector; about one in eight lies exactly along an axis

private:
    std::mt19937 engine_;
};

/// Options of the random fixtures.
struct SoupOptions {
    float halfExtent = 50.0f; ///< triangles lie about the cube [-halfExtent, halfExtent]^3
    float size = 6.0f;        ///< largest offset of a triangle's corners from its first corner
    /// Mixed faces: about one face in ten with flag 0x40, random single or
    /// mixed category bytes, groups spread over `groups` + 2 numbers (the
    /// last two beyond groupEnabled), about 70 % of groupEnabled bits set,
    /// and about one face in thirty degenerate (a repeated or collinear
    /// corner). Otherwise every face has categories 0xFF and group 0.
    bool mixedFaces = false;
    uint32_t groups = 6;
};

/// A triangle soup of `triangles` faces with three own vertices each; the
/// hierarchy is not built.
collision::CollisionMesh randomSoup(uint32_t seed, size_t triangles, const SoupOptions& options = {});

/// A closest-hit ray of the query sets.
struct QueryRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f}; ///< unit length; about one in eight along an axis
};

/// A capsule sweep of the query sets: the capsule a..b of `radius` moved by `motion`.
struct QueryCapsule {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    float radius = 0.0f;
    glm::vec3 motion{0.0f};
};

/// The collision benchmarks' scene at one size: a random soup of `triangles`
/// faces of constant density (the cube growing with the count, corners up
/// to 10 units apart) with its hierarchy built, and `queries` rays and
/// capsules starting inside the cube. The same for a size on every run, so
/// that tests can check every query the benchmarks time.
struct SoupQueries {
    collision::CollisionMesh mesh;
    std::vector<QueryRay> rays;
    std::vector<QueryCapsule> capsules;
    float halfExtent = 0.0f; ///< the cube is [-halfExtent, halfExtent]^3
};
SoupQueries soupQueries(size_t triangles, size_t queries);

/// A height field of cellsX × cellsY cells of `cell` units, two triangles a
/// cell, sharing vertices (rays through shared edges and corners meet
/// several faces at one distance); heights in [-cell, cell]. The hierarchy
/// is not built.
collision::CollisionMesh randomTerrain(uint32_t seed, uint32_t cellsX, uint32_t cellsY, float cell,
                                       const SoupOptions& options = {});

/// A mesh of the given triangles (three own vertices each, categories 0xFF,
/// group 0) with its hierarchy built.
collision::CollisionMesh meshOf(std::initializer_list<std::array<glm::vec3, 3>> triangles);
/// The same for a list built at run time.
collision::CollisionMesh meshOf(std::span<const std::array<glm::vec3, 3>> triangles);

/// The reference queries: every face of the mesh's own list, in index
/// order, through the mesh's face filter and the same per-triangle
/// primitives as the hierarchy queries; no hierarchy and no pieces. A face
/// replaces the current result only when strictly nearer (earlier), so of
/// faces at one distance the lowest index is reported.
collision::CollisionHit bruteRaycast(const collision::CollisionMesh& mesh, uint8_t mask, glm::vec3 origin,
                                     glm::vec3 direction, float maxDistance);
collision::CollisionHit bruteClosestPoint(const collision::CollisionMesh& mesh, uint8_t mask, glm::vec3 point,
                                          float maxDistance);
collision::CollisionHit bruteSweepCapsule(const collision::CollisionMesh& mesh, uint8_t mask, glm::vec3 a,
                                          glm::vec3 b, float radius, glm::vec3 motion);

} // namespace qz::testkit
