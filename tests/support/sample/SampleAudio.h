#pragma once

#include "support/archive/Drm.h"
#include "support/sample/SampleInstall.h"

#include <cstdint>

namespace qz::testkit {

/// Archive names and ids of the sample install's audio.
namespace sample {
/// A mono 22050 Hz voice line (IMA coded sine, 1 s) with an English and a
/// French subtitle at frame 0.
inline constexpr const char* kStreamName = "sample_line";
inline constexpr const char* kStream = "pc-w\\audio\\streams\\sample_line.mul";
/// A raw FSB4 bank: sample 0 'sample_stereo' 16-bit PCM stereo 44100 Hz
/// (0.1 s), sample 1 'sample_ima' IMA ADPCM mono 22050 Hz (0.1 s).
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
/// Sound definitions with their waves: a section file of two Wave sections
/// and sound-plex DTPs (relocated slots, envelopes, reactions, DSP blocks,
/// switches, a stream node, a damaged tree).
inline constexpr const char* kSfx = "pc-w\\sample_sfx.drm";
inline constexpr uint32_t kSfxTone = 6001;  ///< PCM mono 48000 Hz, 0.25 s
inline constexpr uint32_t kSfxLoop = 6002;  ///< PCM mono 24000 Hz, 0.1 s, looping over all of it
/// Layers of an enveloped wave, a wave 0.5 s later under category 2 and a
/// reacting (random volume) square oscillator.
inline constexpr uint32_t kSfxBusy = 7001;
inline constexpr uint32_t kSfxLowPass = 7002;   ///< an Effect (low-pass 2000 Hz) over the tone
inline constexpr uint32_t kSfxSwitch = 7003;    ///< Switch16: key 0 -> kSfxLine, key 5 -> kSfxLowPass
inline constexpr uint32_t kSfxLine = 7004;      ///< Sequence: the stream sample_line, 0.25 s silence, the loop
inline constexpr uint32_t kSfxSilent = 7005;    ///< a Wave node of a sound that does not exist
inline constexpr uint32_t kSfxNested = 7006;    ///< an Effect (peaking) in the second child of a Sequence
inline constexpr uint32_t kSfxDamaged = 7007;   ///< node type 14
/// The global sound data: category 1 a high-pass (200 Hz), category 2 its
/// child without an effect of its own.
inline constexpr const char* kGlobalSoundInfo = "pc-w\\globalsoundinfo.drm";
} // namespace sample

/// Adds the stream, the bank, the wave sections, the music piece, the sound
/// definitions and the global sound data.
void addSampleAudio(SampleInstall& install);

/// The section file of the sample install's sound definitions.
DrmFile sampleSfxFile();

} // namespace qz::testkit
