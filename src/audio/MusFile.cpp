#include "audio/MusFile.h"

#include "audio/AudioRead.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cstring>

namespace qz::audio {
namespace {

using vrx::FormatError;

constexpr uint32_t kSequenceMagic = 0x614D5351; // "QSMa"
constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kTrackEnd = 0x44;
constexpr uint8_t kLoopBreak = 0x30;
constexpr uint8_t kNone = 0xFF;

/// Bounded reads over the whole file.
struct Reader {
    const uint8_t* data;
    size_t size;

    uint32_t u32(uint64_t at) const { return musReadU32(data, size, at); }
    uint8_t u8(uint64_t at) const {
        if (at >= size) throw FormatError("mus: truncated");
        return data[at];
    }
    std::string name(uint64_t at) const {
        if (at > size || size - at < 20) throw FormatError("mus: truncated");
        const char* p = reinterpret_cast<const char*>(data + at);
        return std::string(p, strnlen(p, 20));
    }
    /// An 8-byte entry: four single bytes forming the first word, then the second word.
    std::pair<uint32_t, uint32_t> entry(uint64_t at) const {
        const uint32_t first = uint32_t(u8(at)) | uint32_t(u8(at + 1)) << 8 | uint32_t(u8(at + 2)) << 16 |
                               uint32_t(u8(at + 3)) << 24;
        return {first, u32(at + 4)};
    }
};

/// A variable-length quantity of at most 4 bytes.
uint32_t readVlq(const Reader& r, uint64_t& p) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = r.u8(p++);
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80)) return value;
    }
    throw FormatError("mus: VLQ longer than 4 bytes");
}

std::vector<uint8_t> readData(const Reader& r, uint64_t& p, uint64_t count) {
    if (p > r.size || r.size - p < count) throw FormatError("mus: truncated event");
    std::vector<uint8_t> bytes(r.data + p, r.data + p + count);
    p += count;
    return bytes;
}

std::vector<MusEvent> readTrack(const Reader& r, uint64_t start) {
    std::vector<MusEvent> events;
    uint64_t p = start;
    int previous = -1;
    for (;;) {
        MusEvent e;
        e.position = uint32_t(p - start);
        e.delta = readVlq(r, p);
        uint8_t status = r.u8(p++);
        if (status < 0x80) {
            if (previous < 0) throw FormatError("mus: bad status byte");
            --p; // the byte is data (or, after a meta event, the next meta type)
            status = uint8_t(previous);
        } else if (status >= 0xF1 && status <= 0xFE) {
            throw FormatError("mus: bad status byte");
        }
        e.status = status;
        if (status == kMeta) {
            e.type = r.u8(p++);
            const uint8_t length = r.u8(p++);
            e.payload = readData(r, p, length);
        } else if (status == kSysEx) {
            e.payload = readData(r, p, readVlq(r, p));
        } else {
            const bool oneByte = status >= 0xC0 && status <= 0xDF;
            e.payload = readData(r, p, oneByte ? 1 : 2);
        }
        previous = status;
        const bool end = e.status == kMeta && e.type == kTrackEnd;
        events.push_back(std::move(e));
        if (end) return events;
        if (p >= r.size) throw FormatError("mus: truncated");
    }
}

bool hasEventAt(const std::vector<MusEvent>& events, uint32_t position) {
    const auto it = std::lower_bound(events.begin(), events.end(), position,
                                     [](const MusEvent& e, uint32_t x) { return e.position < x; });
    return it != events.end() && it->position == position;
}

/// Rejects constant operands that name a stem or a label the file lacks.
void checkTrack(const std::vector<MusEvent>& events, const MusFile& mus) {
    unsigned markers = 0;
    for (const MusEvent& e : events) {
        if (e.status != kMeta) continue;
        if (e.type >= 0x41 && e.type <= 0x43) {
            markers |= 1u << (e.type - 0x41);
            continue;
        }
        const uint32_t layout = musMetaLayout(e.type);
        if (e.payload.size() < (layout & 0xFF)) throw FormatError("mus: short meta event");
        const unsigned stemAt = (layout >> 8) & 0xFF;
        const unsigned labelAt = (layout >> 16) & 0xFF;
        if (stemAt != kNone && !(markers >> stemAt & 1) && e.payload[stemAt] >= mus.stems.size())
            throw FormatError("mus: stem out of range");
        if (labelAt != kNone && !(markers >> labelAt & 1)) {
            const uint8_t label = e.payload[labelAt];
            if (label >= mus.labels.size() || !hasEventAt(events, mus.labels[label]))
                throw FormatError("mus: bad label");
        }
        if (e.type == kLoopBreak && markers == 0) {
            const uint32_t target = e.payload[0] | e.payload[1] << 8 | e.payload[2] << 16;
            if (!hasEventAt(events, target)) throw FormatError("mus: bad loop break target");
        }
        markers = 0;
    }
}

MusSequence readSequence(const Reader& r, uint32_t id, uint64_t q, const MusFile& mus) {
    if (r.u32(q) != kSequenceMagic) throw FormatError("mus: bad sequence magic");
    MusSequence s;
    s.id = id;
    s.tempo = r.u32(q + 4);
    s.ppqnWord = r.u32(q + 8);
    if (s.tempo < 1000 || s.ppqn() == 0) throw FormatError("mus: zero tempo");
    const unsigned trackCount = r.u32(q + 12) & 0xFFFF;
    for (unsigned t = 0; t < trackCount; ++t) {
        const uint64_t start = q + r.u32(q + 16 + 4 * uint64_t(t));
        if (start >= r.size) throw FormatError("mus: truncated");
        std::vector<MusEvent> events = readTrack(r, start);
        checkTrack(events, mus);
        s.tracks.push_back(std::move(events));
    }
    return s;
}

MusStem readStem(const Reader& r, uint64_t at) {
    return {r.u32(at), r.u32(at + 8), r.u32(at + 16), r.u32(at + 20), r.u32(at + 24),
            r.u32(at + 28), r.u32(at + 32), r.u32(at + 52), r.u32(at + 60)};
}

} // namespace

uint32_t musMetaLayout(uint8_t type) {
    const auto pack = [](uint32_t count, uint32_t stem, uint32_t label) { return count | stem << 8 | label << 16; };
    switch (type) {
    case '.': return pack(1, kNone, kNone);
    case '0': return pack(3, kNone, kNone);
    case '2': case 'H': return pack(1, kNone, 0);
    case '3': case '4': case '5': case '6': case '7': case '8': case 'P': case 'Q': return pack(2, kNone, kNone);
    case '9': case ':': case ';': case '<': case '=': case '>': case '?': case '@': return pack(3, kNone, 2);
    case '`': case 'e': return pack(2, 0, kNone);
    case 'b': case 'f': return pack(3, 0, kNone);
    case 'd': return pack(4, 0, kNone);
    case 'h': case 'i': return pack(1, 0, kNone);
    default: return pack(0, kNone, kNone);
    }
}

MusFile parseMus(const uint8_t* data, size_t size) {
    if (size < 4 || std::memcmp(data, "Mus!", 4) != 0) throw FormatError("mus: bad magic");
    const Reader r{data, size};
    MusFile mus;
    mus.headerWord = r.u32(4);
    mus.version = r.u32(8);
    if (mus.version != MusFile::kVersion) throw FormatError("mus: unsupported version");
    const uint64_t sequenceCount = r.u32(24);
    const uint64_t stemCount = r.u32(28);
    mus.bpmClock = r.u32(32);
    const uint64_t stemTable = r.u32(36);
    const uint64_t labelCount = r.u32(40);
    const uint64_t labelTable = r.u32(44);
    const uint64_t recordCount = r.u32(48);
    const uint64_t listCount = r.u32(52);
    const uint64_t groupCount = r.u32(56);

    std::vector<std::pair<uint32_t, uint32_t>> directory;
    for (uint64_t i = 0; i < sequenceCount; ++i) directory.emplace_back(r.u32(60 + 8 * i), r.u32(64 + 8 * i));
    uint64_t at = 60 + 8 * sequenceCount;
    for (uint64_t i = 0; i < listCount; ++i, at += 4) {
        const uint64_t n = r.u32(at);
        MusNamedList list{r.name(n), {}};
        const uint64_t entries = r.u32(n + 20);
        for (uint64_t k = 0; k < entries; ++k) list.entries.push_back(r.entry(n + 88 + 104 * k));
        mus.namedLists.push_back(std::move(list));
    }
    for (uint64_t i = 0; i < groupCount; ++i, at += 4) {
        const uint64_t n = r.u32(at);
        MusNamedGroup group{r.name(n), r.u32(n + 20), r.u32(n + 24), {}};
        const uint64_t entries = r.u32(n + 28);
        for (uint64_t k = 0; k < entries; ++k) group.entries.push_back(r.entry(n + 36 + 12 * k));
        mus.namedGroups.push_back(std::move(group));
    }
    for (uint64_t i = 0; i < recordCount; ++i, at += 52)
        mus.namedRecords.push_back({r.name(at), r.u32(at + 20), r.u32(at + 28)});
    for (uint64_t i = 0; i < stemCount; ++i) mus.stems.push_back(readStem(r, stemTable + 88 * i));
    for (uint64_t i = 0; i < labelCount; ++i) mus.labels.push_back(r.u32(labelTable + 4 * i));

    for (const auto& [id, offset] : directory) mus.sequences.push_back(readSequence(r, id, offset, mus));
    return mus;
}

} // namespace qz::audio
