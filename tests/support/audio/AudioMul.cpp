#include "support/audio/AudioMul.h"

#include "support/archive/Bytes.h"

#include <algorithm>

namespace qz::testkit {

std::vector<uint8_t> writeMul(const MulHeaderSpec& h, const std::vector<MulPacketSpec>& packets) {
    Bytes b;
    b.u32(h.sampleRate).i32(h.loopStart).u32(h.numSamples).u32(h.channels);
    for (uint32_t w : h.unread) b.u32(w);
    b.u32(h.cinematic).u32(h.subtitles).u32(0).u32(h.word44).zeros(8).f32(h.mediaLength);
    for (float v : h.volL) b.f32(v);
    for (float v : h.volR) b.f32(v);
    b.padTo(2048);
    for (const MulPacketSpec& p : packets) {
        b.u32(p.type).u32(p.size.value_or(uint32_t(p.payload.size()))).u32(p.word8).u32(0).raw(p.payload);
    }
    return std::move(b).data();
}

MulPacketSpec mulSoundPacket(uint32_t startFrame, const std::vector<std::vector<uint8_t>>& channelBlocks) {
    size_t audio = 0;
    for (const auto& c : channelBlocks) audio += c.size();
    Bytes b;
    b.u32(uint32_t(audio)).zeros(12);
    for (const auto& c : channelBlocks) b.raw(c);
    return {0, startFrame, std::move(b).data(), std::nullopt};
}

std::vector<MulPacketSpec> mulSoundPackets(const std::vector<std::vector<uint8_t>>& channelBlocks,
                                           size_t blocksPerPacket) {
    std::vector<MulPacketSpec> out;
    const size_t blocks = channelBlocks.empty() ? 0 : channelBlocks[0].size() / 36;
    for (size_t first = 0; first < blocks; first += blocksPerPacket) {
        const size_t n = std::min(blocksPerPacket, blocks - first);
        std::vector<std::vector<uint8_t>> part;
        for (const auto& c : channelBlocks)
            part.emplace_back(c.begin() + std::ptrdiff_t(first * 36), c.begin() + std::ptrdiff_t((first + n) * 36));
        out.push_back(mulSoundPacket(uint32_t(first * 64), part));
    }
    return out;
}

std::string mulSubtitleText(const std::vector<std::pair<uint32_t, std::string>>& entries, bool closeLast) {
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        text += std::to_string(entries[i].first) + "\r" + entries[i].second;
        if (i + 1 < entries.size() || closeLast) text += "\r";
    }
    return text;
}

std::vector<uint8_t> mulSubtitleFrame(uint32_t frame, const std::string& text) {
    Bytes b;
    b.u32(uint32_t(8 + text.size())).u32(frame).u32(uint32_t(text.size())).str(text, false);
    return std::move(b).data();
}

MulPacketSpec mulCinematicHeaderPacket(const std::vector<uint8_t>& frames, std::optional<size_t> sceneByte,
                                       uint32_t headerSize) {
    Bytes b;
    b.u32(0x43494E45).u32(0).u32(headerSize).zeros(92);
    if (sceneByte) b.putU8(*sceneByte, 1);
    b.raw(frames);
    return {1, 0, std::move(b).data(), std::nullopt};
}

MulPacketSpec mulCinematicPacket(const std::vector<uint8_t>& frames) { return {1, 0, frames, std::nullopt}; }

std::vector<MulPacketSpec> mulSplitPackets(uint32_t type, const std::vector<uint8_t>& bytes,
                                           const std::vector<size_t>& cuts) {
    std::vector<MulPacketSpec> out;
    size_t start = 0;
    for (size_t cut : cuts) {
        out.push_back({type, 0, std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(start), bytes.begin() + std::ptrdiff_t(cut)),
                       std::nullopt});
        start = cut;
    }
    out.push_back({type, 0, std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(start), bytes.end()), std::nullopt});
    return out;
}

} // namespace qz::testkit
