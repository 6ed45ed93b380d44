#pragma once

#include "support/level/LevelUnitGeneral.h"
#include "support/sample/SampleInstall.h"

#include <array>
#include <cstdint>

namespace qz::testkit {

/// Archive names and values of the sample install's game sound.
namespace sample {
/// A unit of its own for game sound: a floor under the spawn (drawn as the
/// tour's grounds are), the "player", two sfx markers and a script object
/// (a loudspeaker cabinet) that sets a reverb zone and starts a voice line.
inline constexpr const char* kSoundUnit = "pc-w\\sample_sound.drm";
inline constexpr float kSoundOrigin[3] = {4096.0f, -4096.0f, 0.0f};
inline constexpr int32_t kSoundPlayerUid = 120;
inline constexpr float kSoundSpawn[3] = {0.0f, 0.0f, 0.0f};
/// Marker 0 at the spawn: a mode-0 start of kGeneralTone.
inline constexpr uint32_t kToneMarkerId = 41;
/// Marker 1, 600 ahead of the spawn: entering its radius starts the loop
/// (repeatable) and sets music variable kMarkerMusicVar to 1; leaving stops
/// the loop.
inline constexpr uint32_t kLoopMarkerId = 42;
inline constexpr float kLoopMarkerAt[3] = {0.0f, 600.0f, 0.0f};
inline constexpr float kLoopMarkerRadius = 150.0f;
inline constexpr uint8_t kMarkerMusicVar = 0x7B;
/// The script object (object "sample_speaker"): two ticks after it is made
/// it applies kSoundReverb and starts a 3D Reference to kVoiceLine anchored
/// at itself.
inline constexpr int32_t kSpeakerUid = 121;
inline constexpr float kSpeakerAt[3] = {0.0f, 200.0f, 0.0f};
inline constexpr unsigned kSpeakerObjectId = 76;
inline constexpr const char* kSpeakerName = "sample_speaker";
/// The reverb settings (room -1000 mB, decay 0.5 s, reverb -500 mB).
inline constexpr std::array<float, 13> kSoundReverb = {-1000, -1000, -100, 10,   0.5f, 0.5f, -2000,
                                                       0.01f, -500,  0.02f, 100, 100,  5000};
/// In the general bank: the waves and the voice line definition (an
/// Assignment over the stream "sample_line").
inline constexpr uint32_t kGeneralTone = 6101; ///< PCM mono 48000 Hz, 0.25 s, amplitude 12000
inline constexpr uint32_t kGeneralLoop = 6102; ///< PCM mono 48000 Hz, 0.1 s, looping, amplitude 8000
inline constexpr uint32_t kVoiceLine = 200;
/// Vessra's drowning sound and the motorcycle engine (in vessra.drm and
/// motorcycle.drm): a Wave of kGeneralLoop each.
inline constexpr uint32_t kDrowningDtp = 2315;
inline constexpr uint32_t kEngineDtp = 13589;
} // namespace sample

/// The general bank's sound sections: the two waves and the voice line.
std::vector<DrmSection> generalBankSounds();
/// The sound definition section of `id`: a Wave of kGeneralLoop.
DrmSection loopSoundSection(uint32_t id);

/// The sound unit before it is written; addSampleSound adds its ground, its
/// collision and the marker block.
LevelUnitRecord sampleSoundUnit();

/// Adds the sound unit, the speaker's object list entry and its object file.
void addSampleSound(SampleInstall& install);

} // namespace qz::testkit
