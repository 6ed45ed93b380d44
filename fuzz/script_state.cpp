// The script runtime state from fuzzed JSON, restored into the test kit's
// save scene. A refusal raises only the state's own errors and leaves the
// runtime's saved form as it was; a taken state saves, restores into a
// second runtime to the same text, and runs 60 ticks.
#include "ScriptSaveScene.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz;
    const std::optional<nlohmann::json> state = fuzz::inputJson(data, size);
    if (!state) return 0;
    script::test::SaveGame scene;
    script::test::fillEveryPart(scene);
    script::Runtime& rt = scene.rt();
    const std::string before = rt.save().dump();
    if (!fuzz::refusedCleanly([&] { rt.restore(*state); })) {
        fuzz::checkThat(rt.save().dump() == before, "a refused state changed the runtime");
        return 0;
    }
    const nlohmann::json saved = rt.save();
    script::test::SaveGame second;
    second.rt().restore(saved);
    if (const nlohmann::json again = second.rt().save(); again != saved)
        std::fprintf(stderr, "saved: %s\nagain: %s\n", saved.dump().c_str(), again.dump().c_str());
    fuzz::checkThat(second.rt().save() == saved, "a saved state does not restore to itself");
    fuzz::runSixtyTicks(rt);
    (void)rt.save();
    return 0;
}
