#include "app/game/MusicCapture.h"

#include "base/AtomicWrite.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qz::app {
namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

void putText(std::vector<uint8_t>& out, const char* text) {
    for (; *text; ++text) out.push_back(uint8_t(*text));
}

} // namespace

std::vector<uint8_t> waveFileBytes(std::span<const float> samples) {
    const auto count = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> out;
    out.reserve(44 + 2 * samples.size());
    putText(out, "RIFF");
    put32(out, 36u + 2u * count);
    putText(out, "WAVEfmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 2); // channels
    put32(out, kCaptureRate);
    put32(out, kCaptureRate * 4);
    put16(out, 4);  // block align
    put16(out, 16); // bits per sample
    putText(out, "data");
    put32(out, 2u * count);
    for (float x : samples) {
        // NaN clamps to itself; store it as silence.
        const float clamped = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32767.0f))));
    }
    return out;
}

bool writeWaveFile(const std::filesystem::path& path, std::span<const float> samples) {
    try {
        AtomicFile file(path);
        file.write(waveFileBytes(samples));
        file.commit();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace qz::app
