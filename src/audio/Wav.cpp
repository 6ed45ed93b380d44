#include "audio/Wav.h"

#include "base/AtomicWrite.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qz::audio {
namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

} // namespace

void writeWav(const std::filesystem::path& path, const Pcm& pcm) {
    const uint64_t dataSize = uint64_t(pcm.samples.size()) * 2;
    if (dataSize + 36 > 0xFFFFFFFFu) throw std::runtime_error("cannot write " + path.string() + ": sound too long for WAV");
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    put32(header, uint32_t(36 + dataSize));
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(header, 16);
    put16(header, 1);
    put16(header, pcm.channels);
    put32(header, pcm.sampleRate);
    put32(header, uint32_t(uint64_t(pcm.channels) * pcm.sampleRate * 2));
    put16(header, uint16_t(pcm.channels * 2));
    put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put32(header, uint32_t(dataSize));
    std::vector<uint8_t> data;
    data.reserve(size_t(dataSize));
    for (int16_t s : pcm.samples) put16(data, uint16_t(s));
    AtomicFile out(path);
    out.write(header);
    out.write(data);
    out.commit();
}

} // namespace qz::audio
