#include "game/ai/NavAssembly.h"

#include <algorithm>

namespace qz::game::ai {
namespace {

NavPolygon placePolygon(const NavPolygonRecord& p, glm::vec3 origin, int32_t base, size_t layerSize) {
    NavPolygon out;
    out.planePoint = p.vector0 + origin;
    out.planeNormal = p.vector12;
    out.boundsMin = out.boundsMax = glm::vec2(out.planePoint);
    out.vertices.reserve(p.vertices.size());
    for (const glm::vec3& v : p.vertices) {
        const glm::vec3 w = v + origin;
        out.vertices.push_back(w);
        out.boundsMin = glm::min(out.boundsMin, glm::vec2(w));
        out.boundsMax = glm::max(out.boundsMax, glm::vec2(w));
    }
    out.neighbours.reserve(p.vertices.size());
    for (size_t i = 0; i < p.vertices.size(); ++i) {
        const int32_t e = i < p.neighbours.size() ? p.neighbours[i] : -1;
        out.neighbours.push_back(e < 0 || size_t(e) >= layerSize ? -1 : base + e);
    }
    float twiceArea = 0.0f;
    const size_t n = out.vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 a = out.vertices[i], b = out.vertices[(i + 1) % n];
        twiceArea += b.y * a.x - b.x * a.y;
    }
    out.ccw = twiceArea > 0.0f;
    return out;
}

void attachLinks(NavMesh& mesh, const std::vector<NavLinkRecord>& records, glm::vec3 origin) {
    for (const NavLinkRecord& r : records) {
        std::array<glm::vec3, 4> c;
        for (size_t k = 0; k < 4; ++k) c[k] = r.corners[k] + origin;
        const float attach = r.params[0];
        const glm::vec3 near = (c[0] + c[1]) * 0.5f, far = (c[2] + c[3]) * 0.5f;
        const int from = mesh.nearestPolygon(glm::vec2(near), near.z, attach);
        const int to = mesh.nearestPolygon(glm::vec2(far), far.z, attach);
        if (from < 0 || to < 0 || from == to) continue;
        mesh.links.push_back({{c[0], c[1]}, {c[2], c[3]}, from, to, r.anyFlag != 0, r.bothFlag != 0, r.mask, r.params[3]});
    }
}

} // namespace

std::vector<CoverPoint> assembleCoverPoints(const CoverSets& coverSets, UnitOrigins& origins) {
    std::vector<CoverPoint> points;
    for (const auto& [unit, lists] : coverSets) {
        const glm::vec3 origin = origins[unit];
        for (const std::vector<CoverPoint>& list : lists)
            for (CoverPoint p : list) {
                p.transform[3] += glm::vec4(origin, 0.0f);
                points.push_back(p);
            }
    }
    return points;
}

std::map<uint32_t, NavMesh> assembleNavMeshes(const NavSets& navSets, const NavExtras& navExtras, UnitOrigins& origins) {
    std::map<uint32_t, NavMesh> meshes;
    for (const auto& [unit, layers] : navSets) {
        const glm::vec3 origin = origins[unit];
        for (const NavLayer& layer : layers) {
            NavMesh& mesh = meshes[layer.id];
            mesh.radius = layer.value20;
            const int32_t base = int32_t(mesh.polygons.size());
            for (const NavPolygonRecord& p : layer.polys) mesh.polygons.push_back(placePolygon(p, origin, base, layer.polys.size()));
        }
    }
    for (auto& [id, mesh] : meshes)
        for (const auto& [unit, records] : navExtras) attachLinks(mesh, records, origins[unit]);
    return meshes;
}

} // namespace qz::game::ai
