// The checkpoint snapshot: what the World holds to put play back at the
// last checkpoint after a death, and how it is applied.

#include "game/world/snapshot/WorldSnapshot.h"

#include <exception>
#include <string>
#include <utility>

namespace qz::game {
namespace {

using nlohmann::json;

/// The runtime entries a checkpoint restore does not apply.
constexpr const char* kNotSnapshotted[] = {"camera", "hair", "air", "submerged", "anim", "aimTime", "bones"};

/// The values a snapshot sets, as they were before its restore.
struct Kept {
    std::uint64_t ticks;
    Finds finds;
    int grenades;
    bool flashlight;
    PlayerCombat combat;
    void putBack(CheckpointParts& parts) const {
        parts.ticks = ticks;
        parts.progress.restore(finds);
        parts.combat.setGrenades(grenades);
        parts.flashlight.set(flashlight);
        parts.combat.restoreState(combat);
    }
};

/// Applies the parts of `snap` that follow the unit entry (steps 5 to 14).
void applySnapshot(CheckpointParts& parts, CheckpointHost& host, const json& snap) {
    // Read the plain values into locals first, so a malformed one changes nothing.
    Finds finds = Progress::parse(snap);
    const int grenades = snap.at("grenades").get<int>();
    const bool flashlight = snap.at("flashlight").get<bool>();
    const json& runtime = snap.at("runtime");
    std::string playerUnit = runtime.at("playerUnit").get<std::string>();
    parts.progress.restore(std::move(finds));
    parts.combat.setGrenades(grenades);
    parts.flashlight.set(flashlight);

    parts.script.restore(snap.at("script"));
    parts.script.forgetPlayerPosition();
    host.restoreEnemies(snap.at("enemies"));
    parts.bikes.restore(snap.at("vehicles"), host.bikeView());
    parts.combat.restoreAtCheckpoint(snap.at("combat"), host.combatRestoreView(), parts.warnings);

    ObjectParts objects = host.objectParts();
    restoreObjectsState(objects, snap.at("objects"), objectsFrame(parts.units));
    WaterAndHingeParts waterAndHinges = host.waterAndHingeParts();
    restoreWaterAndHinges(waterAndHinges, runtime);
    parts.units.setPlayerUnit(std::move(playerUnit));
    if (const float m = host.maxHealth(); m > 0.0f) parts.combat.setMaxHealth(m);
}

/// Re-enters the checkpoint's unit, else the start unit at the start spawn.
void reenter(const CheckpointParts& parts, CheckpointHost& host) {
    if (const std::optional<Checkpoint>& restart = parts.progress.restart())
        host.enterUnit(restart->unit, restart->intro, std::nullopt);
    else
        host.enterUnit(parts.units.startUnit(), 0, parts.units.startSpawn());
}

/// Re-enters the unit and applies the held snapshot; false (the values it
/// set put back) when there is none or it cannot be applied.
bool applyHeld(CheckpointParts& parts, CheckpointHost& host) {
    const json snap = parts.progress.heldSnapshot(); // the held one stays for the next death
    // What a snapshot that fails part way must not leave changed.
    const Kept kept{parts.ticks, parts.progress.finds(), parts.combat.grenades(), parts.flashlight.on(),
                    parts.combat.state()};
    try {
        if (snap.is_object()) parts.ticks = snap.at("ticks").get<std::uint64_t>();
        reenter(parts, host);
        if (!snap.is_object()) return false;
        applySnapshot(parts, host, snap);
        return true;
    } catch (const std::exception& e) {
        // A snapshot that cannot be applied: respawn as without one.
        parts.warnings.push_back(std::string("checkpoint: ") + e.what());
        kept.putBack(parts);
        try {
            reenter(parts, host);
        } catch (const std::exception&) {
            // The unit itself cannot be entered: the player stays where the first try left him.
        }
        return false;
    }
}

} // namespace

std::optional<glm::vec3> snapshotFrame(const Progress& progress, const Units& units) {
    const std::optional<Checkpoint>& restart = progress.restart();
    if (!restart) return units.loadedUnitOffset(units.startUnit());
    if (std::optional<glm::vec3> loaded = units.loadedUnitOffset(restart->unit)) return loaded;
    return progress.restartOffset();
}

json takeSnapshot(const SnapshotSource& source) {
    json runtime = saveRuntimeState(source.runtime);
    for (const char* key : kNotSnapshotted) runtime.erase(key);
    json out = json::object();
    out["ticks"] = source.ticks;
    source.progress.save(out);
    out["grenades"] = source.combat.grenades();
    out["flashlight"] = source.flashlight.on();
    out["script"] = source.script.save();
    out["enemies"] = source.enemies.save();
    out["vehicles"] = source.bikes.save(source.bikeView);
    out["combat"] = source.combat.save(source.combatView);
    out["objects"] = saveObjectsState(source.objects, source.objectsFrame);
    out["runtime"] = std::move(runtime);
    return out;
}

void restoreCheckpoint(CheckpointParts& parts, CheckpointHost& host) {
    if (parts.units.loaded().empty()) {
        host.resetPlayerAt(parts.units.startSpawn().value_or(Spawn{}));
        parts.combat.resetForRespawn(parts.weapons);
        host.revertEnemies();
    } else if (!applyHeld(parts, host)) {
        parts.combat.resetForRespawn(parts.weapons);
        host.revertEnemies();
    }
    parts.progress.finishRestore();
    parts.combat.refillHealth();
    parts.water.refillAir();
}

} // namespace qz::game
