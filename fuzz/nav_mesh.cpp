// Nav meshes: a level unit's cover lists, nav layers and links, taken in as
// two units (one moved by an origin), give meshes whose neighbours and
// links name only polygons of their own mesh; the three queries run on
// them without fault and return indices in range.
#include "Check.h"
#include "DrmInput.h"
#include "formats/level/Level.h"
#include "game/ai/NavAssembly.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

bool polygonIndex(int i, const game::ai::NavMesh& mesh) { return i >= -1 && i < int(mesh.polygons.size()); }

void checkMesh(const game::ai::NavMesh& mesh) {
    const int n = int(mesh.polygons.size());
    for (const game::ai::NavPolygon& p : mesh.polygons) {
        check(p.neighbours.size() == p.vertices.size());
        for (int32_t e : p.neighbours) check(e >= -1 && e < n);
    }
    for (const game::ai::NavLink& l : mesh.links)
        check(l.fromPolygon >= 0 && l.fromPolygon < n && l.toPolygon >= 0 && l.toPolygon < n && l.fromPolygon != l.toPolygon);
    if (mesh.polygons.empty()) return;
    const glm::vec3 a = mesh.polygons.front().planePoint, b = mesh.polygons.back().planePoint;
    for (glm::vec3 q : {a, b, (a + b) * 0.5f}) {
        check(polygonIndex(mesh.polygonAt(glm::vec2(q), q.z), mesh));
        check(polygonIndex(mesh.nearestPolygon(glm::vec2(q), q.z, 500.0f), mesh));
    }
    for (int mask : {0, 0xFFFF})
        for (const game::ai::NavPathPoint& p : mesh.findPath(mask, a, b))
            check(p.link >= -1 && p.link < int(mesh.links.size()) && (p.link >= 0 || !p.reverse));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<vrx::Drm> drm = fuzz::parseDrmInput(data, size);
    if (!drm) return 0;
    formats::Level level;
    try {
        level = formats::loadLevel(*drm, [](const vrx::Drm::Section&) { return std::vector<float>(); });
    } catch (const vrx::FormatError&) {
        return 0;
    }
    const auto cover = game::ai::coverListsOf(level.plannerGroups);
    game::ai::UnitOrigins origins{{"b", glm::vec3(1000.0f, -500.0f, 25.0f)}};
    const auto points = game::ai::assembleCoverPoints({{"a", cover}, {"b", cover}}, origins);
    size_t count = 0;
    for (const auto& list : cover) count += list.size();
    check(points.size() == 2 * count && origins.contains("a"));
    const auto meshes = game::ai::assembleNavMeshes({{"a", level.navNodes}, {"b", level.navNodes}},
                                                    {{"a", level.navLinks}, {"b", level.navLinks}}, origins);
    for (const auto& [id, mesh] : meshes) checkMesh(mesh);
    return 0;
}
