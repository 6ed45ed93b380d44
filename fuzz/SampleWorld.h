#pragma once

// A World of the synthetic sample install, built as the game builds it with
// --sync-loads, for the fuzz targets that load saved games into a World.

#include "app/digest/StateDigest.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/unit/LoadUnit.h"
#include "support/sample/SampleInstall.h"
#include "vrx/BigfileSet.h"

#include <memory>
#include <string>

namespace qz::fuzz {

struct SampleWorld {
    vrx::BigfileSet archives{testkit::processSampleInstall(), 1};
    game::AnimLibrary anims = game::loadAnimLibrary(archives, "vessra");
    std::unique_ptr<game::World> world;

    explicit SampleWorld(const std::string& unit) {
        const vrx::BigfileSet* set = &archives;
        world = game::makeWorld([set](const std::string& name) { return game::loadUnit(*set, name); }, unit, anims,
                                game::Spawn{});
        world->enemies.bigfiles = set;
        world->script.loadPlayerScript(set);
    }
    /// `n` ticks without input.
    void play(int n) {
        for (int i = 0; i < n; ++i) world->tick({});
    }
};

/// The world state digest; without the script objects while the script
/// runtime carries no state of its own (a load then makes them afresh).
inline std::uint64_t stateOf(const game::World& w) {
    const bool scriptSaved = !w.script.save().empty();
    std::uint64_t d = app::kStateSeed;
    for (const app::StatePart& p : app::stateParts(w))
        if (scriptSaved || p.name.rfind("object ", 0) != 0) d = (d ^ p.hash) * app::kStatePrime;
    return d;
}

} // namespace qz::fuzz
