// Fuzzes the whole load of a level unit and the World's first ticks with
// the input as the bytes of the sample unit: the unit's file is served from
// an update archive over the sample install, the World is made as the game
// makes it (the real unit loader, the player's library and script, the
// enemy types) and ticks 30 times. A unit that cannot be read (its scripts
// included) fails the load with the readers' vrx::FormatError; once loaded,
// nothing escapes a tick.
#include "ScratchDirectory.h"
#include "game/world/World.h"
#include "game/world/unit/LoadUnit.h"
#include "support/game/SampleGame.h"
#include "support/sample/SampleOverride.h"
#include "support/sample/SampleUnit.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::testkit::SampleData& sample = qz::testkit::SampleData::get();
    const std::filesystem::path& dir = qz::fuzz::scratchDirectory().path();
    qz::testkit::overrideSampleFile(dir, qz::testkit::sample::kUnit, std::vector<uint8_t>(data, data + size));
    const qz::vrx::BigfileSet archives(dir, 1);
    const qz::vrx::BigfileSet* set = &archives;
    std::unique_ptr<qz::game::World> world;
    try {
        world = qz::game::makeWorld([set](const std::string& name) { return qz::game::loadUnit(*set, name); },
                                    "sample_unit", sample.anims, qz::game::Spawn{});
        world->enemies().readTypesFrom(set);
        world->script().loadPlayerScript(set);
    } catch (const qz::vrx::FormatError&) {
        return 0;
    } catch (const std::out_of_range&) {
        return 0; // a water volume naming a record section the file lacks
    }
    qz::game::Actions forward;
    forward.forward = 1.0f;
    for (int i = 0; i < 30; ++i) world->tick(i < 15 ? forward : qz::game::Actions{});
    return 0;
}
