#include "tools/asset/Stats.h"

#include "tools/format/PrintfText.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <limits>

namespace qz::tools::asset {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Counts the triangle (i-2, i-1, i) of `mesh` into `stats`.
void examineTriangle(const scene::Mesh& mesh, size_t i, MeshStats& stats) {
    const uint32_t a = mesh.indices[i - 2], b = mesh.indices[i - 1], c = mesh.indices[i];
    const size_t count = mesh.vertices.size();
    if (a >= count || b >= count || c >= count) {
        ++stats.badIndices;
        return;
    }
    const glm::vec3 p0 = mesh.vertices[a].position;
    const glm::vec3 face = glm::cross(mesh.vertices[b].position - p0, mesh.vertices[c].position - p0);
    if (face.x == 0.0f && face.y == 0.0f && face.z == 0.0f) {
        ++stats.degenerate;
        return;
    }
    ++stats.examined;
    if (glm::dot(face, mesh.vertices[a].normal) > 0.0f) ++stats.agreeing;
}

} // namespace

MeshStats meshStats(const scene::Mesh& mesh) {
    MeshStats stats;
    stats.boxMin = glm::vec3(kInfinity);
    stats.boxMax = glm::vec3(-kInfinity);
    stats.uvMin = glm::vec2(kInfinity);
    stats.uvMax = glm::vec2(-kInfinity);
    for (const scene::Vertex& vertex : mesh.vertices) {
        stats.boxMin = glm::min(stats.boxMin, vertex.position);
        stats.boxMax = glm::max(stats.boxMax, vertex.position);
        const float length = glm::length(vertex.normal);
        if (length < stats.normalMin) stats.normalMin = length;
        if (length > stats.normalMax) stats.normalMax = length;
        stats.uvMin = glm::min(stats.uvMin, vertex.uv);
        stats.uvMax = glm::max(stats.uvMax, vertex.uv);
    }
    const size_t n = mesh.indices.size();
    stats.triangles = n / 3;
    for (size_t i = 2; i < n; i += 3) examineTriangle(mesh, i, stats);
    if (stats.examined > 0) stats.agreement = double(stats.agreeing) * 100.0 / double(stats.examined);
    return stats;
}

void printStats(const scene::SceneData& scene, std::ostream& out) {
    for (const scene::Mesh& mesh : scene.meshes) {
        const MeshStats s = meshStats(mesh);
        out << printfText("%s: %zu verts, %zu tris, %zu submeshes\n"
                          "  bbox (%.1f %.1f %.1f)-(%.1f %.1f %.1f)\n"
                          "  |n| %.3f..%.3f, uv (%.3f %.3f)-(%.3f %.3f)\n"
                          "  bad idx %zu, degenerate %zu, vertex normal agrees with CCW face normal: %.1f%%\n",
                          mesh.name.c_str(), mesh.vertices.size(), s.triangles, mesh.subMeshes.size(),
                          double(s.boxMin.x), double(s.boxMin.y), double(s.boxMin.z), double(s.boxMax.x),
                          double(s.boxMax.y), double(s.boxMax.z), double(s.normalMin), double(s.normalMax),
                          double(s.uvMin.x), double(s.uvMin.y), double(s.uvMax.x), double(s.uvMax.y),
                          s.badIndices, s.degenerate, s.agreement);
    }
    for (const std::string& warning : scene.warnings) out << printfText("warning: %s\n", warning.c_str());
}

} // namespace qz::tools::asset
