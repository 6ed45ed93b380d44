#include "sdl/SdlQueuedAudio.h"

#include "sdl/SdlVideo.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qz::app::sdl {
namespace {

/// Sample frames of the device's buffer at a rate: 10 to 23 ms at the
/// usual rates.
int bufferFrames(int sampleRate) {
    return sampleRate <= 22050 ? 512 : sampleRate <= 48000 ? 1024 : sampleRate <= 96000 ? 2048 : 4096;
}

} // namespace

struct QueuedAudio::Shared {
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples; ///< the queue: what is not played yet starts at `read`
    size_t read = 0;
    uint64_t takeNs = 0;     ///< tick of the device's last take; 0 before the first
    int64_t takeFrames = 0;  ///< sample frames of sound in that take (the rest was silence)
};

QueuedAudio::QueuedAudio(uint32_t device, std::unique_ptr<Shared> shared)
    : device_(device), shared_(std::move(shared)) {}

std::unique_ptr<QueuedAudio> QueuedAudio::open(int channels, int sampleRate) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 || channels < 1 || channels > 255 || sampleRate < 1) return nullptr;
    auto shared = std::make_unique<Shared>();
    shared->channels = channels;
    shared->sampleRate = sampleRate;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32LSB;
    want.channels = Uint8(channels);
    // A short buffer: the device takes this much at once, so it is what the
    // sound heard lags behind what has left the queue, and how long the
    // first take can wait after the resume.
    want.samples = Uint16(bufferFrames(sampleRate));
    want.callback = &QueuedAudio::fill;
    want.userdata = shared.get();
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) return nullptr;
    return std::unique_ptr<QueuedAudio>(new QueuedAudio(device, std::move(shared)));
}

QueuedAudio::~QueuedAudio() { SDL_CloseAudioDevice(device_); }

// On the platform's audio thread, under the device's lock: the device takes
// its next buffer, sound while the queue lasts and silence after it.
void QueuedAudio::fill(void* user, uint8_t* stream, int len) {
    Shared& s = *static_cast<Shared*>(user);
    const size_t want = size_t(len) / sizeof(float);
    const size_t have = std::min(want, s.samples.size() - s.read);
    if (have != 0) std::memcpy(stream, s.samples.data() + s.read, have * sizeof(float));
    std::memset(stream + have * sizeof(float), 0, size_t(len) - have * sizeof(float));
    s.read += have;
    s.takeNs = tickNs();
    s.takeFrames = int64_t(have) / s.channels;
}

void QueuedAudio::queue(std::span<const float> samples) {
    if (samples.empty()) return;
    SDL_LockAudioDevice(device_);
    Shared& s = *shared_;
    // What was played is dropped from the front once it is half the queue.
    if (s.read == s.samples.size()) {
        s.samples.clear();
        s.read = 0;
    } else if (s.read > s.samples.size() / 2) {
        s.samples.erase(s.samples.begin(), s.samples.begin() + std::ptrdiff_t(s.read));
        s.read = 0;
    }
    s.samples.insert(s.samples.end(), samples.begin(), samples.end());
    SDL_UnlockAudioDevice(device_);
}

QueuedAudio::Position QueuedAudio::position() const {
    SDL_LockAudioDevice(device_);
    const Shared& s = *shared_;
    Position p;
    p.queuedBytes = uint64_t(s.samples.size() - s.read) * sizeof(float);
    if (s.takeNs != 0) {
        const double since = double(tickNs() - s.takeNs) * 1e-9;
        p.unplayedSeconds = std::max(0.0, double(s.takeFrames) / double(s.sampleRate) - since);
    }
    SDL_UnlockAudioDevice(device_);
    return p;
}

void QueuedAudio::resume() { SDL_PauseAudioDevice(device_, 0); }

} // namespace qz::app::sdl
