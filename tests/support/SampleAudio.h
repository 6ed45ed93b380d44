#pragma once

#include "support/SampleInstall.h"

#include <cstdint>

namespace qz::testkit {

/// Archive names and ids of the sample install's audio.
namespace sample {
/// A mono 22050 Hz voice line (IMA coded sine, 1 s) with an English and a
/// French subtitle at frame 0.
inline constexpr const char* kStreamName = "sample_line";
inline constexpr const char* kStream = "pc-w\\audio\\streams\\sample_line.mul";
/// A raw FSB4 bank: sample 0 16-bit PCM stereo 44100 Hz, sample 1 IMA mono
/// 22050 Hz (basic header).
inline constexpr const char* kSoundBank = "pc-w\\sample_bank.sam";
/// A section file of wave sections: kWavePcm (PCM mono 44100 Hz, 0.5 s) and
/// kWaveIma (IMA mono 22050 Hz, looping over its second half).
inline constexpr const char* kSounds = "pc-w\\sample_sounds.drm";
inline constexpr uint32_t kWavePcm = 5001;
inline constexpr uint32_t kWaveIma = 5002;
/// A music piece of two stems (4 channels, 22050 Hz, 2 s, looping) and its
/// script: stem 1 fades in after two beats; variable 0x7B = 1 moves to
/// section 1.
inline constexpr const char* kMusicName = "sample_theme";
inline constexpr const char* kMusicMul = "pc-w\\music\\sample_theme\\sample_theme.mul";
inline constexpr const char* kMusicMus = "pc-w\\music\\sample_theme\\sample_theme.mus";
} // namespace sample

/// Adds the stream, the bank, the wave sections and the music piece.
void addSampleAudio(SampleInstall& install);

} // namespace qz::testkit
