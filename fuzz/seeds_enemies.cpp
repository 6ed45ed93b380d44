// Seeds of the saved enemy state: an empty set, one with a full enemy
// state, spent generators, checkpoint deaths and guard spots, and broken
// forms of it (a bad mode, a short ragdoll frame, a bad uid key).
#include "game/ai/Enemies.h"
#include "support/archive/Archive.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qz::fuzzseeds {

void writeEnemyStateSeeds(const std::filesystem::path& dir) {
    const auto save = [&](const char* name, const nlohmann::json& j) {
        const std::string text = j.dump();
        testkit::writeFile(dir / name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    game::ai::Enemies set;
    save("empty", set.save());
    game::ai::Enemy& e = set.createEnemy(std::make_shared<game::ai::EnemyType>(), 31, false, {10, 20, 0}, 0.5f, {});
    e.unit = "sample_arena";
    e.state.ragdoll = {glm::mat4(1.0f)};
    e.state.pieces = {glm::mat4(2.0f)};
    e.state.pieceVel = {{1, 2, 3}};
    e.state.recentCount = 2;
    set.unitOrigins["sample_arena"] = {4096, -2048, 0};
    set.firedGenerators = {41};
    set.deadAtCheckpoint = {32};
    set.guards[31] = {game::ai::GuardSpot{0, 4, 100, 200}};
    set.guards[7] = {};
    nlohmann::json full = set.save();
    save("full", full);
    nlohmann::json badMode = full;
    badMode["states"]["31"]["mode"] = 23;
    save("bad-mode", badMode);
    nlohmann::json shortFrame = full;
    shortFrame["states"]["31"]["ragdoll"][0].erase(0);
    save("short-ragdoll", shortFrame);
    nlohmann::json badKey = full;
    badKey["states"]["x"] = full["states"]["31"];
    save("bad-key", badKey);
}

} // namespace qz::fuzzseeds
