// Checkpoints: the scripts' checkpoint and autosave requests and the
// checkpoint markers the player walks up to.

#include "game/world/progress/Progress.h"

#include <cmath>

namespace qz::game {
namespace {

constexpr uint8_t kCheckpointEvent = 9;
constexpr uint8_t kAutosaveEvent = 12;
constexpr float kCheckpointReach = 250.0f;
constexpr float kCheckpointHeight = 400.0f;

float horizontalDistance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// The offset of the loaded unit `name`; empty when it is not loaded.
std::optional<glm::vec3> loadedOffset(std::span<const LoadedUnit> units, const std::string& name) {
    for (const LoadedUnit& unit : units)
        if (unit.name == name) return unit.offset;
    return std::nullopt;
}

} // namespace

bool Progress::reachCheckpoint(const std::string& unit, int uid, std::optional<glm::vec3> offset,
                               ai::Enemies& enemies) {
    restartOffset_ = offset;
    if (restart_ && restart_->unit == unit && restart_->intro == uid) return false;
    restart_ = Checkpoint{unit, uid};
    enemies.recordCheckpointDeaths();
    return true;
}

void Progress::applyScriptPlayerEvents(std::span<const ScriptPlayerEvent> events, const CheckpointView& view,
                                       ai::Enemies& enemies) {
    for (const ScriptPlayerEvent& event : events) {
        if (event.kind == kAutosaveEvent) {
            ++autosaveCount_;
        } else if (event.kind == kCheckpointEvent) {
            if (const script::Object* object = view.script.findObject(event.value)) {
                reachCheckpoint(object->unit, event.value, loadedOffset(view.units, object->unit), enemies);
                snapshotWanted_ = true;
            }
        }
    }

    const glm::vec3 at = view.playerPosition;
    for (const LoadedUnit& unit : view.units)
        for (const UnitData::Marker& marker : unit.checkpoints) {
            const glm::vec3 p = marker.position + unit.offset;
            if (horizontalDistance(at, p) < kCheckpointReach && std::fabs(at.z - p.z) < kCheckpointHeight &&
                reachCheckpoint(unit.name, marker.uid, unit.offset, enemies))
                snapshotWanted_ = true;
        }
}

} // namespace qz::game
