#pragma once

// The game program's calls into the scripts' music requests and into the
// effect events' sound fields, which are not built yet. Each does nothing (and returns a
// value-initialised result) until its part replaces it with the real
// function of the same name; installBuiltParts fills the ones that are
// built.

#include "app/log/EventLog.h"
#include "app/sound/EffectSounds.h"
#include "fx/Event.h"
#include "fx/ObjectFx.h"
#include "game/world/seams/SeamCall.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::game {
class World;
}

namespace qz::app {

/// The scripts' music and the effect events' sounds.
struct GameSoundSeams {
    /// The music requests the world's scripts made this tick, taken out of
    /// the world.
    game::SeamCall<std::vector<MusicRequest>(game::World& world)> takeMusicRequests;
    /// The sound fields of an effect event (its sound kind, record, DTP
    /// ids, counts and variation ranges), which the effect reader does not
    /// read yet; empty: the event has no sound.
    game::SeamCall<std::optional<EffectSoundEvent>(const fx::Event& event)> effectSoundFields;
};

} // namespace qz::app
