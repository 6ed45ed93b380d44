#pragma once

// The game program's call into the effect events' sound fields, which the
// effect event records do not carry yet. It does nothing (and returns an
// empty result) until the effect reader places those fields and replaces
// it with the real function of the same name.

#include "app/sound/EffectSounds.h"
#include "fx/Event.h"
#include "game/world/seams/SeamCall.h"

#include <optional>

namespace qz::app {

/// The effect events' sounds.
struct GameSoundSeams {
    /// The sound fields of an effect event (its sound kind, record, DTP
    /// ids, counts and variation ranges), which the effect reader does not
    /// read yet; empty: the event has no sound.
    game::SeamCall<std::optional<EffectSoundEvent>(const fx::Event& event)> effectSoundFields;
};

} // namespace qz::app
