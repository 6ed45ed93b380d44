#include "app/frame/CollisionView.h"

#include "collision/CollisionMesh.h"

namespace qz::app {

void collisionLines(const collision::CollisionMesh& mesh, std::vector<render::LineSegment>& lines) {
    lines.clear();
    const std::vector<glm::vec3>& v = mesh.vertices;
    lines.reserve(mesh.faces.size() * 3);
    for (const collision::CollisionFace& face : mesh.faces) {
        if (face.a >= v.size() || face.b >= v.size() || face.c >= v.size()) continue;
        const uint32_t colour = (face.flags & 0x40) != 0 ? kIgnoredFaceLine : kFaceLine;
        lines.push_back({v[face.a], v[face.b], colour});
        lines.push_back({v[face.b], v[face.c], colour});
        lines.push_back({v[face.c], v[face.a], colour});
    }
    for (const formats::MarkupItem& item : mesh.markups) {
        const uint32_t colour = item.kind == 1 ? kMarkupKind1Line : kMarkupLine;
        for (size_t p = 1; p < item.points.size(); ++p) lines.push_back({item.points[p - 1], item.points[p], colour});
    }
}

} // namespace qz::app
