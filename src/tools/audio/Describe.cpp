#include "tools/audio/Describe.h"

#include "audio/Fsb4.h"
#include "audio/Mul.h"
#include "audio/WaveSection.h"
#include "tools/format/PrintfText.h"
#include "vrx/Drm.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qz::tools::audio {
namespace {

using qz::audio::Pcm;

bool endsWithDrm(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".drm";
}

Pcm loadBank(const std::vector<uint8_t>& bytes, uint32_t id, bool idGiven, bool verbose, std::ostream& out) {
    const std::vector<qz::audio::FsbSample> samples = qz::audio::parseFsb4(bytes.data(), bytes.size());
    if (verbose)
        for (size_t i = 0; i < samples.size(); ++i) {
            const qz::audio::FsbSample& s = samples[i];
            out << printfText("sample %zu '%s' mode 0x%X %d Hz %u ch %u samples %u bytes\n", i, s.name.c_str(),
                              s.mode, s.defaultRate, unsigned(s.channels), s.lengthSamples, s.compressedBytes);
        }
    const uint32_t index = idGiven ? id : 0;
    if (index >= samples.size()) throw std::runtime_error("no such sample");
    return qz::audio::decodeFsbSample(bytes.data(), bytes.size(), samples[index]);
}

Pcm loadWaves(std::vector<uint8_t> bytes, uint32_t id, bool idGiven, bool verbose, std::ostream& out) {
    const vrx::Drm drm = vrx::parseDrm(std::move(bytes));
    std::optional<Pcm> chosen;
    for (const vrx::Drm::Section& s : drm.sections) {
        if (s.type != vrx::section::kWave) continue;
        if (verbose) {
            const qz::audio::WaveSection w = qz::audio::readWaveSection(s.data.data, s.data.size);
            out << printfText("wave 0x%X '%s' %u Hz %u samples (%.3f s) loop %u..%u unk %u mode 0x%X\n", s.id,
                              w.sample.name.c_str(), w.sampleRate, w.sample.lengthSamples,
                              double(w.sample.lengthSamples) / w.sampleRate, w.loopStart, w.loopEnd, w.unknown,
                              w.sample.mode);
        }
        if (idGiven && s.id == id) chosen = qz::audio::decodeWave(s.data.data, s.data.size);
    }
    if (!idGiven) return Pcm{};
    if (!chosen) throw std::runtime_error("no Wave section with that id");
    return std::move(*chosen);
}

Pcm loadStream(const std::vector<uint8_t>& bytes, bool verbose, std::ostream& out) {
    qz::audio::Mul mul = qz::audio::Mul::parse(bytes.data(), bytes.size());
    if (verbose) {
        out << printfText("mul: %u Hz, %u ch, %u samples, loopStart %d, mediaLength %.0f frames, cinematic %u, "
                          "subtitles %u, cine packets %u%s\n  volL/volR:",
                          mul.sampleRate, mul.channels, mul.numSamples, mul.loopStart, double(mul.mediaLength),
                          mul.cinematic, mul.subtitles, mul.cinePackets,
                          mul.hasSceneFrames ? " (scene frames: not parsed)" : "");
        for (uint32_t c = 0; c < mul.channels && c < mul.volL.size(); ++c)
            out << printfText(" %.2g/%.2g", double(mul.volL[c]), double(mul.volR[c]));
        out << "\n";
        for (const qz::audio::MulSubtitle& frame : mul.subtitleList) {
            out << printfText("subtitle @ frame %u (%.2f s):\n", frame.frame, frame.frame / 30.0);
            for (const qz::audio::MulSubtitleText& line : frame.texts)
                out << printfText("  [%u] %s\n", line.language, line.text.c_str());
        }
    }
    return std::move(mul.pcm);
}

} // namespace

std::vector<uint8_t> readEntry(const vrx::BigfileSet& archives, const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = archives.read(path);
    if (!bytes) throw std::runtime_error("not in bigfile: " + path);
    return std::move(*bytes);
}

Pcm loadAudio(const vrx::BigfileSet& archives, const std::string& path, uint32_t id, bool idGiven, bool verbose,
              std::ostream& out) {
    std::vector<uint8_t> bytes = readEntry(archives, path);
    if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "FSB4"))
        return loadBank(bytes, id, idGiven, verbose, out);
    if (endsWithDrm(path)) return loadWaves(std::move(bytes), id, idGiven, verbose, out);
    return loadStream(bytes, verbose, out);
}

void printPcmInfo(const Pcm& pcm, std::ostream& out) {
    const uint64_t frames = pcm.frames();
    const double seconds = pcm.sampleRate == 0 ? 0.0 : double(frames) / pcm.sampleRate;
    double sum = 0;
    for (int16_t s : pcm.samples) sum += double(s) * double(s);
    const double rms = pcm.samples.empty() ? 0.0 : std::sqrt(sum / double(pcm.samples.size())) * (1.0 / 32768);
    const double dbfs = rms > 0 ? 20 * std::log10(rms) : -999.0;
    out << printfText("  %u Hz, %u ch, %zu frames (%.3f s), loopStart %lld, RMS %.1f dBFS\n", pcm.sampleRate,
                      unsigned(pcm.channels), size_t(frames), seconds, static_cast<long long>(pcm.loopStart), dbfs);
}

} // namespace qz::tools::audio
