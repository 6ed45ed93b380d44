#pragma once

#include <cstdint>
#include <string>

namespace qz::audio {

struct Mixer;

/// Opens the default playback device for the mixer (48000 Hz float stereo,
/// pulled through `Mixer::audioCallback`) unless it already has one, stores
/// the device in `Mixer::stream` and starts it. Throws std::runtime_error
/// "SDL audio: " followed by the platform's text when that fails. The game
/// and `qz-audio play` both open their output here; the mixer's destructor
/// closes it.
void startAudioOutput(Mixer& mixer);

/// Closes an output device opened by startAudioOutput and quits the audio
/// subsystem.
void closeAudioOutput(uint32_t device);

/// The name of the audio driver in use, empty without an open output.
std::string audioDriverName();

} // namespace qz::audio
