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
    r.player = world.player.current;
    r.player.position -= offset;
    r.player.fallStartZ -= offset.z;
    r.ledge = referenceOf(world, world.player.current.attachMarkup);
    r.player.attachMarkup = -1;
    r.controller = controllerToJson(world, world.player.current, glm::vec2(offset), offset.z);
    r.water = referenceOf(world, world.player.current.waterIndex);
    r.player.waterIndex = -1;
    r.cameraYaw = world.cameras().camera().yaw;
    r.cameraPitch = world.cameras().camera().pitch;
    r.runtime = world.saveRuntime();
    if (world.restart) r.checkpoint = CheckpointRef{world.restart->unit, world.restart->intro};
    r.checkpointSave = world.heldSnapshot;
    r.collected = {world.collected.begin(), world.collected.end()};
    r.born = {world.born.begin(), world.born.end()};
    r.chapter = world.chapter;
    r.found = {world.found[0], world.found[1], world.found[2]};
    r.grenades = world.grenades;
    r.flashlight = world.flashlight;
    r.outfit = world.unitOutfit;
    if (world.health.health > 0.0f) r.health = world.health.health;
    r.tailoring = world.health.tailoring;
    r.script = world.script.save();
    r.enemies = world.enemies.save();
    r.vehicles = world.bikes().save(world.bikeView());
    r.combat = world.combatToJson();
    r.objects = world.saveObjects();
    r.reveal = world.reveal;
    r.ticks = world.ticks;
    return r;
}

} // namespace qz::save
