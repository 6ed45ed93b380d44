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

json setJson(const std::set<int>& values) {
    json out = json::array();
    for (int v : values) out.push_back(v);
    return out;
}

std::set<int> readSet(const json& list) {
    std::set<int> out;
    for (const json& v : list) out.insert(v.get<int>());
    return out;
}

/// The combat state of a respawn without a snapshot to apply: a fresh one
/// keeping the secondary weapon, every weapon's ammunition, the generator
/// state and the health packs used.
void resetCombat(World& w) {
    PlayerCombat fresh(w.weaponTuning());
    const PlayerCombat& old = w.combat;
    fresh.secondary = old.secondary;
    fresh.clip = old.clip;
    fresh.reserve = old.reserve;
    fresh.rng = old.rng;
    fresh.healthPacksUsed = old.healthPacksUsed;
    w.combat = std::move(fresh);
}

/// The World's values a snapshot sets, as they were before its restore.
struct Kept {
    std::uint64_t ticks;
    std::set<int> collected, born;
    std::array<int, 3> found;
    int grenades;
    bool flashlight;
    PlayerCombat combat;
    void putBack(World& w) const {
        w.ticks = ticks;
        w.collected = collected;
        w.born = born;
        w.found = found;
        w.grenades = grenades;
        w.flashlight = flashlight;
        w.combat = combat;
    }
};

/// Applies the parts of `snap` that follow the unit entry (steps 5 to 14).
void applySnapshot(World& w, const json& snap) {
    // Read the plain values into locals first, so a malformed one changes nothing.
    std::set<int> collected = readSet(snap.at("collected"));
    std::set<int> born = readSet(snap.at("born"));
    const json& found = snap.at("found");
    const std::array<int, 3> counts{found.at(0).get<int>(), found.at(1).get<int>(), found.at(2).get<int>()};
    const int grenades = snap.at("grenades").get<int>();
    const bool flashlight = snap.at("flashlight").get<bool>();
    const json& runtime = snap.at("runtime");
    std::string playerUnit = runtime.at("playerUnit").get<std::string>();
    w.collected = std::move(collected);
    w.born = std::move(born);
    w.found = counts;
    w.grenades = grenades;
    w.flashlight = flashlight;

    w.script.restore(snap.at("script"));
    w.script.forgetPlayerPosition();
    w.restoreEnemies(snap.at("enemies"));
    w.bikes().restore(snap.at("vehicles"), w.bikeView());

    json combat = snap.at("combat");
    const int packsUsed = w.combat.healthPacksUsed;
    if (combat.is_object()) {
        combat.erase("state");
        combat.erase("healthClocks");
        combat["weapon"] = "pistols";
    }
    w.combatFromJson(combat);
    w.combat.healthPacksUsed = packsUsed;

    w.loadObjects(snap.at("objects"));
    w.loadWaterAndHingeState(runtime);
    w.units().setPlayerUnit(std::move(playerUnit));
    if (const float m = w.maxHealth(); m > 0.0f) w.health.maxHealth = m;
}

/// Re-enters the checkpoint's unit, else the start unit at the start spawn.
void reenter(World& w) {
    if (w.restart)
        w.enterUnit(w.restart->unit, w.restart->intro, std::nullopt);
    else
        w.enterUnit(w.units().startUnit(), 0, w.units().startSpawn());
}

} // namespace

glm::vec3 World::snapshotFrame() const {
    return units_.loadedUnitOffset(restart ? restart->unit : units_.startUnit()).value_or(objectsFrame());
}

json World::snapshot() const {
    json runtime = saveRuntime();
    for (const char* key : kNotSnapshotted) runtime.erase(key);
    json out = json::object();
    out["ticks"] = ticks;
    out["collected"] = setJson(collected);
    out["born"] = setJson(born);
    out["found"] = json::array({found[0], found[1], found[2]});
    out["grenades"] = grenades;
    out["flashlight"] = flashlight;
    out["script"] = script.save();
    out["enemies"] = enemies.save();
    out["vehicles"] = bikes().save(bikeView());
    out["combat"] = combatToJson();
    out["objects"] = saveObjects(snapshotFrame());
    out["runtime"] = std::move(runtime);
    return out;
}

void World::restoreSnapshot() {
    if (units_.loaded().empty()) {
        const Spawn at = units_.startSpawn().value_or(Spawn{});
        player.resetAt(glm::vec2(at.position), at.position.z, at.yaw);
        previousPlayer = player.current;
        pose_.posePlayer(true, 0.0f, poseView(), poseRagdoll());
        resetCombat(*this);
    } else {
        const json snap = heldSnapshot; // the held one stays for the next death
        // What a snapshot that fails part way must not leave changed.
        const Kept kept{ticks, collected, born, found, grenades, flashlight, combat};
        bool applied = false;
        try {
            if (snap.is_object()) ticks = snap.at("ticks").get<std::uint64_t>();
            reenter(*this);
            if (snap.is_object()) {
                applySnapshot(*this, snap);
                applied = true;
            }
        } catch (const std::exception& e) {
            // A snapshot that cannot be applied: respawn as without one.
            messages.push_back(std::string("checkpoint: ") + e.what());
            kept.putBack(*this);
            try {
                reenter(*this);
            } catch (const std::exception&) {
                // The unit itself cannot be entered: the player stays where the first try left him.
            }
        }
        if (!applied) resetCombat(*this);
    }
    ++restoreCount;
    health.health = health.maxHealth;
    health.regenStart = health.clock;
    health.regenFrom = health.maxHealth;
    health.reactionTimer = 0.0f;
    health.lastKind = 0;
    water_.refillAir();
    snapshotWanted = false;
}

} // namespace qz::game
