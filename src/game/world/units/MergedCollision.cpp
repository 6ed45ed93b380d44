// The merged world: the loaded units' collision and markup in world space,
// rebuilt whenever the loaded set changes.

#include "collision/BoxTree.h"
#include "game/world/units/Units.h"

namespace qz::game {
namespace {

constexpr uint8_t kWaterVolume = 10;
constexpr uint8_t kSwitchedOff = 255;

void movePoints(std::vector<glm::vec3>& points, glm::vec3 offset) {
    for (glm::vec3& p : points) p += offset;
}

/// Empties the static part of the mesh; its attached pieces stay.
void clearStatic(collision::CollisionMesh& mesh) {
    mesh.vertices.clear();
    mesh.faces.clear();
    mesh.markups.clear();
    mesh.nodes.clear();
    mesh.faceOrder.clear();
    mesh.root = 0;
    mesh.roots.clear();
    mesh.groupTable.clear();
    mesh.groupEnabled.clear();
}

} // namespace

void Units::mergeCollision(const std::set<std::pair<std::string, std::uint16_t>>& disabled,
                           const WaterVolumeRewrite& rewrite) {
    clearStatic(collision_);
    for (LoadedUnit& unit : units_) {
        collision_.append(unit.collision, unit.offset);
        unit.markupBase = collision_.markups.size();
        for (const formats::MarkupItem& item : unit.collision.markups) {
            formats::MarkupItem copy = item;
            const size_t n = copy.points.size();
            if (copy.kind == kWaterVolume && n > 4) {
                // A water volume's points are mostly parameters: only its
                // corners, centre and linked positions are places.
                for (size_t i : {0u, 1u, 2u}) copy.points[i] += unit.offset;
                if (n > 16) {
                    copy.points[13] += unit.offset;
                    copy.points[14] += unit.offset;
                    rewrite(copy, unit.offset);
                }
            } else {
                movePoints(copy.points, unit.offset);
            }
            // A camera path's points are places; its second points are the
            // points' tangents (directions) and stay as they are.
            if (copy.camera) movePoints(copy.camera->firstPoints, unit.offset);
            if (disabled.contains({unit.name, copy.id})) copy.kind = kSwitchedOff;
            collision_.markups.push_back(std::move(copy));
        }
    }
    collision::finishMerge(collision_);
}

} // namespace qz::game
