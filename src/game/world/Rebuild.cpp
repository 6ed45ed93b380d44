// The merged world: the loaded units' collision and markup in world space,
// rebuilt whenever the loaded set changes.

#include "collision/BoxTree.h"
#include "game/world/World.h"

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

void World::rebuildCollision() {
    clearStatic(collision);
    for (auto& [key, pair] : objectPairs) pair.index = -1;
    objectMarkup.clear();

    for (LoadedUnit& unit : units) {
        collision.append(unit.collision, unit.offset);
        unit.markupBase = collision.markups.size();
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
                    applyWaterModifier(copy, glm::vec2(unit.offset), unit.offset.z);
                }
            } else {
                movePoints(copy.points, unit.offset);
            }
            // A camera path's points are places; its second points are the
            // points' tangents (directions) and stay as they are.
            if (copy.camera) movePoints(copy.camera->firstPoints, unit.offset);
            if (disabledMarkups.contains({unit.name, copy.id})) copy.kind = kSwitchedOff;
            collision.markups.push_back(std::move(copy));
        }
    }
    collision::finishMerge(collision);
    rebuildObjectCollision();
}

void World::rebuildUnitSet(const std::optional<MarkupRef>& hang, const std::optional<MarkupRef>& climb) {
    rebuildCollision();

    for (const LoadedUnit& unit : units) {
        for (const auto& [uid, identifiers] : unit.cinematicIdentifiers) cinematicObjects[uid].identifiers = identifiers;
        for (const auto& [uid, name] : unit.cinematicNames) cinematicObjects[uid].cinematic = name;
    }

    PlayerState& state = player.current;
    state.attachMarkup = hang ? findMarkup(hang->unit, hang->index) : -1;
    state.climbMarkup = climb ? findMarkup(climb->unit, climb->index) : -1;
    if (state.attachMarkup < 0 &&
        (state.state == player_state::kHang || state.state == player_state::kShimmy ||
         state.state == player_state::kClimbUp))
        state.state = player_state::kFall;

    for (const LoadedUnit& unit : units)
        for (const UnitData::Marker& placement : unit.motorcycles) {
            if (bikes_.find(placement.uid)) continue;
            Bike bike;
            bike.uid = placement.uid;
            bike.unit = unit.name;
            bike.position = placement.position;
            bike.yaw = placement.heading;
            bike.prevPosition = unit.offset + placement.position;
            bike.prevYaw = placement.heading;
            bikes_.settleBike(bike, bikeView());
            bikes_.add(std::move(bike));
        }
    bikes_.keepPoses(bikeView());
    ++generation;
}

} // namespace qz::game
