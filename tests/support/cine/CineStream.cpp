#include "support/cine/CineStream.h"

#include "support/archive/Bytes.h"

#include <bit>
#include <stdexcept>

namespace qz::testkit {
namespace {

constexpr uint32_t kLengthMask = 0x0FFFFFFF;

/// Run state of one channel while writing.
struct WriteRun {
    int64_t remaining = 0; ///< frames left; -1 = never ends
    bool perFrame = false;
    size_t nextHeader = 0;
    uint32_t value = 0;
};

uint32_t automaticRun(const CineStreamSpec& spec, size_t frame, uint32_t channel) {
    const uint32_t v = spec.values[frame][channel];
    uint32_t length = 1;
    while (frame + length < spec.values.size() && spec.values[frame + length][channel] == v) ++length;
    return length;
}

void writeRunData(Bytes& b, const CineStreamSpec& spec, size_t frame, std::vector<WriteRun>& runs) {
    for (uint32_t c = 0; c < runs.size(); ++c) {
        WriteRun& r = runs[c];
        const uint32_t value = spec.values[frame].at(c);
        if (r.remaining == 0) {
            const auto plan = spec.runHeaders.find(c);
            uint32_t header;
            if (plan != spec.runHeaders.end() && r.nextHeader < plan->second.size()) header = plan->second[r.nextHeader++];
            else header = automaticRun(spec, frame, c);
            r.remaining = header & kLengthMask;
            r.perFrame = header > kLengthMask;
            r.value = value;
            b.u32(header).u32(value);
        } else if (r.perFrame) {
            b.u32(value);
        } else if (value != r.value) {
            throw std::logic_error("cine fixture: channel " + std::to_string(c) + " changes inside a constant run");
        }
        r.remaining = r.remaining > 0 ? r.remaining - 1 : -1;
    }
}

} // namespace

uint32_t cineChannelCount(const CineHeaderSpec& h) {
    uint64_t n = 9 * h.markers.size() + 16 * h.cameras.size() + h.singles.size();
    for (const CineActorSpec& a : h.actors)
        n += 3 + 14ull * a.boneCount.value_or(uint32_t(a.bones.size())) +
             10ull * a.lightCount.value_or(uint32_t(a.lights.size())) + a.extraChannels;
    return uint32_t(n);
}

std::vector<uint8_t> writeCineHeader(const CineHeaderSpec& h) {
    Bytes b;
    b.u32(h.magic.value_or(0x43494E45)).u32(h.header4).u32(0);
    std::string unit = h.unit.substr(0, 64);
    b.str(unit, false).padTo(12 + 64);
    b.u32(h.header76).u32(uint32_t(h.markers.size()));
    for (const CineMarkerSpec& m : h.markers) b.u32(m.key).u32(m.introUid).u32(m.channel);
    b.u32(uint32_t(h.actors.size()));
    for (const CineActorSpec& a : h.actors) {
        b.u32(a.introUid).u32(a.word1).u32(a.boneCount.value_or(uint32_t(a.bones.size()))).u32(a.channel);
        for (const auto& m : a.bones)
            for (float f : m) b.f32(f);
        b.u32(a.lightCount.value_or(uint32_t(a.lights.size()))).u32(a.lightChannel);
        for (const CineLightSpec& l : a.lights) b.u32(l.bone).u32(l.kind).u32(l.words[0]).u32(l.words[1]).u32(l.words[2]).u32(l.table);
        b.u32(a.extraChannels).i32(a.extraWord);
    }
    b.u32(uint32_t(h.cameras.size()));
    for (uint32_t c : h.cameras) b.u32(c);
    b.u32(h.afterCameras).u32(uint32_t(h.singles.size()));
    for (const auto& [first, second] : h.singles) b.u32(first).u32(second);
    b.u32(h.unreadWord);
    if (h.tails)
        for (const CineActorSpec& a : h.actors) {
            for (float f : a.tailA) b.f32(f);
            for (float f : a.tailB) b.f32(f);
            b.u32(a.tailWord);
        }
    b.putU32(8, h.headerSize.value_or(uint32_t(b.size() - 8)));
    return std::move(b).data();
}

std::vector<uint8_t> writeCineStream(const CineStreamSpec& spec) {
    Bytes b(writeCineHeader(spec.header));
    std::vector<WriteRun> runs(cineChannelCount(spec.header));
    for (size_t f = 0; f < spec.values.size(); ++f) {
        const size_t start = b.size();
        const auto index = spec.indexOverride.find(f);
        b.u32(0).i32(index != spec.indexOverride.end() ? index->second : int32_t(f));
        writeRunData(b, spec, f, runs);
        const auto text = spec.texts.find(f);
        const std::string t = text != spec.texts.end() ? text->second : std::string();
        b.u32(uint32_t(t.size())).str(t, false).align(16);
        const auto delta = spec.sizeDelta.find(f);
        b.putU32(start, uint32_t(int64_t(b.size() - start - 4) + (delta != spec.sizeDelta.end() ? delta->second : 0)));
    }
    for (unsigned i = 0; i < spec.endMarkers; ++i) b.u32(12).i32(-1).zeros(8);
    return std::move(b).data();
}

std::vector<uint32_t> floatBits(const std::vector<float>& values) {
    std::vector<uint32_t> out;
    out.reserve(values.size());
    for (float v : values) out.push_back(std::bit_cast<uint32_t>(v));
    return out;
}

std::array<float, 16> cineBoneFloats(const std::array<std::array<float, 3>, 3>& c, float filler) {
    return {c[0][0], c[0][1], c[0][2], filler, c[1][0], c[1][1], c[1][2], filler,
            c[2][0], c[2][1], c[2][2], filler, filler, filler, filler, filler};
}

} // namespace qz::testkit
