#pragma once

// The game program's calls into the scripts' music requests and into the
// effect sounds, which are not built yet. Each does nothing (and returns a
// value-initialised result) until its part replaces it with the real
// function of the same name; installBuiltParts fills the ones that are
// built.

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

/// The scripts' music and the effect runtime's sounds.
struct GameSoundSeams {
    /// The music requests the world's scripts made this tick, taken out of
    /// the world.
    game::SeamCall<std::vector<MusicRequest>(game::World& world)> takeMusicRequests;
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
