// The saved combat state: the input is JSON text (skipped when it does not
// parse). Reading it never throws; the record it leaves keeps the weapon
// step's invariants, and writing it and reading it back gives the same text.
#include "Check.h"
#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

bool validWeapon(int w) { return w >= 0 && w < 7; }

void checkRecord(const game::World& w) {
    const game::PlayerCombat& c = w.combat().state();
    check(validWeapon(c.weapon) && validWeapon(c.want) && validWeapon(c.previous) && validWeapon(c.secondary));
    check(c.hand == 0 || c.hand == 1);
    check(c.drawT >= 0.0f && c.drawT <= 1.0f);
    check(c.cooldown >= 0.0f && c.reload >= 0.0f && c.healCooldown >= 0.0f);
    check(c.adrenaline >= 0.0f && c.adrenaline <= 1.0f);
    for (size_t i = 0; i < 7; ++i) {
        const int32_t size = w.weaponTuning()[i].clipSize;
        if (size >= 0) check(c.clip[i].first >= 0 && c.clip[i].first <= size && c.clip[i].second >= 0 &&
                             c.clip[i].second <= size);
        check(c.reserve[i] >= 0);
    }
    for (const game::PlayerProjectile& p : c.projectiles) check(validWeapon(p.weapon) && (p.hand == 0 || p.hand == 1));
}

/// Reads `state` back into the World's combat, its notes among the World's warnings.
void restore(game::World& w, const nlohmann::json& state) {
    std::vector<std::string> notes;
    w.combat().restore(state, w.combatRestoreView(), notes);
    w.outbox().addWarnings(std::move(notes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    static const auto world =
        std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    game::World& w = *world;
    w.outbox().takeMessages();
    restore(w, j);
    checkRecord(w);
    const std::string first = w.combat().save(w.combatSaveView()).dump();
    restore(w, nlohmann::json::parse(first));
    check(w.combat().save(w.combatSaveView()).dump() == first);
    return 0;
}
