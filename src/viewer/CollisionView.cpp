#include "viewer/CollisionView.h"

#include "formats/level/UnitCollision.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <exception>
#include <stdexcept>

namespace qz::viewer {
namespace {

uint32_t faceColour(const collision::CollisionFace& face) {
    if ((face.flags & collision::kFaceIgnored) != 0) return kIgnoredFaceColour;
    if (face.group != 0) return kGroupFaceColour;
    return kFaceColour;
}

uint32_t markupColour(uint8_t kind) {
    if (kind == 1) return kMarkupKind1Colour;
    if (kind == 14) return kMarkupKind14Colour;
    return kMarkupColour;
}

} // namespace

std::vector<render::LineSegment> collisionLines(const collision::CollisionMesh& mesh) {
    std::vector<render::LineSegment> lines;
    const auto& v = mesh.vertices;
    for (const collision::CollisionFace& face : mesh.faces) {
        if (face.a >= v.size() || face.b >= v.size() || face.c >= v.size()) continue;
        const uint32_t colour = faceColour(face);
        lines.push_back({v[face.a], v[face.b], colour});
        lines.push_back({v[face.b], v[face.c], colour});
        lines.push_back({v[face.c], v[face.a], colour});
    }
    for (const formats::MarkupItem& item : mesh.markups) {
        const uint32_t colour = markupColour(item.kind);
        for (size_t p = 1; p < item.points.size(); ++p) lines.push_back({item.points[p - 1], item.points[p], colour});
        for (const glm::vec3& point : item.points)
            lines.push_back({point, point + glm::vec3(0.0f, 0.0f, kMarkupTick), colour});
    }
    return lines;
}

CollisionView loadCollisionView(const ViewerOptions& options, std::vector<std::string>& warnings) {
    try {
        const vrx::BigfileSet archives(options.gameDir, 1);
        std::optional<std::vector<uint8_t>> bytes = archives.read(options.drm);
        if (!bytes) throw std::runtime_error("not in bigfile");
        const vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
        const collision::CollisionMesh mesh = formats::loadUnitCollision(drm, warnings);
        CollisionView view{collisionLines(mesh), {}};
        view.summary = "collision: " + std::to_string(mesh.faces.size()) + " faces, " +
                       std::to_string(mesh.markups.size()) + " markup polylines";
        return view;
    } catch (const std::exception& e) {
        warnings.push_back("--show-collision: " + options.drm + ": " + e.what());
        return {};
    }
}

} // namespace qz::viewer
