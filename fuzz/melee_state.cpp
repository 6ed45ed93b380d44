// The saved melee record from fuzzed JSON (skipped when it does not parse).
// Loading either takes the value, or fails with "melee move <n>" (the record
// then reset) or one of the JSON library's errors; a taken value writes,
// reads back and writes again to the same text. Never a crash.
#include "Check.h"
#include "game/world/World.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace qz;
using fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    static const auto world =
        std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    game::World& w = *world;
    try {
        w.loadMelee(j);
    } catch (const nlohmann::json::exception&) {
        return 0;
    } catch (const std::runtime_error& e) {
        check(std::string(e.what()).rfind("melee move ", 0) == 0);
        check(w.melee.move == game::MeleeMove::none && w.melee.lastPos.empty() && w.melee.thrown.empty());
        return 0;
    }
    check(uint8_t(w.melee.move) <= uint8_t(game::MeleeMove::knockDown));
    const std::string first = w.saveMelee().dump();
    w.loadMelee(nlohmann::json::parse(first));
    check(w.saveMelee().dump() == first);
    return 0;
}
