#include "save/Capture.h"

#include "game/world/World.h"
#include "save/PlayerController.h"
#include "save/SaveError.h"

#include <optional>

namespace qz::save {
namespace {

/// The reference of merged markup index `index`; none for -1 or an index
/// no loaded unit or carrying object holds.
MarkupRef referenceOf(const game::World& world, int index) {
    const std::optional<game::MarkupRef> ref = index < 0 ? std::nullopt : world.toMarkupRef(index);
    if (!ref) return {};
    return {ref->unit, ref->index};
}

} // namespace

SaveRecord capture(const game::World& world) {
    if (world.units().loaded().empty()) throw SaveError("capture needs a streaming World");
    const game::LoadedUnit& unit = world.units().loaded().at(world.units().current());
    const glm::vec3 offset = unit.offset;

    SaveRecord r;
    r.unit = unit.name;
    r.player = world.player().current;
    r.player.position -= offset;
    r.player.fallStartZ -= offset.z;
    r.ledge = referenceOf(world, world.player().current.attachMarkup);
    r.player.attachMarkup = -1;
    r.controller = controllerToJson(world, world.player().current, glm::vec2(offset), offset.z);
    r.water = referenceOf(world, world.player().current.waterIndex);
    r.player.waterIndex = -1;
    r.cameraYaw = world.cameras().camera().yaw;
    r.cameraPitch = world.cameras().camera().pitch;
    r.runtime = world.saveRuntime();
    const game::Progress& progress = world.progress();
    if (const std::optional<game::Checkpoint>& restart = progress.restart())
        r.checkpoint = CheckpointRef{restart->unit, restart->intro};
    r.checkpointSave = progress.heldSnapshot();
    r.collected = {progress.collected().begin(), progress.collected().end()};
    r.born = {progress.born().begin(), progress.born().end()};
    r.chapter = progress.chapter();
    r.found = {progress.found()[0], progress.found()[1], progress.found()[2]};
    r.grenades = world.combat().grenades();
    r.flashlight = world.flashlight().on();
    r.treasureHunt = progress.treasureHunt();
    r.outfit = world.appearance().unitOutfit();
    if (world.combat().health().health > 0.0f) r.health = world.combat().health().health;
    r.tailoring = world.combat().health().tailoring;
    r.script = world.script().save();
    r.enemies = world.enemies().save();
    r.vehicles = world.bikes().save(world.bikeView());
    r.combat = world.combat().save(world.combatSaveView());
    r.objects = world.saveObjects();
    r.reveal = progress.reveal();
    r.ticks = world.ticks();
    return r;
}

} // namespace qz::save
