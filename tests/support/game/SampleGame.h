#pragma once

// A World of the sample install as the game builds it with --sync-loads:
// the real unit loader, the player's animation library and script, the
// enemy types from the archives. Played with the tick's actions. For the
// save tests and fuzz targets (users link qz_app_digest).

#include "app/digest/StateDigest.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/unit/LoadUnit.h"
#include "input/Actions.h"
#include "support/sample/SampleInstall.h"
#include "vrx/BigfileSet.h"

#include <functional>
#include <memory>
#include <string>

namespace qz::testkit {

/// The sample install's archives and the player's library, read once.
struct SampleData {
    vrx::BigfileSet archives{testkit::processSampleInstall(), 1};
    game::AnimLibrary anims = game::loadAnimLibrary(archives, "vessra", *game::loadObjectNames(archives));

    static SampleData& get() {
        static SampleData data;
        return data;
    }
};

struct SampleGame {
    std::unique_ptr<game::World> world;

    explicit SampleGame(const std::string& unit) {
        SampleData& data = SampleData::get();
        const vrx::BigfileSet* set = &data.archives;
        world = game::makeWorld([set](const std::string& name) { return game::loadUnit(*set, name); },
                                unit, data.anims, game::Spawn{});
        world->enemies().readTypesFrom(set);
        world->script().loadPlayerScript(set);
    }
    SampleGame(const SampleGame&) = delete;
    SampleGame& operator=(const SampleGame&) = delete;
    game::World& w() { return *world; }

    /// Puts the player at (x, y, z) of the unit, facing `yawDegrees`.
    void teleport(float x, float y, float z, float yawDegrees) {
        game::PlayerState state;
        state.clip = "ng_idle";
        state.position = glm::vec3(x, y, z) + world->units().currentUnit().offset;
        state.yaw = yawDegrees * 3.14159265f / 180.0f;
        state.fallStartZ = state.position.z;
        const float health = world->combat().health().health;
        world->setPlayerState(state, state.yaw, -0.0225f);
        world->combat().health().health = health;
    }
    /// Ticks with `actions` until `done` holds, at most `limit` of them.
    void playUntil(int limit, const std::function<bool(const game::World&)>& done, const game::Actions& actions = {}) {
        for (int i = 0; i < limit && !done(*world); ++i) world->tick(actions);
    }
    /// `ticks` ticks with `actions`.
    void play(int ticks, const game::Actions& actions = {}) {
        for (int i = 0; i < ticks; ++i) world->tick(actions);
    }
};

/// The world state digest; without the script objects while the script
/// runtime carries no state of its own (a load then makes them afresh).
inline std::uint64_t savedStateDigest(const game::World& w) {
    const bool scriptSaved = !w.script().save().empty();
    std::uint64_t d = app::kStateSeed;
    for (const app::StatePart& p : app::stateParts(w))
        if (scriptSaved || !p.name.starts_with("object ")) d = (d ^ p.hash) * app::kStatePrime;
    return d;
}

} // namespace qz::testkit
