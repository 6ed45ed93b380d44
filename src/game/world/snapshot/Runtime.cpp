// The "runtime" part of the world snapshot and the save body: the camera
// state, the hair, the player's unit, air and submersion, the joint limits,
// the animation layers and bones, and the water state.

#include "game/anim/AnimLibrary.h"
#include "game/camera/JsonValues.h"
#include "game/world/World.h"
#include "game/world/snapshot/RuntimeState.h"

#include <algorithm>
#include <exception>

namespace qz::game {

using nlohmann::json;

json World::saveRuntime() const {
    json r = json::object();
    r["camera"] = cameras_.save([this](int markup) { return toMarkupRef(markup); });
    r["playerUnit"] = units_.playerUnit();
    joints_.save(r);
    pose_.save(r, anims_);
    water_.save(r);
    return r;
}

namespace {

/// Applies read joint limits and water state to the World; cannot fail but
/// for what applying the water modifiers throws.
void applyWaterAndHinges(World& w, WaterAndHingeState s) {
    w.water().restoreLevels(std::move(s.water), w.waterUnits());
    w.joints().restore(std::move(s.hinges));
    w.bodies().requestRebuild(); // the object bodies and joints are rebuilt next tick
}

} // namespace

void World::loadWaterAndHingeState(const json& runtime) { applyWaterAndHinges(*this, parseWaterAndHingeState(runtime)); }

std::optional<std::string> World::loadRuntime(const json& runtime) {
    if (!runtime.is_object()) return std::nullopt;
    RuntimeState s;
    try {
        s = parseRuntime(*this, runtime);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }

    water_.restoreBreath(s.air, s.submerged);
    applyWaterAndHinges(*this, std::move(s.waterAndHinges));
    cameras_.restore(std::move(s.camera));
    units_.setPlayerUnit(std::move(s.playerUnit));
    pose_.restore(std::move(s.pose));
    return std::nullopt;
}

} // namespace qz::game
