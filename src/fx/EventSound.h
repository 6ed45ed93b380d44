#pragma once

// The sound an effect event asks for, read from the fields of its record:
// what the effect runtime hands to game sound when an event with a
// placement fires.

#include "fx/Event.h"
#include "vrx/Drm.h"

#include <array>
#include <cstdint>

namespace qz::fx {

/// The sound kind of an event without sound (its placement is none).
inline constexpr uint8_t kNoEventSound = 255;

/// The sound fields of an effect event.
struct EventSound {
    /// What names the sound.
    enum Kind : uint8_t {
        Record = 0,    ///< the sound record at `sound` in the effect's file
        Varied = 1,    ///< DTP id A with random volume, pitch and delay
        OneOfThree = 3 ///< one of DTP ids A, B, C, weighted by their counts
        // any other value but kNoEventSound: DTP id A as it stands
    };
    uint16_t frame = 0;                ///< the event's frame, 30 Hz (for the log)
    uint8_t kind = Record;
    vrx::Pointer sound{};              ///< kind 0
    std::array<uint32_t, 3> dtp{};     ///< DTP ids A, B, C
    std::array<uint8_t, 3> counts{};   ///< kind 3: the weights of A, B, C
    float volume = 1, volumeRange = 0; ///< kind 1: volume 0..1 before the variation
    float semitones = 0, semitoneRange = 0;
    float delay = 0, delayRange = 0;   ///< kind 1: seconds
};

/// The sound of `event`: its kind is the event's placement (kNoEventSound
/// for none; 0 a target, 1 a placed point, 3 the owner's matrix); kind 0's
/// record is the event's target; DTP id A is the first parameter (+16 of a
/// placed point, +20 of an owner event), B and C the second and third (+24,
/// +28); the counts are the low and high bytes of the parameter word (+10)
/// and the parameter byte (+12); the volume base and range are the two
/// scales (+14 and +15 of a placed point, / 127; 1 and 0 otherwise). The
/// records hold no semitone or delay values: those bases and ranges are 0.
EventSound eventSound(const Event& event);

} // namespace qz::fx
