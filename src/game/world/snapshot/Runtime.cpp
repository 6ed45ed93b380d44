// The "runtime" part of the world snapshot and the save body: the camera
// state, the hair, the player's unit, air and submersion, the joint limits,
// the animation layers and bones, and the water state.

#include "game/world/snapshot/RuntimeSnapshot.h"
#include "game/world/snapshot/RuntimeState.h"

#include <exception>
#include <utility>

namespace qz::game {

using nlohmann::json;

json saveRuntimeState(const RuntimeView& parts) {
    json r = json::object();
    r["camera"] = parts.cameras.save(parts.markupRef);
    r["playerUnit"] = parts.units.playerUnit();
    parts.joints.save(r);
    parts.pose.save(r, parts.anims);
    parts.water.save(r);
    return r;
}

namespace {

/// Applies read joint limits and water state; cannot fail but for what
/// applying the water modifiers throws.
void applyWaterAndHinges(WaterAndHingeParts& parts, WaterAndHingeState s) {
    parts.water.restoreLevels(std::move(s.water), parts.live);
    parts.joints.restore(std::move(s.hinges));
    parts.bodies.requestRebuild(); // the object bodies and joints are rebuilt next tick
}

} // namespace

void restoreWaterAndHinges(WaterAndHingeParts& parts, const json& runtime) {
    applyWaterAndHinges(parts, parseWaterAndHingeState(runtime));
}

std::optional<std::string> restoreRuntimeState(RuntimeParts& parts, const json& runtime) {
    if (!runtime.is_object()) return std::nullopt;
    RuntimeState s;
    try {
        s = parseRuntime(parts, runtime);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }

    parts.waterAndHinges.water.restoreBreath(s.air, s.submerged);
    applyWaterAndHinges(parts.waterAndHinges, std::move(s.waterAndHinges));
    parts.cameras.restore(std::move(s.camera));
    parts.units.setPlayerUnit(std::move(s.playerUnit));
    parts.pose.restore(std::move(s.pose));
    return std::nullopt;
}

} // namespace qz::game
