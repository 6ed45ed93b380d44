#pragma once

// The effect runtime's three sound hooks over game sound: sounds tied to
// animation events, sounds held by an object's effect slots, and the end of
// an owner's slot sounds. The runtime plays no sound itself; these start,
// move and stop sound player instances and log each sound they start.
// Game thread only.

#include "app/sound/GameSound.h"
#include "fx/ObjectFx.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <random>

namespace qz::app {

/// The sound kind of an effect event without sound.
inline constexpr uint8_t kNoEffectSound = 255;

/// The sound an effect event asks for.
struct EffectSoundEvent {
    /// What names the sound.
    enum Kind : uint8_t {
        Record = 0,    ///< the sound record at `sound` in the effect's file
        Varied = 1,    ///< DTP id A with random volume, pitch and delay
        OneOfThree = 3 ///< one of DTP ids A, B, C, weighted by their counts
        // any other value: DTP id A as it stands
    };
    uint16_t frame = 0;                ///< the event's frame, 30 Hz (for the log)
    uint8_t kind = Record;
    vrx::Pointer sound{};              ///< kind 0
    std::array<uint32_t, 3> dtp{};     ///< DTP ids A, B, C
    std::array<uint8_t, 3> counts{};   ///< kind 3: the weights of A, B, C
    float volume = 1, volumeRange = 0; ///< kind 1: volume 0..1
    float semitones = 0, semitoneRange = 0;
    float delay = 0, delayRange = 0;   ///< kind 1: seconds
};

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
    void eventSound(const fx::ObjectFx& fx, const EffectSoundEvent& event, glm::vec3 position,
                    unsigned char material);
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
