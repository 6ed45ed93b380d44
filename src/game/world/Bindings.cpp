// The script runtime's slots the World hands on to the parts that own them
// (feedback, weapons) and its script hooks: each slot's callable captures
// only the World's address. The natives the World answers itself are bound
// in tick/Natives.cpp.

#include "game/world/World.h"

#include "game/feedback/ScriptFeedback.h"
#include "game/world/combat/ShotStep.h"

namespace qz::game {
namespace {

constexpr uint8_t kCheckpointRecord = 9;
constexpr uint8_t kAutosaveRecord = 12;
constexpr uint8_t kWetnessRecord = 13;

} // namespace

void World::bindFeedback() {
    script.callables().feedback = [this](bool cameraShake, uint64_t uidSlot, const script::Member& field,
                                         unsigned value, unsigned member, NativeArgs args, unsigned& out) {
        return ScriptFeedback{rumble, shaker, rumbleHandles}.call(cameraShake, uidSlot, field, value, member, args,
                                                                  out);
    };
}

void World::bindWeapons() {
    script.callables().weapons = [this](int shooter, int target) { return fireScriptedWeapon(*this, shooter, target); };
}

void World::bindScriptHooks() {
    script.callables().camera = [this](int op, const std::string& unit, unsigned a, unsigned b) {
        return cameraCommand(op, unit, a, b);
    };
    script.callables().timeScale = [this](bool world, float scale, float seconds) {
        rampTimeScale(world, scale, seconds);
    };
    scriptPlayerEvents = [this] { return scriptPlayerEventsOf(script.eventLog()); };
    takeScriptTailoring = [this]() -> std::optional<std::array<int32_t, 5>> {
        script::Experience& request = script.gameState().experience;
        if (!request.dirty) return std::nullopt;
        request.dirty = false;
        return request.levels;
    };
}

std::vector<ScriptPlayerEvent> scriptPlayerEventsOf(const std::vector<script::Runtime::EventRecord>& log) {
    std::vector<ScriptPlayerEvent> events;
    for (const script::Runtime::EventRecord& record : log)
        if (record.kind == kCheckpointRecord || record.kind == kAutosaveRecord || record.kind == kWetnessRecord)
            events.push_back({record.kind, int32_t(record.b)});
    return events;
}

} // namespace qz::game
