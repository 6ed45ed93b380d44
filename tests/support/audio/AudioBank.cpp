#include "support/audio/AudioBank.h"

#include "support/archive/Bytes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qz::testkit {

std::vector<uint8_t> writeFsb4(const FsbBankSpec& bank) {
    const bool basic = bank.bankMode & 0x2;
    Bytes headers;
    Bytes data;
    for (size_t i = 0; i < bank.samples.size(); ++i) {
        const FsbSampleSpec& s = bank.samples[i];
        const uint32_t coded = s.compressedBytes.value_or(uint32_t(s.data.size()));
        if (i > 0 && basic) {
            headers.u32(s.lengthSamples).u32(coded);
        } else {
            const size_t start = headers.size();
            headers.u16(s.headerSize);
            std::string name = s.name.substr(0, 30);
            headers.str(name, false).zeros(30 - name.size());
            headers.u32(s.lengthSamples).u32(coded).u32(s.loopStart).u32(s.loopEnd).u32(s.mode).i32(s.defaultRate);
            headers.zeros(6).u16(s.channels).u32(s.minDistance).u32(s.maxDistance).zeros(8);
            headers.padTo(start + std::max<size_t>(s.headerSize, 80));
        }
        data.raw(s.data);
    }
    Bytes out;
    out.str("FSB4", false)
        .u32(bank.count.value_or(uint32_t(bank.samples.size())))
        .u32(bank.headerArea.value_or(uint32_t(headers.size())))
        .u32(bank.dataArea.value_or(uint32_t(data.size())))
        .u32(bank.version)
        .u32(bank.bankMode)
        .zeros(24)
        .raw(headers)
        .raw(data);
    return std::move(out).data();
}

std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& samples) {
    Bytes b;
    for (int16_t s : samples) b.i16(s);
    return std::move(b).data();
}

std::vector<uint8_t> writeWaveSection(uint32_t sampleRate, uint32_t loopStart, uint32_t loopEnd, uint32_t fourth,
                                      const std::vector<uint8_t>& bank) {
    Bytes b;
    b.u32(sampleRate).u32(loopStart).u32(loopEnd).u32(fourth).raw(bank);
    return std::move(b).data();
}

DrmSection waveDrmSection(uint32_t id, std::vector<uint8_t> data) {
    DrmSection s;
    s.type = 6;
    s.id = id;
    s.data = std::move(data);
    return s;
}

std::vector<uint8_t> pcmWave(uint32_t rate, const std::vector<int16_t>& samples) {
    FsbSampleSpec s;
    s.name = "pcm";
    s.lengthSamples = uint32_t(samples.size());
    s.data = pcm16Bytes(samples);
    s.defaultRate = int32_t(rate);
    return writeWaveSection(rate, 0, 0, 0, writeFsb4({.samples = {s}}));
}

std::vector<int16_t> sineSamples(size_t count, double hz, uint32_t rate, double amplitude) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return out;
}

} // namespace qz::testkit
