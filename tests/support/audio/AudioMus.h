#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// One event of a music script track.
struct MusEventSpec {
    uint32_t delta = 0;
    uint8_t status = 0xFF;        ///< 0xFF meta, 0xF0 system exclusive, 0x80-0xEF channel messages
    uint8_t type = 0;             ///< meta type
    std::vector<uint8_t> data{};  ///< data bytes or payload
    bool running = false;         ///< leave the status byte out (running status)
};

/// A meta event (status 0xFF) of `type` with `data`.
MusEventSpec musMeta(uint32_t delta, uint8_t type, std::vector<uint8_t> data = {});

/// The track bytes: each event's delta as a variable-length quantity, the
/// status (unless running), then a meta type, one length byte and the
/// payload; a system-exclusive length as a variable-length quantity; or the
/// channel message's data bytes.
std::vector<uint8_t> encodeMusTrack(const std::vector<MusEventSpec>& events);

/// A variable-length quantity (7 bits a byte, most significant first).
std::vector<uint8_t> musVlq(uint32_t value);

struct MusSequenceSpec {
    uint32_t id = 0;
    uint32_t tempo = 500000;
    uint32_t ppqnWord = 480;
    std::vector<std::vector<uint8_t>> tracks{}; ///< track bytes
    std::optional<uint32_t> trackCountWord{};   ///< default tracks.size()
    uint32_t magic = 0x614D5351;
};

/// The 88-byte stem record's words at offsets 0, 8, 16, 20, 24, 28, 32, 52, 60.
struct MusStemSpec {
    uint32_t w0 = 0, w8 = 0, w16 = 0, w20 = 0;
    int32_t beatMs = 500;  ///< w24
    float gain = 1.0f;     ///< w28
    float fader = 1.0f;    ///< w32
    float quick = 1.0f;    ///< w52
    uint32_t w60 = 0;
};

struct MusNamedRecordSpec {
    std::string name{};
    uint32_t value20 = 0, value28 = 0;
};
struct MusNamedListSpec {
    std::string name{};
    std::vector<std::pair<uint32_t, uint32_t>> entries{};
};
struct MusNamedGroupSpec {
    std::string name{};
    uint32_t value20 = 0, value24 = 0;
    std::vector<std::pair<uint32_t, uint32_t>> entries{};
};

struct MusFileSpec {
    uint32_t headerWord = 0;
    uint32_t version = 276;
    uint32_t bpmClock = 120;
    std::vector<MusSequenceSpec> sequences{};
    std::vector<MusStemSpec> stems{};
    std::vector<uint32_t> labels{};
    std::vector<MusNamedRecordSpec> records{};
    std::vector<MusNamedListSpec> lists{};
    std::vector<MusNamedGroupSpec> groups{};
};

/// The file: the 60-byte header, the sequence directory, the named-list
/// and named-group offsets, the named records, then the stem table, the
/// label table, the lists, the groups and the sequences with their tracks.
std::vector<uint8_t> writeMus(const MusFileSpec& file);

} // namespace qz::testkit
