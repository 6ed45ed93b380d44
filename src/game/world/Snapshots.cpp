// What the World hands the saved-state code (snapshot/): the parts the
// runtime state is read from and restored into, and the checkpoint
// snapshot taken and applied over this World's parts.

#include "game/world/World.h"

#include <string>
#include <utility>

namespace qz::game {
namespace {

/// The World's own steps of a checkpoint restore.
class CheckpointRequests final : public CheckpointHost {
public:
    explicit CheckpointRequests(World& world) : world_(world) {}
    void enterUnit(const std::string& unit, int spawnId, std::optional<Spawn> spawn) override {
        world_.enterUnit(unit, spawnId, std::move(spawn));
    }
    void resetPlayerAt(const Spawn& at) override { world_.resetPlayerAt(at); }
    void restoreEnemies(const nlohmann::json& enemies) override { world_.restoreEnemies(enemies); }
    void revertEnemies() override { world_.enemies().restoreCheckpoint(); }
    BikeView bikeView() const override { return world_.bikeView(); }
    CombatRestoreView combatRestoreView() override { return world_.combatRestoreView(); }
    float maxHealth() const override { return world_.maxHealth(); }
    ObjectParts objectParts() override { return world_.objectParts(); }
    WaterAndHingeParts waterAndHingeParts() override { return world_.waterAndHingeParts(); }

private:
    World& world_;
};

} // namespace

RuntimeView World::runtimeView() const {
    return {cameras_, units_, joints_, pose_, water_, anims_, [this](int markup) { return toMarkupRef(markup); }};
}

RuntimeParts World::runtimeParts() {
    return {cameras_,
            units_,
            pose_,
            waterAndHingeParts(),
            anims_,
            player_.current.position,
            [this](const std::string& ref, int index) { return findMarkup(ref, index); }};
}

nlohmann::json World::snapshot() const {
    return takeSnapshot({ticks_, progress_, combat_, combatSaveView(), flashlight_, script_, enemies_, bikes_, bikeView(),
                         objectsView(), snapshotFrame(progress_, units_), runtimeView()});
}

void World::restoreSnapshot() {
    CheckpointParts parts{ticks_,  progress_, combat_,           flashlight_,     script_,
                          bikes_, units_,    water_,            outbox_.warnings(), weaponTuning()};
    CheckpointRequests host(*this);
    restoreCheckpoint(parts, host);
}

void World::resetPlayerAt(const Spawn& at) {
    player_.resetAt(glm::vec2(at.position), at.position.z, at.yaw);
    previousPlayer_ = player_.current;
    pose_.posePlayer(true, 0.0f, poseView(), poseRagdoll());
}

} // namespace qz::game
