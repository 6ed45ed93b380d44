// The saved melee record from fuzzed JSON (skipped when it does not parse).
// Loading either takes the value, or fails with "melee move <n>" (the record
// then reset) or one of the JSON library's errors; a taken value writes,
// reads back and writes again to the same text (when every number in it
// is finite). Never a crash.
#include "Check.h"
#include "game/world/World.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace qz;
using fuzz::check;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const game::MeleeState& m) {
    bool all = finite(m.vel) && std::isfinite(m.timer);
    for (const auto& [uid, s] : m.thrown) all = all && std::isfinite(s);
    for (const auto& [uid, v] : m.launch) all = all && finite(v);
    for (const auto& [uid, v] : m.lastPos) all = all && finite(v);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    static const auto world =
        std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    game::World& w = *world;
    try {
        w.combat().loadMelee(j);
    } catch (const nlohmann::json::exception&) {
        return 0;
    } catch (const std::runtime_error& e) {
        check(std::string(e.what()).rfind("melee move ", 0) == 0);
        check(w.combat().melee().move == game::MeleeMove::none && w.combat().melee().lastPos.empty() && w.combat().melee().thrown.empty());
        return 0;
    }
    check(uint8_t(w.combat().melee().move) <= uint8_t(game::MeleeMove::knockDown));
    // Numbers beyond the float range read as infinities, which JSON cannot
    // hold: only a finite record has a text to come back to.
    if (!finite(w.combat().melee())) return 0;
    const std::string first = w.combat().saveMelee().dump();
    w.combat().loadMelee(nlohmann::json::parse(first));
    check(w.combat().saveMelee().dump() == first);
    return 0;
}
