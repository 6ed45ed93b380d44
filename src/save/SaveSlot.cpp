#include "save/SaveSlot.h"

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "game/world/tick/TickFrame.h"
#include "save/Capture.h"
#include "save/PlayerController.h"
#include "save/SaveBody.h"
#include "save/SaveError.h"
#include "save/SaveFile.h"
#include "save/SaveJson.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::save {
namespace {

using nlohmann::json;

bool isObjectName(const std::string& unit) { return !unit.empty() && unit[0] == '@'; }

bool inAir(int state) { return state == game::player_state::kJump || state == game::player_state::kFall; }

/// The player object names a save without the script's own gives chapter `chapter`.
std::set<std::string> chapterPlayerObjects(int chapter) {
    if (chapter < 5) return {};
    std::set<std::string> names{"g_belt", "g_gauntletleft", "g_gauntletright"};
    if (chapter > 5) names.insert("wp_vuzovozivu");
    return names;
}

/// What can be checked of `record` before the World changes: the shape of
/// its controller record (its references are resolved once the unit is in).
void precheck(const SaveRecord& record, bool placed) {
    if (!placed || record.controller.is_null()) return;
    game::PlayerState scratch = record.player;
    controllerFromJson(
        [](const json& ref) {
            if (ref.is_null()) return -1;
            (void)readInt32(ref.at(1));
            (void)ref.at(0).get<std::string>();
            return -1;
        },
        record.controller, scratch);
}

/// Step 5's normal case: the saved unit entered alone and the player placed;
/// true when his ledge hangs on an object that does not exist yet.
bool placePlayer(game::World& w, const SaveRecord& r) {
    w.enterUnit(r.unit, 0, game::Spawn{r.player.position, r.player.yaw, true});
    game::PlayerState state = r.player;
    state.attachMarkup = resolveMarkup(w, r.ledge.unit, r.ledge.index, "ledge");
    const bool ledgeLater = isObjectName(r.ledge.unit);
    state.waterIndex = resolveMarkup(w, r.water.unit, r.water.index, "water volume");
    if (!r.controller.is_null()) controllerFromJson(w, r.controller, state);
    w.setPlayerState(state, r.cameraYaw, r.cameraPitch);
    // A runtime part that cannot be read changes nothing and the load goes on.
    (void)w.loadRuntime(r.runtime);
    return ledgeLater;
}

/// The objects settled before time moves, as the tick's first steps would:
/// the uber objects made (applying their saved states), the bodies rebuilt
/// and a step of no time applying the saved physics recording; the carried
/// markup is then in place.
void settleObjects(game::World& w) {
    std::vector<int> uids;
    for (const script::Object& o : w.script().objects()) uids.push_back(o.uid);
    for (int uid : uids)
        if (const script::Object* o = w.script().findObject(uid)) w.uber().uberObject(*o, w.uberContext());
    w.uber().syncUberPosesToObjects(w.script());
    w.rebuildObjectCollision();
    if (w.bodies().stale(w.script().objects().size(), w.units().collision().pieces.size()))
        addObjectBodies(w.bodyContext());
    // The step of no time takes the ridden bike out of its new physics
    // vehicle; the bikes keep their saved state.
    const json vehicles = w.bikes().save(w.bikeView());
    w.tickObjects(0.0f);
    w.bikes().restore(vehicles, w.bikeView());
}

/// Step 14: the ledge an object carries, looked up again once the objects exist.
void resolveCarriedLedge(game::World& w, const MarkupRef& ledge) {
    w.player().reattachLedge(w.findMarkup(ledge.unit, ledge.index));
}

} // namespace

void applyRecord(game::World& w, const SaveRecord& r, bool resumeInAir) {
    const bool placed = !resumeInAir || !inAir(r.player.state);
    precheck(r, placed);

    if (r.tailoring) w.applyTailoring(*r.tailoring);
    w.setTicks(r.ticks);
    bool ledgeLater = false;
    if (placed) {
        ledgeLater = placePlayer(w, r);
    } else if (r.checkpoint) {
        w.enterUnit(r.checkpoint->unit, r.checkpoint->id, std::nullopt);
    } else {
        w.enterUnit(r.unit, 0, std::nullopt);
    }

    std::optional<game::Checkpoint> checkpoint;
    if (r.checkpoint) checkpoint = game::Checkpoint{r.checkpoint->unit, r.checkpoint->id};
    w.progress().loadCheckpoint(std::move(checkpoint), r.checkpointSave);

    w.progress().restore({{r.collected.begin(), r.collected.end()},
                          {r.born.begin(), r.born.end()},
                          {r.found[0], r.found[1], r.found[2]}});
    w.progress().setChapter(r.chapter);
    if (r.grenades) w.combat().setGrenades(*r.grenades);
    w.flashlight().set(r.flashlight);
    w.progress().setTreasureHunt(r.treasureHunt);

    w.appearance().restoreUnitOutfit(r.outfit.empty() || r.unit != "l1_seatop" ? r.outfit : "vessra_wetsuit_warm");

    w.script().restore(r.script);
    if (!placed) w.script().forgetPlayerPosition();
    if (!r.script.is_object() || !r.script.contains("player"))
        w.setOwnedItems(chapterPlayerObjects(r.chapter));
    // The entered unit's script objects are made now, taking their saved states.
    game::tick::syncUnitSet(w);

    if (!r.enemies.is_null()) {
        try {
            w.restoreEnemies(r.enemies);
        } catch (const std::exception& e) {
            throw SaveError(e.what());
        }
    }
    if (!r.vehicles.is_null()) {
        try {
            w.bikes().restore(r.vehicles, w.bikeView());
        } catch (const std::exception& e) {
            throw SaveError(std::string("vehicles: ") + e.what());
        }
    }
    if (!r.combat.is_null()) {
        std::vector<std::string> notes;
        w.combat().restore(r.combat, w.combatRestoreView(), notes);
        w.outbox().addWarnings(std::move(notes));
    } else {
        w.resetLoadout(r.chapter, 0, false);
    }

    w.progress().restoreReveal(r.reveal);
    if (!r.objects.is_null()) {
        try {
            // The objects keep their places relative to the unit the save was made
            // in: the origin when the load entered it, its streamed-in place when
            // a load in the air entered the checkpoint's unit beside it.
            w.loadObjects(r.objects, w.units().loadedUnitOffset(r.unit));
        } catch (const std::exception& e) {
            throw SaveError(e.what());
        }
    }
    settleObjects(w);
    if (ledgeLater) resolveCarriedLedge(w, r.ledge);

    if (const float m = w.maxHealth(); m > 0.0f) w.combat().setMaxHealth(m);
    w.combat().setHealth(r.health.value_or(w.combat().health().maxHealth));
}

bool saveToSlot(const game::World& world, const std::string& slot) {
    try {
        return saveToSlot(world, slot, savesDir());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: save failed: %s\n", e.what());
        return false;
    }
}

bool saveToSlot(const game::World& world, const std::string& slot, const std::filesystem::path& dir,
                const AtomicWriteHook& hook) {
    if (world.combat().health().health <= 0.0f) {
        std::fputs("qz-game: save refused: Vessra is dead\n", stderr);
        return false;
    }
    try {
        const std::filesystem::path path = slotPath(slot, dir);
        std::string bytes;
        {
            const SaveRecord record = capture(world);
            bytes = saveFileBytes(bodyText(bodyJson(record)));
        }
        if (hook)
            writeFileAtomic(path, bytes, hook);
        else
            writeFileAtomic(path, bytes);
        logPlayerState(("saved " + path.string()).c_str(), world);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: save failed: %s\n", e.what());
        return false;
    }
}

bool loadFromSlot(game::World& world, const std::string& slot) {
    try {
        return loadFromSlot(world, slot, savesDir());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: load failed: %s\n", e.what());
        return false;
    }
}

bool loadFromSlot(game::World& world, const std::string& slot, const std::filesystem::path& dir) {
    std::string text;
    try {
        const std::filesystem::path path = slotPath(slot, dir);
        bool fromBackup = false;
        const SaveRecord record = readSaveWithBackup(path, &fromBackup);
        // What the World holds now, put back when the load fails part way.
        std::optional<SaveRecord> before;
        if (!world.units().loaded().empty()) before = capture(world);
        try {
            applyRecord(world, record);
        } catch (const std::exception&) {
            if (before) {
                try {
                    applyRecord(world, *before, false);
                } catch (const std::exception&) {
                    // Nothing more can be put back; the load's own error is reported.
                }
            }
            throw;
        }
        text = "loaded " + path.string() + (fromBackup ? " (from .bak)" : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: load failed: %s\n", e.what());
        return false;
    }
    logPlayerState(text.c_str(), world);
    return true;
}

std::string playerStateLine(const char* text, const game::World& world) {
    const game::PlayerState& p = world.player().current;
    const game::LoadedUnit& unit = world.units().loaded().at(world.units().current());
    const glm::vec3 at = p.position - unit.offset;
    const std::string state(game::playerStateName(p.state));
    const auto format = [&](char* out, std::size_t size) {
        return std::snprintf(out, size,
                             "%s: unit %s state %s pos %.3f %.3f %.3f (unit frame) yaw %.4f clip %s t %.4f checkpoint %d",
                             text, unit.name.c_str(), state.c_str(), double(at.x), double(at.y), double(at.z),
                             double(p.yaw), p.clip.c_str(), p.clipTime,
                             world.progress().restart() ? world.progress().restart()->intro : 0);
    };
    std::string line(std::size_t(std::max(format(nullptr, 0), 0)), '\0');
    format(line.data(), line.size() + 1);
    return line;
}

void logPlayerState(const char* text, const game::World& world) {
    std::fprintf(stderr, "qz-game: %s\n", playerStateLine(text, world).c_str());
}

} // namespace qz::save
