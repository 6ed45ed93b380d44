#include "tools/audio/MusicRender.h"

#include "audio/Mixer.h"
#include "audio/Mul.h"
#include "audio/MusFile.h"
#include "audio/MusSequencer.h"
#include "audio/SampleConvert.h"
#include "audio/Wav.h"
#include "base/OptionValue.h"
#include "tools/audio/Describe.h"
#include "tools/format/PrintfText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace qz::tools::audio {
namespace {

constexpr size_t kBlockFrames = 480;
constexpr double kDefaultSeconds = 30.0;

struct Setting {
    double time = 0;
    uint8_t variable = 0;
    uint8_t value = 0;
};

Setting parseSetting(const std::string& text) {
    const size_t colon = text.find(':'), equals = text.find('=');
    if (colon == std::string::npos || equals == std::string::npos || equals < colon)
        throw std::runtime_error("--set wants T:VAR=VALUE");
    Setting s;
    s.time = std::stod(text.substr(0, colon));
    if (!std::isfinite(s.time)) throw optionOutOfRange("--set", text, "T a number of seconds");
    s.variable = uint8_t(std::stoul(text.substr(colon + 1, equals - colon - 1), nullptr, 16));
    s.value = uint8_t(std::stoul(text.substr(equals + 1), nullptr, 0));
    return s;
}

void dump(const qz::audio::MusFile& mus, std::ostream& out) {
    uint64_t time = 0;
    for (const std::vector<qz::audio::MusEvent>& track : mus.sequences.at(0).tracks)
        for (const qz::audio::MusEvent& e : track) {
            for (size_t i = 0; i < mus.labels.size(); ++i)
                if (mus.labels[i] == e.position) out << printfText("L%zu:\n", i);
            time += e.delta;
            if (e.status == 0xFF && e.type == 0xF1) continue;
            out << printfText("  %6llu  %02X %02X", static_cast<unsigned long long>(time), unsigned(e.status),
                              unsigned(e.type));
            for (uint8_t b : e.payload) out << printfText(" %02X", unsigned(b));
            out << "\n";
        }
}

/// The music voice's stem gains replaced by the sequencer's, at full gain.
void driveVoice(qz::audio::Mixer& mixer, int voice, const std::vector<float>& gains) {
    std::lock_guard lock(mixer.mutex);
    for (qz::audio::Mixer::Voice& v : mixer.voices) {
        if (v.id != uint32_t(voice) || v.finished) continue;
        v.stopWhenFaded = false;
        v.gain = v.targetGain = 1.0f;
        v.gainStep = 0;
        v.stemGains = gains;
        return;
    }
}

std::string gainsText(const std::vector<float>& gains) {
    std::string text;
    for (float g : gains) text += printfText(" %.3f", double(g));
    return text;
}

} // namespace

void renderMusic(const vrx::BigfileSet& archives, const std::string& name, const std::vector<std::string>& settings,
                 const std::string& output, double seconds, std::ostream& out) {
    const std::string base = "pc-w\\music\\" + name + "\\" + name;
    const std::vector<uint8_t> script = readEntry(archives, base + ".mus");
    const qz::audio::MusFile mus = qz::audio::parseMus(script.data(), script.size());
    const qz::audio::MusSequence& sequence = mus.sequences.at(0);
    out << printfText("%s: %zu stems, %u BPM stream clock, sequence tempo %u us, %u PPQN, %zu labels\n", name.c_str(),
                      mus.stems.size(), mus.bpmClock, sequence.tempo, unsigned(sequence.ppqn()), mus.labels.size());
    std::vector<Setting> changes;
    for (const std::string& s : settings) {
        if (s == "dump")
            dump(mus, out);
        else
            changes.push_back(parseSetting(s));
    }
    if (output.empty()) return;

    const std::vector<uint8_t> streamBytes = readEntry(archives, base + ".mul");
    std::array<uint8_t, 256> vars{};
    qz::audio::MusSequencer sequencer(mus);
    qz::audio::Mixer mixer;
    sequencer.advance(0, vars.data(), 0);
    const auto pcm = std::make_shared<const qz::audio::Pcm>(
        qz::audio::Mul::parse(streamBytes.data(), streamBytes.size()).pcm);
    const int voice = mixer.playMusic(pcm, sequencer.stemGains(), 1.0f);
    int32_t section = sequencer.section;
    const double ppqn = sequence.ppqn();
    const double blockSeconds = double(kBlockFrames) / mixer.sampleRate;

    const auto frames = uint64_t(double(mixer.sampleRate) * (seconds > 0 ? seconds : kDefaultSeconds));
    uint64_t lastMs = 0;
    std::vector<float> block(2 * kBlockFrames);
    qz::audio::Pcm mix;
    mix.sampleRate = mixer.sampleRate;
    mix.channels = 2;
    for (uint64_t at = 0; at < frames; at += kBlockFrames) {
        const double t = double(at) / mixer.sampleRate;
        for (const Setting& c : changes) {
            if (!(t - blockSeconds < c.time && c.time <= t)) continue;
            out << printfText("%8.3f s  beat %7.2f  var 0x%02X %u -> %u\n", t, double(sequencer.tick) / ppqn,
                              unsigned(c.variable), unsigned(vars[c.variable]), unsigned(c.value));
            vars[c.variable] = c.value;
        }
        // The stream's own clock drives the script: the source frames the
        // voice has advanced, which keep growing past a loop.
        const double streamSeconds = mixer.voiceTime(voice).value_or(0.0);
        const auto ms = uint64_t(std::max(streamSeconds, 0.0) * 1000 + 0.000001);
        if (ms < lastMs) {
            sequencer.advance(lastMs, vars.data(), 0);
        } else {
            sequencer.advance(ms, vars.data(), float(double(ms - lastMs) * 0.001));
            lastMs = ms;
        }
        const std::vector<float> gains = sequencer.stemGains();
        driveVoice(mixer, voice, gains);
        if (sequencer.section != section) {
            out << printfText("%8.3f s  beat %7.2f  section L%d, stem gains", t, double(sequencer.tick) / ppqn,
                              sequencer.section)
                << gainsText(gains) << "\n";
            section = sequencer.section;
        }
        mixer.mix(block.data(), kBlockFrames);
        for (float v : block) mix.samples.push_back(qz::audio::mixToSample16(v));
    }
    qz::audio::writeWav(output, mix);
    printPcmInfo(mix, out);
    out << "wrote " << output << "\n";
}

} // namespace qz::tools::audio
