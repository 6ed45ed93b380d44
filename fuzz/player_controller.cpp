// Fuzzes the player controller record's reader with the input as JSON text
// against a World of two units and one object-carried item: the record's own
// errors (SaveError "player controller: ...") only; a record read is written
// back and read again to the same state, and the player ticks 60 times on it.
#include "save/BoundedJson.h"
#include "save/PlayerController.h"
#include "save/SaveError.h"
#include "support/game/RuntimeWorld.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz::save;
    static qz::testkit::RuntimeWorld rw;
    qz::game::World& w = *rw.world;
    nlohmann::json record;
    try {
        record = parseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const SaveError&) {
        return 0;
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    qz::game::PlayerState state;
    state.position = {1100.0f, -600.0f, 300.0f};
    const qz::game::PlayerState before = state;
    try {
        controllerFromJson(w, record, state);
    } catch (const SaveError& e) {
        if (std::strncmp(e.what(), "player controller: ", 19) != 0) __builtin_trap();
        if (!(state == before)) __builtin_trap(); // a refusal changes nothing
        return 0;
    }
    qz::game::PlayerState again = state;
    controllerFromJson(w, controllerToJson(w, state, {0.0f, 0.0f}, 0.0f), again);
    if (controllerToJson(w, again, {0.0f, 0.0f}, 0.0f) != controllerToJson(w, state, {0.0f, 0.0f}, 0.0f))
        __builtin_trap();
    w.setPlayerState(state, 0.0f, -0.25f);
    for (int i = 0; i < 60; ++i) w.tick({});
    return 0;
}
