#include "sdl/SdlAudio.h"

#include "sdl/SdlStart.h"

#include <SDL.h>

#include <stdexcept>

namespace qz::app::sdl {

uint32_t openAudioDevice(uint32_t sampleRate, AudioCallback callback, void* user) {
    if (!startSubsystems(SDL_INIT_AUDIO)) throw std::runtime_error(std::string("SDL audio: ") + SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = int(sampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = callback;
    want.userdata = user;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("SDL audio: " + error);
    }
    SDL_PauseAudioDevice(device, 0);
    return device;
}

void closeAudioDevice(uint32_t device) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string currentAudioDriver() {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

} // namespace qz::app::sdl
