#include "cine/movie/MenuMovie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace qz::app {
namespace {

constexpr int kVideoOnly = -1;
constexpr int kFirstTrack = 0;

int16_t toSample(float v) {
    if (v < -1.0f) return -32767;
    if (v > 1.0f) return 32767;
    return int16_t(std::lroundf(v * 32767.0f));
}

} // namespace

void MenuMovie::rewind() {
    auto fresh = std::make_unique<MovieDecoder>(path, kVideoOnly);
    decoder = std::move(fresh);
    frame = {};
    lastTime = 0.0;
    haveFrame = false;
    ended = false;
}

void MenuMovie::advance(uint64_t nowTicks) {
    const double duration = decoder->duration();
    const double t = duration > 0.0 ? std::fmod(double(nowTicks - startTicks) * 1e-9, duration) : 0.0;
    if (t + 0.001 < lastTime) rewind();
    const double fps = decoder->fps();
    const double frameTime = fps > 0.0 ? 1.0 / fps : 1.0 / 30.0;
    while (!ended && (!haveFrame || t >= frame.seconds + frameTime)) {
        if (!decoder->nextFrame(frame, &audioScratch)) {
            ended = true;
            break;
        }
        ++framesDecoded;
        haveFrame = true;
    }
    lastTime = t;
}

std::shared_ptr<const audio::Pcm> decodeMenuSound(const std::filesystem::path& path,
                                                  const std::function<void(const std::string&)>& warn,
                                                  double maxSeconds) {
    MovieDecoder decoder(path, kFirstTrack);
    const MovieDecoder::AudioTrack* track = decoder.selectedTrack();
    if (!track || track->channels <= 0) return nullptr;
    std::vector<float> decoded;
    decoder.decodeAudioTrack(decoded);

    auto pcm = std::make_shared<audio::Pcm>();
    pcm->sampleRate = uint32_t(track->sampleRate);
    pcm->channels = uint16_t(track->channels);
    pcm->loopStart = 0;
    pcm->loopEnd = -1;
    const double seconds = decoder.duration();
    double frames = std::round(double(track->sampleRate) * seconds);
    const double most = std::round(double(track->sampleRate) * maxSeconds);
    if (frames > most) {
        if (warn) {
            char line[160];
            std::snprintf(line, sizeof line, "qz-game: main menu movie: sound track of %.1f s cut to %.1f s", seconds,
                          maxSeconds);
            warn(line);
        }
        frames = most;
    }
    const size_t count = size_t(frames > 0.0 ? frames : 0.0) * size_t(track->channels);
    pcm->samples.assign(count, 0);
    const size_t copied = std::min(count, decoded.size());
    for (size_t i = 0; i < copied; ++i) pcm->samples[i] = toSample(decoded[i]);
    return pcm;
}

void startMenuMovie(std::optional<MenuMovie>& movie, const std::filesystem::path& gameDir, bool noMovies,
                    uint64_t nowTicks) {
    if (movie || noMovies) return;
    try {
        MenuMovie m;
        m.path = gameDir / "Movies" / "medsea_loop.bik";
        m.startTicks = nowTicks;
        m.decoder = std::make_unique<MovieDecoder>(m.path, kVideoOnly);
        m.sound = decodeMenuSound(m.path, [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        movie = std::move(m);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: main menu movie: %s\n", e.what());
    }
}

} // namespace qz::app
