// Fuzzes World::loadRuntime with the input as JSON text against a World in
// play (two loaded units with camera records, markup and water volumes, an
// animation library, hair and bones). A refused object changes nothing the
// runtime part writes; an accepted one leaves a World whose own runtime
// object is accepted again. loadWaterAndHingeState either throws the JSON
// library's error without a change or applies. Ten poses follow either way.
#include "Check.h"
#include "game/world/World.h"
#include "save/BoundedJson.h"
#include "save/SaveError.h"

#include "support/game/RuntimeWorld.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using qz::fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qz::testkit::RuntimeWorld scenario;
    qz::game::World& world = *scenario.world;
    nlohmann::json runtime;
    try {
        runtime = qz::save::parseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const qz::save::SaveError&) {
        return 0;
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    // Compared as text: a NaN never equals itself, its text does.
    const std::string before = world.saveRuntime().dump();
    if (world.loadRuntime(runtime)) {
        check(world.saveRuntime().dump() == before);
    } else {
        check(!world.loadRuntime(world.saveRuntime()));
    }

    const std::string held = world.saveRuntime().dump();
    try {
        world.loadWaterAndHingeState(runtime);
    } catch (const nlohmann::json::exception&) {
        check(world.saveRuntime().dump() == held);
    }
    // The restored blend queue and hair go on being posed.
    for (int i = 0; i < 10; ++i) world.pose().posePlayer(false, 1.0f / 60.0f, world.poseView(), world.poseRagdoll());
    return 0;
}
