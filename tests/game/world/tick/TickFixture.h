#pragma once

// A World over hand-placed units (no loader) for the tick's tests.

#include "game/world/World.h"

#include "support/game/PlayerStep.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qz::game::test {

/// A world whose units are placed by hand; the unit set counts as changed
/// once, so the first tick synchronises it.
struct TickWorld {
    /// `anims`: the player's library (kept by the caller), null for none.
    explicit TickWorld(const AnimLibrary* anims = nullptr) : world{collision::CollisionMesh{}, anims, Spawn{}, PlayerTuning{}} {}
    World world;
    /// The player's movement step as a test stands it in; every tick
    /// through tick() or ticks() is handed it.
    testkit::PlayerStepStandIn playerStep;

    void place(std::vector<LoadedUnit> units) {
        world.units().loadedForTest() = std::move(units);
        world.units().setCurrentForTest(0);
        world.rebuildCollision();
        world.units().setGenerationForTest(world.units().generation() + 1);
    }
    /// One loaded unit "l2_a" at the origin.
    void placeOne() {
        LoadedUnit a;
        a.name = "l2_a";
        place({a});
    }
    /// One world tick, handed the stand-in step while one is installed.
    void tick(const Actions& actions = {}) { world.tick(actions, playerStep.handler()); }
    void ticks(int n, const Actions& actions = {}) {
        for (int i = 0; i < n; ++i) tick(actions);
    }
};

inline std::string fmt(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(v));
    return text;
}

} // namespace qz::game::test
