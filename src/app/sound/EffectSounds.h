#pragma once

// The effect runtime's three sound hooks over game sound: sounds tied to
// animation events, sounds held by an object's effect slots, and the end of
// an owner's slot sounds. The runtime plays no sound itself; these start,
// move and stop sound player instances and log each sound they start.
// Game thread only.

#include "app/sound/GameSound.h"
#include "fx/Event.h"
#include "fx/EventSound.h"
#include "fx/ObjectFx.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <random>

namespace qz::app {

/// The three hooks, over game sound's sound player and slot-sound table.
class EffectSounds {
public:
    /// The world tick the log lines carry.
    using TickSource = std::function<unsigned long long()>;

    /// Reaches `sound` (which must outlive this) for every sound; `log`
    /// receives each line without its newline (stderr when empty).
    EffectSounds(GameSound& sound, TickSource tick, GameSound::LineSink log = {});

    /// An animation event's sound at `position`; `material` is the
    /// sub-selector the event ran with. Logs "anim sound ..." for each sound
    /// it finds, " (silent)" when nothing came to play.
    void eventSound(const fx::ObjectFx& fx, const fx::EventSound& event, glm::vec3 position,
                    unsigned char material);
    /// The same for the sound fields of an event record (fx::eventSound); an
    /// event without sound (kind fx::kNoEventSound) plays nothing.
    void eventSound(const fx::ObjectFx& fx, const fx::Event& event, glm::vec3 position, unsigned char material);
    /// Effect slot `slot` of `owner`: operation 0 stops its sound, 1 moves it
    /// to `position` (starting it again when it has ended), any other value
    /// (re)starts it there. Logs "slot sound ..." for each start.
    void slotSound(const fx::ObjectFx& fx, unsigned char slot, unsigned char operation, int owner,
                   glm::vec3 position, unsigned char material);
    /// Stops every slot sound of `owner`, on every effect file.
    void ownerRemoved(int owner);

    /// The generator of the events' random choices (mt19937, default seed).
    std::mt19937& random() { return random_; }

private:
    bool addBank(const fx::ObjectFx& fx);
    float unit();
    void startSlot(const fx::ObjectFx& fx, const GameSound::SlotSoundKey& key, const fx::SoundSlot& slot,
                   glm::vec3 position, unsigned char material);

    GameSound& sound_;
    TickSource tick_;
    GameSound::LineSink log_;
    std::mt19937 random_;
};

} // namespace qz::app
