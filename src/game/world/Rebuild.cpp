// The rebuild of the World around a changed unit set: the merged collision
// with the object collision, the cinematic objects, the player's markup
// references and the bikes of the loaded units.

#include "game/world/World.h"

namespace qz::game {

void World::rebuildCollision() {
    markup_.startMerge();
    units_.mergeCollision(markup_.disabledMarkups(), [this](formats::MarkupItem& volume, glm::vec3 offset) {
        water_.applyWaterModifier(volume, glm::vec2(offset), offset.z);
    });
    rebuildObjectCollision();
}

void World::rebuildUnitSet(const std::optional<MarkupRef>& hang, const std::optional<MarkupRef>& climb) {
    rebuildCollision();

    for (const LoadedUnit& unit : units_.loaded())
        intros_.mergeCinematicObjects(unit.cinematicIdentifiers, unit.cinematicNames);

    PlayerState& state = player_.current;
    state.attachMarkup = hang ? findMarkup(hang->unit, hang->index) : -1;
    state.climbMarkup = climb ? findMarkup(climb->unit, climb->index) : -1;
    if (state.attachMarkup < 0 &&
        (state.state == player_state::kHang || state.state == player_state::kShimmy ||
         state.state == player_state::kClimbUp))
        state.state = player_state::kFall;

    for (const LoadedUnit& unit : units_.loaded())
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
    units_.countRebuild();
}

} // namespace qz::game
