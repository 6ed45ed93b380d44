#pragma once

#include "audio/MusFile.h"

#include <cstdint>
#include <vector>

namespace qz::audio {

/// Runs the first sequence of one music script for one music slot: converts
/// the stream's play position to sequence ticks, executes the events that
/// became due against the game's 256 music variables, advances the stem
/// fades, and reports the current section and the per-stem gains.
class MusSequencer {
public:
    struct Track {
        int64_t next = 0;       ///< index of the next event
        uint64_t tick = 0;      ///< position reached by the events executed so far
        bool active = true;
        uint8_t varFlags = 0;   ///< operands of the next meta event read from variables (bits 0-2)
        struct Loop {
            int64_t index;      ///< event index the loop returns to
            int32_t count;      ///< passes left; -1 = endless
        };
        std::vector<Loop> loops;
    };
    struct Fade {
        float target = 0;
        float rate = 0;         ///< fader change per second
        float remaining = 0;    ///< seconds
        bool active = false;
        float quickRate = 0;    ///< quick gain change per advance
    };

    /// A sequencer over the first sequence of `mus`, which must have one and
    /// must outlive the sequencer. Throws std::out_of_range without a sequence.
    explicit MusSequencer(const MusFile& mus);

    /// Moves to play position `ms` (milliseconds) with the music variables
    /// `vars` (256, writable) and a step of `dt` seconds for the fades.
    void advance(uint64_t ms, uint8_t* vars, float dt);

    /// Per stem: gain x fader x quick gain.
    std::vector<float> stemGains() const;

    const MusFile* mus;
    const MusSequence* sequence;
    std::vector<Track> tracks;
    std::vector<MusStem> stems; ///< copied from the script and changed by its events
    std::vector<Fade> fades;    ///< one per stem
    uint64_t lastMs = 0;        ///< the last play position, kept by the slot
    uint64_t tick = 0;          ///< the current sequence position in ticks
    int32_t section = -1;       ///< the label index last jumped to

private:
    void advanceFades(float dt);
    void runTrack(size_t index, uint8_t* vars);
    /// Executes one meta event; true when it jumped (the track's work ends).
    bool execute(Track& track, const std::vector<MusEvent>& events, uint8_t type, const uint8_t* o, uint8_t* vars);
    void jumpTo(Track& track, const std::vector<MusEvent>& events, uint32_t position);
    bool jumpToLabel(Track& track, const std::vector<MusEvent>& events, uint8_t label);
};

} // namespace qz::audio
