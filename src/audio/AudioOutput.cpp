#include "audio/AudioOutput.h"

#include "audio/Mixer.h"
#include "sdl/SdlAudio.h"

namespace qz::audio {

void startAudioOutput(Mixer& mixer) {
    if (mixer.stream != 0) return;
    mixer.stream = app::sdl::openAudioDevice(mixer.sampleRate, &Mixer::audioCallback, &mixer);
}

void closeAudioOutput(uint32_t device) { app::sdl::closeAudioDevice(device); }

std::string audioDriverName() { return app::sdl::currentAudioDriver(); }

} // namespace qz::audio
