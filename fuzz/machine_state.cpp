// A script thread's saved state from fuzzed JSON (positions, value words and
// texts are the fuzzer's), rebuilt on a crate of the test kit's save scene.
// Restore never throws; a refused state leaves no frames; a rebuilt thread
// saves to a state that rebuilds to the same text, and runs as the crate's
// main machine for 60 ticks.
#include "ScriptSaveScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz;
    const std::optional<nlohmann::json> state = fuzz::inputJson(data, size);
    if (!state) return 0;
    script::test::SaveGame scene;
    script::test::fillEveryPart(scene);
    script::Runtime& rt = scene.rt();
    const std::shared_ptr<script::vm::Machine> m = rt.makeMachine(1);
    bool taken = false;
    try {
        taken = m->restore(*state);
    } catch (...) {
        fuzz::checkThat(false, "machine restore threw");
    }
    if (!taken) {
        fuzz::checkThat(!m->busy(), "a refused thread kept frames");
        return 0;
    }
    if (!m->busy()) return 0;
    const nlohmann::json saved = m->save();
    const std::shared_ptr<script::vm::Machine> again = rt.makeMachine(1);
    fuzz::checkThat(again->restore(saved) && again->save() == saved, "a saved thread does not rebuild to itself");
    scene.game.object(1).machine = m;
    fuzz::runSixtyTicks(rt);
    return 0;
}
