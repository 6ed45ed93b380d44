#pragma once

// The game program's calls into game sound (the bridge that turns world
// events into sounds, and the scripts' music), which is not built yet. Each
// does nothing (and returns a value-initialised result) until game sound
// replaces it with the real function of the same name; installBuiltParts
// fills the ones that are built.

#include "app/log/EventLog.h"
#include "game/world/seams/SeamCall.h"

#include <cstdint>
#include <vector>

namespace qz::game {
class World;
}

namespace qz::app {

/// Game sound and the scripts' music.
struct GameSoundSeams {
    /// Attaches game sound to the world; false when it does not run.
    game::SeamCall<bool(game::World& world)> startGameSound;
    /// Runs once per game tick.
    game::SeamCall<void(const game::World& world)> gameSoundTick;
    /// The music requests the world's scripts made this tick, taken out of
    /// the world.
    game::SeamCall<std::vector<MusicRequest>(game::World& world)> takeMusicRequests;
    /// The scripts' 256 music variables the music slots read each tick;
    /// null when the world keeps none.
    game::SeamCall<uint8_t*(game::World& world)> musicVariables;
};

} // namespace qz::app
