// The checkpoint snapshot: what the World holds to put play back at the
// last checkpoint after a death, and how it is applied.

#include "game/world/World.h"

#include <exception>
#include <string>
#include <utility>

namespace qz::game {
namespace {

using nlohmann::json;

/// The runtime entries a checkpoint restore does not apply.
constexpr const char* kNotSnapshotted[] = {"camera", "hair", "air", "submerged", "anim", "aimTime", "bones"};

/// The combat state of a respawn without a snapshot to apply: a fresh one
/// keeping the secondary weapon, every weapon's ammunition, the generator
/// state and the health packs used.
void resetCombat(World& w) {
    PlayerCombat fresh(w.weaponTuning());
    const PlayerCombat& old = w.combat().state();
    fresh.secondary = old.secondary;
    fresh.clip = old.clip;
    fresh.reserve = old.reserve;
    fresh.rng = old.rng;
    fresh.healthPacksUsed = old.healthPacksUsed;
    w.combat().state() = std::move(fresh);
}

/// The World's values a snapshot sets, as they were before its restore.
struct Kept {
    std::uint64_t ticks;
    Finds finds;
    int grenades;
    bool flashlight;
    PlayerCombat combat;
    void putBack(World& w) const {
        w.setTicks(ticks);
        w.progress().restore(finds);
        w.combat().grenades() = grenades;
        w.flashlight().set(flashlight);
        w.combat().state() = combat;
    }
};

/// Applies the parts of `snap` that follow the unit entry (steps 5 to 14).
void applySnapshot(World& w, const json& snap) {
    // Read the plain values into locals first, so a malformed one changes nothing.
    Finds finds = Progress::parse(snap);
    const int grenades = snap.at("grenades").get<int>();
    const bool flashlight = snap.at("flashlight").get<bool>();
    const json& runtime = snap.at("runtime");
    std::string playerUnit = runtime.at("playerUnit").get<std::string>();
    w.progress().restore(std::move(finds));
    w.combat().grenades() = grenades;
    w.flashlight().set(flashlight);

    w.script().restore(snap.at("script"));
    w.script().forgetPlayerPosition();
    w.restoreEnemies(snap.at("enemies"));
    w.bikes().restore(snap.at("vehicles"), w.bikeView());

    json combat = snap.at("combat");
    const int packsUsed = w.combat().state().healthPacksUsed;
    if (combat.is_object()) {
        combat.erase("state");
        combat.erase("healthClocks");
        combat["weapon"] = "pistols";
    }
    std::vector<std::string> notes;
    w.combat().restore(combat, w.combatRestoreView(), notes);
    w.outbox().addWarnings(std::move(notes));
    w.combat().state().healthPacksUsed = packsUsed;

    w.loadObjects(snap.at("objects"));
    w.loadWaterAndHingeState(runtime);
    w.units().setPlayerUnit(std::move(playerUnit));
    if (const float m = w.maxHealth(); m > 0.0f) w.combat().health().maxHealth = m;
}

/// Re-enters the checkpoint's unit, else the start unit at the start spawn.
void reenter(World& w) {
    if (const std::optional<Checkpoint>& restart = w.progress().restart())
        w.enterUnit(restart->unit, restart->intro, std::nullopt);
    else
        w.enterUnit(w.units().startUnit(), 0, w.units().startSpawn());
}

} // namespace

std::optional<glm::vec3> World::snapshotFrame() const {
    const std::optional<Checkpoint>& restart = progress_.restart();
    if (!restart) return units_.loadedUnitOffset(units_.startUnit());
    if (std::optional<glm::vec3> loaded = units_.loadedUnitOffset(restart->unit)) return loaded;
    return progress_.restartOffset();
}

json World::snapshot() const {
    json runtime = saveRuntime();
    for (const char* key : kNotSnapshotted) runtime.erase(key);
    json out = json::object();
    out["ticks"] = ticks_;
    progress_.save(out);
    out["grenades"] = combat_.grenades();
    out["flashlight"] = flashlight_.on();
    out["script"] = script_.save();
    out["enemies"] = enemies_.save();
    out["vehicles"] = bikes().save(bikeView());
    out["combat"] = combat_.save(combatSaveView());
    out["objects"] = saveObjects(snapshotFrame());
    out["runtime"] = std::move(runtime);
    return out;
}

void World::restoreSnapshot() {
    if (units_.loaded().empty()) {
        const Spawn at = units_.startSpawn().value_or(Spawn{});
        player_.resetAt(glm::vec2(at.position), at.position.z, at.yaw);
        previousPlayer_ = player_.current;
        pose_.posePlayer(true, 0.0f, poseView(), poseRagdoll());
        resetCombat(*this);
    } else {
        const json snap = progress_.heldSnapshot(); // the held one stays for the next death
        // What a snapshot that fails part way must not leave changed.
        const Kept kept{ticks_, progress_.finds(), combat_.grenades(), flashlight_.on(), combat_.state()};
        bool applied = false;
        try {
            if (snap.is_object()) ticks_ = snap.at("ticks").get<std::uint64_t>();
            reenter(*this);
            if (snap.is_object()) {
                applySnapshot(*this, snap);
                applied = true;
            }
        } catch (const std::exception& e) {
            // A snapshot that cannot be applied: respawn as without one.
            outbox_.warn(std::string("checkpoint: ") + e.what());
            kept.putBack(*this);
            try {
                reenter(*this);
            } catch (const std::exception&) {
                // The unit itself cannot be entered: the player stays where the first try left him.
            }
        }
        if (!applied) resetCombat(*this);
    }
    progress_.finishRestore();
    combat_.health().health = combat_.health().maxHealth;
    combat_.health().regenStart = combat_.health().clock;
    combat_.health().regenFrom = combat_.health().maxHealth;
    combat_.health().reactionTimer = 0.0f;
    combat_.health().lastKind = 0;
    water_.refillAir();
}

} // namespace qz::game
