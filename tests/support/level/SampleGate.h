#pragma once

#include "support/archive/Drm.h"

#include <cstdint>

namespace qz::testkit {

/// The sample swing gate: an object model hinged at its origin whose joint
/// names its sound through its data block, a tone of its own file.
namespace swing_gate {
inline constexpr const char* kFile = "pc-w\\sample_swing_gate.drm";
inline constexpr const char* kName = "sample_swing_gate";
inline constexpr unsigned kObjectId = 78;
/// The leaf: a 100 x 10 x 200 box of 40 kg beside its hinge at the origin.
inline constexpr float kSize[3] = {100.0f, 10.0f, 200.0f};
inline constexpr uint16_t kMass = 40;
/// The hinge's sound: a 4 s tone of kToneHz, sound-plex section kSoundId.
inline constexpr float kToneHz = 165.0f;
inline constexpr float kToneSeconds = 4.0f;
inline constexpr uint32_t kSoundId = 7610;
inline constexpr uint32_t kModelDtpId = 7240;
inline constexpr uint32_t kLookId = 7540;
} // namespace swing_gate

/// The gate's object file: physics model 0 (the leaf's box on its one
/// segment, one HInfo record of kind 0 at the origin, the look of its
/// bounds) and a data block of kind 34 whose pointer at +100 leads to the
/// tone's sound-plex section, the file's last.
DrmFile sampleSwingGateFile();

} // namespace qz::testkit
