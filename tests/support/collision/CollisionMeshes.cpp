#include "support/collision/CollisionMeshes.h"

#include "collision/Triangle.h"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <iterator>

namespace qz::testkit {

using collision::CollisionFace;
using collision::CollisionHit;
using collision::CollisionMesh;

glm::vec3 CollisionRandom::direction() {
    if (below(8) == 0) {
        glm::vec3 d(0.0f);
        d[below(3)] = below(2) ? 1.0f : -1.0f;
        return d;
    }
    for (;;) {
        const glm::vec3 d = inBox(1.0f);
        const float length = glm::length(d);
        if (length > 0.05f && length <= 1.0f) return d / length;
    }
}

namespace {

const uint8_t kCategoryChoices[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x88, 0x77, 0xFF};

void mixFace(CollisionRandom& random, CollisionFace& face, uint32_t groups) {
    face.flags = uint8_t(random.below(10) == 0 ? 0x40 | random.below(4) : random.below(4));
    face.categories = random.below(4) == 0 ? uint8_t(random.below(256))
                                           : kCategoryChoices[random.below(std::size(kCategoryChoices))];
    face.attributes = uint16_t(random.below(65536));
    face.surface = uint8_t(random.below(256));
    face.group = uint16_t(random.below(groups + 2));
}

void addGroups(CollisionRandom& random, CollisionMesh& mesh, const SoupOptions& options) {
    if (!options.mixedFaces) return;
    for (uint32_t g = 0; g < options.groups; ++g) {
        mesh.groupEnabled.push_back(random.below(10) < 7);
        mesh.groupTable.push_back(random.below(3) == 0 ? int32_t(g) : -1);
    }
}

} // namespace

CollisionMesh randomSoup(uint32_t seed, size_t triangles, const SoupOptions& options) {
    CollisionRandom random(seed);
    CollisionMesh mesh;
    addGroups(random, mesh, options);
    mesh.vertices.reserve(triangles * 3);
    mesh.faces.reserve(triangles);
    for (size_t i = 0; i < triangles; ++i) {
        const glm::vec3 a = random.inBox(options.halfExtent);
        glm::vec3 b = a + random.inBox(options.size);
        glm::vec3 c = a + random.inBox(options.size);
        if (options.mixedFaces && random.below(30) == 0) {
            if (random.below(2)) b = a;      // zero-length edge
            else c = (a + b) * 0.5f;         // collinear corners
        }
        const uint32_t first = uint32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {a, b, c});
        CollisionFace face{first, first + 1, first + 2, 0, 0xFF, 0, 0, 0};
        if (options.mixedFaces) mixFace(random, face, options.groups);
        mesh.faces.push_back(face);
    }
    return mesh;
}

SoupQueries soupQueries(size_t triangles, size_t queries) {
    SoupQueries set;
    set.halfExtent = 5.0f * std::cbrt(float(triangles));
    set.mesh = randomSoup(uint32_t(triangles), triangles, {set.halfExtent, 10.0f});
    set.mesh.buildBih();
    CollisionRandom random(7);
    for (size_t i = 0; i < queries; ++i) {
        const glm::vec3 origin = random.inBox(set.halfExtent);
        set.rays.push_back({origin, random.direction()});
        const glm::vec3 a = random.inBox(set.halfExtent);
        set.capsules.push_back({a, a + glm::vec3(0, 0, 3), 1.0f, random.inBox(10.0f)});
    }
    return set;
}

CollisionMesh randomTerrain(uint32_t seed, uint32_t cellsX, uint32_t cellsY, float cell, const SoupOptions& options) {
    CollisionRandom random(seed);
    CollisionMesh mesh;
    addGroups(random, mesh, options);
    const uint32_t columns = cellsX + 1;
    for (uint32_t y = 0; y <= cellsY; ++y)
        for (uint32_t x = 0; x <= cellsX; ++x)
            mesh.vertices.push_back({float(x) * cell, float(y) * cell, random.range(-cell, cell)});
    for (uint32_t y = 0; y < cellsY; ++y) {
        for (uint32_t x = 0; x < cellsX; ++x) {
            const uint32_t v = y * columns + x;
            for (const auto& [a, b, c] : {std::array<uint32_t, 3>{v, v + 1, v + columns + 1},
                                          std::array<uint32_t, 3>{v, v + columns + 1, v + columns}}) {
                CollisionFace face{a, b, c, 0, 0xFF, 0, 0, 0};
                if (options.mixedFaces) mixFace(random, face, options.groups);
                mesh.faces.push_back(face);
            }
        }
    }
    return mesh;
}

CollisionMesh meshOf(std::initializer_list<std::array<glm::vec3, 3>> triangles) {
    return meshOf(std::span<const std::array<glm::vec3, 3>>(triangles.begin(), triangles.size()));
}

CollisionMesh meshOf(std::span<const std::array<glm::vec3, 3>> triangles) {
    CollisionMesh mesh;
    for (const auto& t : triangles) {
        const uint32_t first = uint32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), t.begin(), t.end());
        mesh.faces.push_back({first, first + 1, first + 2, 0, 0xFF, 0, 0, 0});
    }
    mesh.buildBih();
    return mesh;
}

CollisionHit bruteRaycast(const CollisionMesh& mesh, uint8_t mask, glm::vec3 origin, glm::vec3 direction,
                          float maxDistance) {
    CollisionHit result;
    const float length = glm::length(direction);
    if (!(length > 0.0f)) return result;
    const glm::vec3 d = direction / length;
    for (uint32_t i = 0; i < mesh.faces.size(); ++i) {
        const CollisionFace& f = mesh.faces[i];
        if (!mesh.isCandidate(f, mask)) continue;
        const auto t = collision::rayTriangle(origin, d, mesh.vertices[f.a], mesh.vertices[f.b], mesh.vertices[f.c]);
        if (!t || *t < 0.0f || *t > maxDistance || (result.hit && *t >= result.distance)) continue;
        glm::vec3 normal = mesh.faceNormal(i);
        if (glm::dot(normal, d) > 0.0f) normal = -normal;
        result = {*t, origin + d * *t, normal, i, -1, true};
    }
    return result;
}

CollisionHit bruteClosestPoint(const CollisionMesh& mesh, uint8_t mask, glm::vec3 point, float maxDistance) {
    CollisionHit result;
    float best2 = maxDistance * maxDistance;
    for (uint32_t i = 0; i < mesh.faces.size(); ++i) {
        const CollisionFace& f = mesh.faces[i];
        if (!mesh.isCandidate(f, mask)) continue;
        const glm::vec3 c =
            collision::closestPointOnTriangle(point, mesh.vertices[f.a], mesh.vertices[f.b], mesh.vertices[f.c]);
        const float d2 = glm::dot(point - c, point - c);
        if (d2 > best2 || (result.hit && d2 >= best2)) continue;
        const float distance = std::sqrt(d2);
        result = {distance, c, distance > 0.0f ? (point - c) / distance : mesh.faceNormal(i), i, -1, true};
        best2 = d2;
    }
    return result;
}

CollisionHit bruteSweepCapsule(const CollisionMesh& mesh, uint8_t mask, glm::vec3 a, glm::vec3 b, float radius,
                               glm::vec3 motion) {
    collision::SweepQuery query{mask, a, b, motion, radius, {}};
    for (uint32_t i = 0; i < mesh.faces.size(); ++i) {
        if (mesh.isCandidate(mesh.faces[i], mask)) collision::sweepCapsuleFace(mesh, query, i);
    }
    return query.result;
}

} // namespace qz::testkit
