#include "support/audio/AudioMus.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {

MusEventSpec musMeta(uint32_t delta, uint8_t type, std::vector<uint8_t> data) {
    return {delta, 0xFF, type, std::move(data), false};
}

std::vector<uint8_t> musVlq(uint32_t value) {
    std::vector<uint8_t> out{uint8_t(value & 0x7F)};
    while (value >>= 7) out.insert(out.begin(), uint8_t(0x80 | (value & 0x7F)));
    return out;
}

std::vector<uint8_t> encodeMusTrack(const std::vector<MusEventSpec>& events) {
    Bytes b;
    for (const MusEventSpec& e : events) {
        b.raw(musVlq(e.delta));
        if (!e.running) b.u8(e.status);
        if (e.status == 0xFF) {
            b.u8(e.type).u8(uint8_t(e.data.size()));
        } else if (e.status == 0xF0) {
            b.raw(musVlq(uint32_t(e.data.size())));
        }
        b.raw(e.data);
    }
    return std::move(b).data();
}

std::vector<uint8_t> writeMus(const MusFileSpec& f) {
    const size_t S = f.sequences.size(), L = f.lists.size(), G = f.groups.size(), R = f.records.size();
    const size_t directory = 60;
    const size_t listOffsets = directory + 8 * S;
    const size_t groupOffsets = listOffsets + 4 * L;
    const size_t records = groupOffsets + 4 * G;
    const size_t stemTable = records + 52 * R;
    const size_t labelTable = stemTable + 88 * f.stems.size();
    size_t at = labelTable + 4 * f.labels.size();

    Bytes b;
    b.str("Mus!", false).u32(f.headerWord).u32(f.version).zeros(12);
    b.u32(uint32_t(S)).u32(uint32_t(f.stems.size())).u32(f.bpmClock).u32(uint32_t(stemTable));
    b.u32(uint32_t(f.labels.size())).u32(uint32_t(labelTable)).u32(uint32_t(R)).u32(uint32_t(L)).u32(uint32_t(G));

    // Lists, groups and sequences follow the tables; their offsets first.
    std::vector<size_t> listAt, groupAt, sequenceAt;
    for (const MusNamedListSpec& l : f.lists) {
        listAt.push_back(at);
        at += 88 + 104 * l.entries.size();
    }
    for (const MusNamedGroupSpec& g : f.groups) {
        groupAt.push_back(at);
        at += 36 + 12 * g.entries.size();
    }
    for (const MusSequenceSpec& s : f.sequences) {
        sequenceAt.push_back(at);
        at += 16 + 4 * s.tracks.size();
        for (const auto& t : s.tracks) at += t.size();
    }
    for (size_t i = 0; i < S; ++i) b.u32(f.sequences[i].id).u32(uint32_t(sequenceAt[i]));
    for (size_t a : listAt) b.u32(uint32_t(a));
    for (size_t a : groupAt) b.u32(uint32_t(a));
    const auto name20 = [&b](const std::string& name) {
        const std::string n = name.substr(0, 20);
        b.str(n, false).zeros(20 - n.size());
    };
    for (const MusNamedRecordSpec& r : f.records) {
        name20(r.name);
        b.u32(r.value20).u32(0).u32(r.value28).zeros(20);
    }
    for (const MusStemSpec& s : f.stems) {
        const size_t start = b.size();
        b.u32(s.w0).u32(0).u32(s.w8).u32(0).u32(s.w16).u32(s.w20).i32(s.beatMs).f32(s.gain).f32(s.fader);
        b.zeros(16).f32(s.quick).u32(0).u32(s.w60);
        b.padTo(start + 88);
    }
    for (uint32_t l : f.labels) b.u32(l);
    for (const MusNamedListSpec& l : f.lists) {
        const size_t start = b.size();
        name20(l.name);
        b.u32(uint32_t(l.entries.size())).padTo(start + 88);
        for (const auto& [x, y] : l.entries) b.u32(x).u32(y).zeros(96);
    }
    for (const MusNamedGroupSpec& g : f.groups) {
        name20(g.name);
        b.u32(g.value20).u32(g.value24).u32(uint32_t(g.entries.size())).zeros(4);
        for (const auto& [x, y] : g.entries) b.u32(x).u32(y).zeros(4);
    }
    for (const MusSequenceSpec& s : f.sequences) {
        b.u32(s.magic).u32(s.tempo).u32(s.ppqnWord).u32(s.trackCountWord.value_or(uint32_t(s.tracks.size())));
        size_t offset = 16 + 4 * s.tracks.size();
        for (const auto& t : s.tracks) {
            b.u32(uint32_t(offset));
            offset += t.size();
        }
        for (const auto& t : s.tracks) b.raw(t);
    }
    return std::move(b).data();
}

} // namespace qz::testkit
