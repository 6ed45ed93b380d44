#include "sdl/SdlQueuedAudio.h"

#include <SDL.h>

namespace qz::app::sdl {

std::unique_ptr<QueuedAudio> QueuedAudio::open(int channels, int sampleRate) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 || channels < 1 || channels > 255 || sampleRate < 1) return nullptr;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32LSB;
    want.channels = Uint8(channels);
    want.samples = 4096;
    want.callback = nullptr;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return nullptr;
    const double latency = have.freq > 0 ? double(have.samples) / double(have.freq) : 0.0;
    return std::unique_ptr<QueuedAudio>(new QueuedAudio(device, latency));
}

QueuedAudio::~QueuedAudio() { SDL_CloseAudioDevice(device_); }

void QueuedAudio::queue(std::span<const float> samples) {
    if (!samples.empty()) SDL_QueueAudio(device_, samples.data(), Uint32(samples.size_bytes()));
}

uint64_t QueuedAudio::queuedBytes() const { return SDL_GetQueuedAudioSize(device_); }

void QueuedAudio::resume() { SDL_PauseAudioDevice(device_, 0); }

} // namespace qz::app::sdl
