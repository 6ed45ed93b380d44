#include "audio/WaveSection.h"

#include "audio/AudioRead.h"
#include "vrx/FormatError.h"

namespace qz::audio {

WaveSection readWaveSection(const uint8_t* data, size_t size) {
    WaveSection w;
    w.sampleRate = audioReadU32(data, size, 0);
    w.loopStart = audioReadU32(data, size, 4);
    w.loopEnd = audioReadU32(data, size, 8);
    w.unknown = audioReadU32(data, size, 12);
    w.bank = data + 16;
    w.bankSize = size - 16;
    std::vector<FsbSample> samples = parseFsb4(w.bank, w.bankSize);
    if (samples.size() != 1) throw vrx::FormatError("wave: expected one FSB4 sample");
    w.sample = std::move(samples.front());
    return w;
}

Pcm decodeWave(const uint8_t* data, size_t size) {
    const WaveSection w = readWaveSection(data, size);
    Pcm pcm = decodeFsbSample(w.bank, w.bankSize, w.sample);
    pcm.sampleRate = w.sampleRate;
    if (w.loopStart < w.loopEnd && pcm.channels != 0 && w.loopEnd <= pcm.frames()) {
        pcm.loopStart = w.loopStart;
        pcm.loopEnd = w.loopEnd;
    }
    return pcm;
}

} // namespace qz::audio
