#pragma once

#include "audio/Pcm.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qz::audio {

/// One event of a music script track, in the manner of a Standard MIDI File
/// track event.
struct MusEvent {
    uint32_t position = 0;        ///< byte offset of the event's delta from the start of its track
    uint32_t delta = 0;           ///< ticks since the previous event of the track
    uint8_t status = 0;           ///< 0xFF for a meta event
    uint8_t type = 0;             ///< the meta type; 0 unless status is 0xFF
    std::vector<uint8_t> payload; ///< data bytes, or the meta / system-exclusive payload
};

/// One sequence of a music script.
struct MusSequence {
    uint32_t id = 0;
    uint32_t tempo = 0;    ///< microseconds per quarter note, at least 1000
    uint32_t ppqnWord = 0; ///< low 16 bits: ticks per quarter note, not 0
    std::vector<std::vector<MusEvent>> tracks;

    uint16_t ppqn() const { return uint16_t(ppqnWord); }
};

/// One stem record: nine 32-bit values named after their byte offsets in the
/// record. The sequencer reads w24 as a signed beat length in milliseconds
/// and w28 (gain), w32 (fader) and w52 (quick gain) as floats.
struct MusStem {
    uint32_t w0 = 0, w8 = 0, w16 = 0, w20 = 0, w24 = 0, w28 = 0, w32 = 0, w52 = 0, w60 = 0;
};

struct MusNamedRecord {
    std::string name; ///< at most 20 characters
    uint32_t value20 = 0;
    uint32_t value28 = 0;
};

struct MusNamedList {
    std::string name;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
};

struct MusNamedGroup {
    std::string name;
    uint32_t value20 = 0;
    uint32_t value24 = 0;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
};

/// A parsed music script (`.mus`).
struct MusFile {
    static constexpr uint32_t kVersion = 276;

    uint32_t headerWord = 0; ///< file offset 4, kept
    uint32_t version = kVersion;
    uint32_t bpmClock = 0;   ///< beats per minute of the stream clock
    std::vector<MusSequence> sequences; ///< directory order; the sequencer runs the first
    std::vector<MusStem> stems;
    std::vector<uint32_t> labels; ///< event positions
    std::vector<MusNamedRecord> namedRecords;
    std::vector<MusNamedList> namedLists;
    std::vector<MusNamedGroup> namedGroups;
};

/// Parses a music script. Throws FormatError "mus: ..." for malformed data,
/// including meta events whose constant operands name a stem or a label the
/// file does not have.
MusFile parseMus(const uint8_t* data, size_t size);

/// The operand layout of a meta type: byte 0 the operand count the event
/// needs, byte 1 the index of the operand naming a stem (0xFF none), byte 2
/// the index of the operand naming a label (0xFF none).
uint32_t musMetaLayout(uint8_t type);

/// A music piece as the music loader delivers it.
struct LoadedMusic {
    std::shared_ptr<const Pcm> pcm;     ///< the decoded `.mul`
    std::shared_ptr<const MusFile> mus; ///< the script; null when the piece has none
};

} // namespace qz::audio
