// Fuzzes the markup reference readers with the input as JSON text against a
// World of two units and one object-carried item: a merged index (-1 or an
// index the World holds), or SaveError, or the JSON library's error. A found
// index written back as a reference resolves to itself.
#include "game/world/World.h"
#include "save/BoundedJson.h"
#include "save/SaveError.h"
#include "save/SaveJson.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

std::unique_ptr<qz::game::World> makeWorld() {
    auto world = std::make_unique<qz::game::World>(qz::collision::CollisionMesh{}, nullptr, qz::game::Spawn{},
                                                   qz::game::PlayerTuning{});
    qz::game::LoadedUnit a;
    a.name = "l2_a";
    a.collision.markups.resize(2);
    qz::game::LoadedUnit b;
    b.name = "l2_b";
    b.collision.markups.resize(3);
    world->units().loadedForTest() = {a, b};
    world->rebuildCollision();
    world->markup().setCarriedForTest({77, 4}, 9);
    return world;
}

void checkIndex(const qz::game::World& world, int index) {
    if (index == -1) return;
    if (index < 0 || index > 9 || (index > 4 && index < 9)) __builtin_trap();
    if (qz::save::resolveMarkupRef(world, qz::save::markupRefJson(world, index)) != index) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz::save;
    static const std::unique_ptr<qz::game::World> world = makeWorld();
    try {
        const nlohmann::json ref = parseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size));
        checkIndex(*world, resolveMarkupRef(*world, ref));
        if (ref.is_array() && ref.size() == 2 && ref[0].is_string() && ref[1].is_number())
            checkIndex(*world, resolveMarkup(*world, ref[0].get<std::string>(), readInt32(ref[1]), "ledge"));
    } catch (const SaveError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
