// The script runtime's slots the World fills when it is built: each slot's
// callable captures only the World's address and hands the call to the
// World's own answer for it.

#include "game/world/World.h"

namespace qz::game {
namespace {

constexpr uint8_t kCheckpointRecord = 9;
constexpr uint8_t kAutosaveRecord = 12;
constexpr uint8_t kWetnessRecord = 13;

} // namespace

void World::bindMultibody() {
    script::Callables& slots = script.callables();
    // Script messages are never refused.
    slots.message = [](unsigned, unsigned, std::string_view) { return true; };
    slots.multibody = [this](int uid, unsigned member, NativeArgs args, unsigned& out) {
        return multibodyMember(uid, member, args, out);
    };
}

void World::bindUber() {
    script.callables().uber = [this](int uid, unsigned member, unsigned index, unsigned b, NativeArgs args,
                                     unsigned& out) { return uberMember(uid, member, index, b, args, out); };
}

void World::bindTerrain() {
    script.callables().terrain = [this](int uid, unsigned short terrain, unsigned group, unsigned member,
                                        NativeArgs args, unsigned& out) {
        return terrainMember(uid, terrain, group, member, args, out);
    };
}

void World::bindLightHealth() {
    script::Callables& slots = script.callables();
    slots.light = [this](int uid, unsigned index, unsigned member, NativeArgs args, unsigned& out) {
        return lightMember(uid, index, member, args, out);
    };
    slots.health = [this](unsigned member, NativeArgs args, unsigned& out) { return healthMember(member, args, out); };
}

void World::bindFeedback() {
    script.callables().feedback = [this](bool cameraShake, uint64_t uidSlot, const script::Member& field,
                                         unsigned value, unsigned member, NativeArgs args, unsigned& out) {
        return feedbackMember(cameraShake, uidSlot, field, value, member, args, out);
    };
}

void World::bindWeapons() {
    script.callables().weapons = [this](int shooter, int target) { return fireWeapon(shooter, target); };
}

void World::bindMarkup() {
    script.callables().markup = [this](const std::string& unit, unsigned id, unsigned member, NativeArgs args,
                                       unsigned& out) { return markupMember(unit, id, member, args, out); };
}

void World::bindEnemies() {
    enemies.isScriptUid = [this](int uid) { return scriptUidListed(uid); };
    script::Callables& slots = script.callables();
    slots.onBirth = [this](int uid) { loadDeferredEnemies(uid); };
    slots.enemies = [this](int uid, std::string_view className, unsigned member, NativeArgs args, unsigned& out) {
        return enemyMember(uid, className, member, args, out);
    };
}

void World::bindWater() {
    script::Callables& slots = script.callables();
    slots.water = [this](int uid, std::string_view className, unsigned member, std::span<const int> args,
                         unsigned& out) { return waterMember(uid, className, member, args, out); };
    slots.pointOf = [this](int uid, int marker) {
        const std::optional<glm::vec3> point = objectPoint(uid, marker);
        return script::ObjectPoint{point.value_or(glm::vec3(0.0f)), point.has_value()};
    };
}

void World::bindScriptHooks() {
    script.callables().camera = [this](int op, const std::string& unit, unsigned a, unsigned b) {
        return cameraCommand(op, unit, a, b);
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
