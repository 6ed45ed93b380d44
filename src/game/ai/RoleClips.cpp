#include "game/ai/RoleClips.h"

namespace qz::game::ai {
namespace {

constexpr std::string_view kPassiveIdle[] = {"passive_idle", "idle_passive", "idle"};
constexpr std::string_view kAggressiveIdle[] = {"attack_idle", "idle_aggresive", "idle_aggressive",
                                                "idle_combat_stand", "swim_forward_medium"};
constexpr std::string_view kWalk[] = {"walk_forward_2",  "walk",          "combat_walk_forward", "bat_fly_passive",
                                      "swim_forward_slow", "walk_forward1"};
constexpr std::string_view kRun[] = {"run_forward_2",     "run",         "combat_run_forward", "bat_fly_aggressive",
                                     "swim_forward_fast", "swim_forward_medium", "run_forward2"};
constexpr std::string_view kAttack[] = {"simple_attack_static1", "rifle_bash", "attack_bite",
                                        "simple_attack",         "slash_attack", "slash",
                                        "bite_2",                "burst_attack", "simple_attack1"};
constexpr std::string_view kHitReaction[] = {"hitreact_medium_front", "hitreact_medium",  "hit_front",
                                             "hit_react_light_front", "hit_react_medium", "hit",
                                             "hit_react_medium_front"};
constexpr std::string_view kDeath[] = {"death_static", "death_shot", "death", "damage_front_death",
                                       "dead_shot_front"};
constexpr std::string_view kPoolSpawn[] = {"spawn_from_pool"};

} // namespace

const std::array<std::span<const std::string_view>, kEnemyClipRoles> kEnemyClipAlternatives{
    kPassiveIdle, kAggressiveIdle, kWalk, kRun, kAttack, kHitReaction, kDeath, kPoolSpawn};

std::optional<std::string_view> pickEnemyClip(EnemyClipRole role, const std::function<bool(std::string_view)>& has) {
    const int index = int(role);
    if (index < 0 || index >= kEnemyClipRoles) return std::nullopt;
    for (std::string_view name : kEnemyClipAlternatives[size_t(index)])
        if (has(name)) return name;
    return std::nullopt;
}

const std::array<KnockPairNames, 4> kKnockPairs{{{"hitreact_heavy_forward", "get_up_back"},
                                                 {"hitreact_heavy_knockdown", "hitreact_heavy_getup"},
                                                 {"hitreact_thrown_back", "hitreact_thrown_getup"},
                                                 {"stun_start", "stun_end"}}};
const std::array<KnockPairNames, 3> kKnockRearPairs{{{"hitreact_heavy_back", "get_up_front"},
                                                     {"heavy_hitreact_knockdown_rear", "heavy_hitreact_getup_rear"},
                                                     {"hitreact_thrown_forward", "hitreact_thrown_getup"}}};

} // namespace qz::game::ai
