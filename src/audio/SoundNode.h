#pragma once

#include "audio/DspParams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::audio {

/// One curve of an Envelope node: (time, value) keys with an optional loop.
struct SoundEnvelope {
    struct Key {
        float time = 0;  ///< seconds
        float value = 0;
    };
    uint16_t parameter = 0; ///< low half of the curve's parameter word; 0 = volume
    bool narrow = false;    ///< the whole parameter word is below 65536
    int32_t loopStart = -1; ///< key index; -1 = none
    int32_t loopEnd = -1;   ///< key index; -1 = none
    std::vector<Key> keys;
};

/// One reaction of a Reaction node: maps an instance parameter (or a random
/// value) through a range and a curve onto volume or pitch.
struct SoundReaction {
    struct Key {
        float x = 0;
        float y = 0;
    };
    uint8_t input = 0;          ///< flag bits 0-3: the instance parameter read
    uint8_t selector = 0;       ///< flag bits 8-11: 0 volume factor, 1 pitch in semitones
    bool selectorIsOne = false;
    bool random = false;        ///< the flag word's low byte is 255: a fresh random value
    bool magnitude = false;     ///< bits 12 and 13 clear: the parameter's magnitude
    bool negate = false;        ///< bit 13 set, bit 12 clear
    bool cutBelow = false;      ///< bit 14: silence below `low`
    bool cutAbove = false;      ///< bit 15: silence above `high`
    float low = 0, high = 0;    ///< input range
    float randomLow = 0, randomHigh = 0; ///< output range
    std::vector<Key> keys;
};

/// One node of a sound definition tree; the tree owns its children by value.
/// Copying a node copies its whole subtree with its play state.
struct SoundNode {
    enum Kind : uint8_t {
        Silence = 0,
        Reference = 1,
        Wave = 2,
        Stream = 3,
        Assignment = 4,
        Envelope = 5,
        Choice = 6,
        Switch16 = 7,
        Switch32 = 8,
        Reaction = 9,
        Sequence = 10,
        Layers = 11,
        Effect = 12,
        Oscillator = 13,
    };
    struct Delay {
        float delay = 0;     ///< seconds
        float variation = 0; ///< random spread, seconds
    };

    uint8_t kind = Silence;
    uint32_t soundId = 0;        ///< Reference: DTP section id; Wave: wave section id
    std::string name;            ///< Stream: the stream's name
    float volume = 1.0f;         ///< Stream and Assignment: gain factor
    float volumeVariation = 0;   ///< Assignment: random spread of the gain
    float seconds = 0;           ///< Silence: length; Assignment: start delay; Oscillator: length
    float secondsVariation = 0;  ///< Assignment: random spread of the delay
    float maxDistance = 0;       ///< Assignment: audible distance; 0 = not given
    uint32_t category = 0;       ///< Assignment: sound category; 0 = none
    uint8_t mode = 0;            ///< Choice: choice mode; Oscillator: waveform
    float frequency = 0;         ///< Oscillator: Hz
    DspParams dsp;               ///< Effect: the effect below it
    std::vector<SoundNode> children;
    std::vector<Delay> delays;   ///< Layers: one per child
    std::vector<uint32_t> keys;  ///< Switch16 and Switch32: one per child
    std::vector<SoundEnvelope> envelopes;
    std::vector<SoundReaction> reactions;
    /// Choice: the last choice, or the set of children already played. Shared
    /// by every instance that plays the node; changed while playing.
    mutable uint32_t playState = 0;
};

} // namespace qz::audio
