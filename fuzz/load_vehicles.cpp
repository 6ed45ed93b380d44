// The saved vehicle state: the input is JSON text (skipped when it does not
// parse) applied to a World with one loaded unit and one bike. Only the
// errors of the vehicle state and of the JSON library may come out; an
// error leaves the World's bikes, ridden bike and mount count as they were,
// and a state that loads saves and loads back to the same text.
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

std::unique_ptr<game::World> makeWorld() {
    auto w = std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    game::LoadedUnit unit;
    unit.name = "track";
    unit.offset = {100.0f, 0.0f, 25.0f};
    w->units().loadedForTest() = {unit};
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    const std::unique_ptr<game::World> world = makeWorld();
    game::World& w = *world;
    w.bikes().bikeForTest(3) = game::Bike{.uid = 3, .unit = "track", .speed = 40.0f};
    w.bikes().setRidingForTest(3);
    w.bikes().setMountsForTest(2);
    const std::string before = w.bikes().save(w.bikeView()).dump();
    try {
        w.bikes().restore(j, w.bikeView());
    } catch (const nlohmann::json::exception&) {
        check(w.bikes().save(w.bikeView()).dump() == before && !w.bikes().interactHeld());
        return 0;
    } catch (const std::runtime_error&) {
        check(w.bikes().save(w.bikeView()).dump() == before && !w.bikes().interactHeld());
        return 0;
    }
    check(w.bikes().interactHeld());
    check(w.bikes().riding() == 0 || w.bikes().table().contains(w.bikes().riding()));
    for (const auto& [uid, b] : w.bikes().table()) check(b.uid == uid && int(b.stunt) <= 3 && int(b.phase) <= 3);
    // The take-off height travels relative to its unit, so it may round on
    // the way; every other value comes back as written.
    const auto unrounded = [](nlohmann::json state) {
        for (nlohmann::json& b : state["bikes"]) b.erase("airStartZ");
        return state.dump();
    };
    const nlohmann::json first = w.bikes().save(w.bikeView());
    w.bikes().restore(nlohmann::json::parse(first.dump()), w.bikeView());
    check(unrounded(w.bikes().save(w.bikeView())) == unrounded(first));
    return 0;
}
