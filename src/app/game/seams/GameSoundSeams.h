#pragma once

// The game program's calls into game sound (the bridge that turns world
// events into sounds, and the scripts' music), which is not built yet. Each
// does nothing (and returns a value-initialised result) until game sound
// replaces it with the real function of the same name; installBuiltParts
// fills the ones that are built.

#include "app/log/EventLog.h"
#include "fx/Event.h"
#include "fx/ObjectFx.h"
#include "game/world/seams/SeamCall.h"

#include <glm/vec3.hpp>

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
    /// The effect runtime's hooks into game sound: a placed event of an
    /// effect (effects, event, world position, sub-channel), a sound slot
    /// (effects, slot, high byte, owner, world position, sub-channel), and
    /// an owner whose effects were removed.
    game::SeamCall<void(const fx::ObjectFx& fx, const fx::Event& event, glm::vec3 position, unsigned char sub)>
        effectEventSound;
    game::SeamCall<void(const fx::ObjectFx& fx, unsigned char slot, unsigned char slotHigh, int owner,
                        glm::vec3 position, unsigned char sub)>
        effectSlotSound;
    game::SeamCall<void(int owner)> effectOwnerRemoved;
};

} // namespace qz::app
