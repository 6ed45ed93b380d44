// A script object's saved state from fuzzed JSON, restored over a crate of
// the test kit's save scene (with an instance, a track and a joint watch).
// A refusal raises only the state's own errors and changes nothing; a taken
// state saves, restores into a second crate to the same text, and the scene
// runs 60 ticks.
#include "ScriptSaveScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz;
    const std::optional<nlohmann::json> state = fuzz::inputJson(data, size);
    if (!state) return 0;
    script::test::SaveGame scene;
    script::test::fillEveryPart(scene);
    script::Object& crate = scene.game.object(1);
    crate.path.emplace();
    crate.joint.emplace().limits = {{0.0f, 1.0f, 4, false}};
    const std::string before = scene.rt().save().dump();
    if (!fuzz::refusedCleanly([&] { crate.restoreState(&*state); })) {
        fuzz::checkThat(scene.rt().save().dump() == before, "a refused object state changed the object");
        return 0;
    }
    const nlohmann::json saved = scene.game.object(1).saveState();
    script::Object& other = scene.game.object(2);
    other.path.emplace();
    other.joint.emplace().limits = {{0.0f, 1.0f, 4, false}};
    other.restoreState(&saved);
    fuzz::checkThat(other.saveState() == saved, "a saved object state does not restore to itself");
    fuzz::runSixtyTicks(scene.rt());
    return 0;
}
