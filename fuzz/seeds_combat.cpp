// Seeds of the saved combat state: a new World's state, one with every
// part filled, and one with a bad hand.
#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "support/archive/Archive.h"

#include <filesystem>
#include <memory>
#include <string>

namespace qz::fuzzseeds {

void writeCombatStateSeeds(const std::filesystem::path& dir) {
    const auto world = std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{},
                                                     game::PlayerTuning{});
    game::World& w = *world;
    const auto save = [&](const char* name, const nlohmann::json& j) {
        const std::string text = j.dump();
        testkit::writeFile(dir / name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    save("new", w.combat().save(w.combatSaveView()));
    game::PlayerCombat& c = w.combat().state();
    c.weapon = c.secondary = 2;
    c.drawn = true;
    c.drawT = 0.5f;
    c.hand = 1;
    c.ramps[0] = {0.2f, 0.33f, 1.0f, 0.1f};
    c.ragdoll = {glm::mat4(1.0f)};
    c.projectiles.push_back({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 0.5f, 12.0f, 3, 1, true});
    c.headShot = {0.25f, "grunt:hs_a", 1.4f, 0.4f, 1.0f};
    w.combat().hostile().push_back({"pr_bolt", 7, {1, 1, 1}, {0, 0, -3}, 0.75f});
    nlohmann::json filled = w.combat().save(w.combatSaveView());
    save("filled", filled);
    filled["state"]["hand"] = 2;
    save("bad-hand", filled);
}

} // namespace qz::fuzzseeds
