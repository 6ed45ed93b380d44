#include "tools/audio/Play.h"

#include "audio/AudioOutput.h"
#include "audio/Mixer.h"
#include "audio/Wav.h"
#include "base/QuitSignals.h"
#include "tools/audio/Describe.h"
#include "tools/format/PrintfText.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace qz::tools::audio {

using qz::audio::Mixer;
using qz::audio::Pcm;

void decodeCommand(const vrx::BigfileSet& archives, const AudioOptions& options, std::ostream& out) {
    const Pcm pcm = loadAudio(archives, options.positionals.at(0), options.id, options.idGiven, false, out);
    if (pcm.channels == 0) throw std::runtime_error("nothing to decode (missing --id?)");
    qz::audio::writeWav(options.output, pcm);
    printPcmInfo(pcm, out);
    out << "wrote " << options.output << "\n";
}

namespace {

size_t liveVoices(Mixer& mixer) {
    std::lock_guard lock(mixer.mutex);
    return size_t(std::count_if(mixer.voices.begin(), mixer.voices.end(), [](const Mixer::Voice& v) {
        return !v.finished;
    }));
}

} // namespace

void playCommand(const vrx::BigfileSet& archives, const AudioOptions& options, std::ostream& out) {
    const auto pcm = std::make_shared<const Pcm>(
        loadAudio(archives, options.positionals.at(0), options.id, options.idGiven, false, out));
    if (pcm->channels == 0) throw std::runtime_error("nothing to play (missing --id?)");
    printPcmInfo(*pcm, out);
    out.flush();
    const QuitSignals quitSignals; // SIGINT and SIGTERM end the playback early, as its end does
    Mixer mixer;
    qz::audio::startAudioOutput(mixer);
    double duration = pcm->sampleRate == 0 ? 0.0 : double(pcm->frames()) / pcm->sampleRate;
    if (options.seconds > 0) duration = std::min(duration, options.seconds);
    if (pcm->channels <= 2) {
        qz::audio::VoiceParams p;
        p.volume = 1;
        p.pitch = 1;
        p.loop = false;
        p.bus = qz::audio::bus::kEffects;
        p.minDistance = 1;
        p.maxDistance = 10000;
        p.world = true;
        mixer.playPcm(pcm, p);
    } else {
        mixer.playMusic(pcm, {}, 1.0f);
    }
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (elapsed() < duration && liveVoices(mixer) > 0 && !quitSignalPending())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    out << printfText("played %.2f s through SDL driver '%s' at %u Hz\n", elapsed(),
                             qz::audio::audioDriverName().c_str(), mixer.sampleRate);
}

} // namespace qz::tools::audio
