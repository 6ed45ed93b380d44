#pragma once

// The platform layer's audio output: the default playback device opened for
// 32-bit float stereo with a pull callback. No platform type appears here.

#include <cstdint>
#include <string>

namespace qz::app::sdl {

/// Fills `len` bytes of `stream` with interleaved float frames; called on
/// the platform's audio thread.
using AudioCallback = void (*)(void* user, uint8_t* stream, int len);

/// Initialises the audio subsystem, opens the default playback device for
/// `sampleRate` Hz, native-endian 32-bit float, 2 channels (no changes
/// allowed: the platform converts) with `callback` and `user`, and starts
/// it. Returns the device id (never 0). Throws std::runtime_error
/// "SDL audio: " followed by the platform's error text when the subsystem or
/// the device cannot be opened; the subsystem is quit again in that case.
uint32_t openAudioDevice(uint32_t sampleRate, AudioCallback callback, void* user);

/// Closes the device (after it the callback runs no more), then quits the
/// audio subsystem.
void closeAudioDevice(uint32_t device);

/// The name of the audio driver in use ("dummy", "disk", "pulseaudio", ...),
/// empty when the audio subsystem is not running.
std::string currentAudioDriver();

} // namespace qz::app::sdl
