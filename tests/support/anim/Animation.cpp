#include "support/anim/Animation.h"

#include "support/archive/Bytes.h"

#include <stdexcept>

namespace qz::testkit {
namespace {

constexpr size_t kFlagsAt = 72;

void writeChannel(Bytes& out, const AnimChannel& c) {
    out.i16(c.mode);
    switch (c.mode) {
    case 0:
        out.u16(0);
        for (float v : c.values) out.f32(v);
        break;
    case 1:
        out.u16(0).f32(c.values.at(0));
        break;
    case 2: {
        const size_t keys = c.values.size();
        out.i16(c.keyCount.value_or(int16_t(keys)));
        // R − 1 lengths, filled up so that the floats start (R + 2) & ~3 bytes on.
        const size_t area = (keys + 2) & ~size_t(3);
        if (c.lengths.size() > area) throw std::invalid_argument("more segment lengths than keys");
        for (uint8_t length : c.lengths) out.u8(length);
        for (size_t k = c.lengths.size(); k < area; ++k) out.u8(c.fill);
        for (float v : c.values) out.f32(v);
        break;
    }
    default:
        out.u16(0);
        break;
    }
}

uint8_t storedKinds(const AnimSection& s) {
    uint8_t flags = 0;
    for (const AnimBone& bone : s.bones)
        for (int c = 0; c < 9; ++c)
            if (bone.channels[c]) flags |= uint8_t(1u << (c / 3));
    return flags;
}

/// The mask bit stream from byte 72 on, kind flags included.
std::vector<uint8_t> maskBytes(const AnimSection& s, uint8_t flags, size_t boneCount) {
    const size_t stride = (3 * boneCount + 7) / 8 * 8;
    size_t next = 8;
    std::vector<uint8_t> bits;
    const auto set = [&](size_t position) {
        if (bits.size() <= position / 8) bits.resize(position / 8 + 1, 0);
        bits[position / 8] |= uint8_t(1u << (position % 8));
    };
    for (int kind = 0; kind < 3; ++kind) {
        if (!((flags >> kind) & 1)) continue;
        for (size_t i = 0; i < s.bones.size() && i < boneCount; ++i)
            for (int c = 0; c < 3; ++c)
                if (s.bones[i].channels[3 * kind + c]) set(next + 3 * i + size_t(c));
        next += stride;
    }
    bits.resize((next + 7) / 8, 0);
    bits[0] = flags;
    return bits;
}

} // namespace

AnimChannel AnimChannel::raw(std::vector<float> frames) {
    AnimChannel c;
    c.mode = 0;
    c.values = std::move(frames);
    return c;
}

AnimChannel AnimChannel::constant(float value) {
    AnimChannel c;
    c.mode = 1;
    c.values = {value};
    return c;
}

AnimChannel AnimChannel::pieceWise(float first, std::vector<uint8_t> lengths, std::vector<float> deltas) {
    if (lengths.size() != deltas.size()) throw std::invalid_argument("one delta per segment length");
    AnimChannel c;
    c.mode = 2;
    c.values.push_back(first);
    c.values.insert(c.values.end(), deltas.begin(), deltas.end());
    c.lengths = std::move(lengths);
    return c;
}

std::vector<uint8_t> writeAnimation(const AnimSection& s) {
    const size_t boneCount = s.boneCount.value_or(uint8_t(s.bones.size()));
    const uint8_t flags = s.kindFlags.value_or(storedKinds(s));
    Bytes out;
    out.zeros(48).i16(s.headerWord).u16(s.frameCount).u16(s.frameTicks);
    out.u8(uint8_t(boneCount)).u8(s.sectionCount).padTo(kFlagsAt);
    out.raw(maskBytes(s, flags, boneCount));
    const size_t dataAt = s.dataAt.value_or(uint32_t((out.size() + 3) / 4 * 4));
    out.padTo(dataAt);
    out.putU32(68, uint32_t(dataAt - 68));
    for (const AnimBone& bone : s.bones)
        for (const auto& channel : bone.channels)
            if (channel) writeChannel(out, *channel);
    out.putU32(60, uint32_t(int64_t(out.size()) - 60 + s.endAdjust));
    out.zeros(s.trailing);
    return std::move(out).data();
}

DrmSection animationDrmSection(uint32_t id, const AnimSection& section) {
    DrmSection d;
    d.type = 2; // animation
    d.id = id;
    d.data = writeAnimation(section);
    return d;
}

} // namespace qz::testkit
