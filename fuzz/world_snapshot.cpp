// Fuzzes the checkpoint restore with the input as JSON text held as the
// World's snapshot (a sample_objects World): the restore never throws (a
// snapshot it cannot apply is one "checkpoint: " message and a respawn as
// without one), the player is back at full health, and the World then
// ticks 60 times.
#include "support/game/SampleGame.h"
#include "save/BoundedJson.h"
#include "save/SaveError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qz::testkit::SampleGame sample("sample_objects");
    qz::game::World& w = sample.w();
    try {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        w.progress().holdSnapshot(qz::save::parseBoundedJson(text));
    } catch (const qz::save::SaveError&) {
        return 0;
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    w.outbox().takeMessages();
    const int restores = w.progress().restoreCount();
    w.restoreSnapshot();
    if (w.progress().restoreCount() != restores + 1 || w.combat().health().health != w.combat().health().maxHealth || w.units().loaded().empty())
        __builtin_trap();
    int checkpointLines = 0;
    for (const std::string& m : w.outbox().messages()) checkpointLines += m.rfind("checkpoint: ", 0) == 0;
    if (checkpointLines > 1) __builtin_trap();
    w.outbox().takeMessages();
    sample.play(60);
    return 0;
}
