#pragma once

#include "support/archive/Drm.h"
#include "support/level/LevelUnitIntro.h"
#include "support/sample/SampleInstall.h"

#include <vector>

namespace qz::testkit {

/// Archive names and ids of the sample install's effect data.
namespace sample {
/// An object with effects of every kind, events, animation events, sound
/// slots and base data; loaded by the effect library as "sample_torch".
inline constexpr const char* kTorch = "pc-w\\sample_torch.drm";
inline constexpr const char* kTorchName = "sample_torch";
/// The default effect textures 130 and 131.
inline constexpr const char* kParticleLibrary = "pc-w\\particle.drm";
/// A level unit with a point-set list of two records sharing one effect.
inline constexpr const char* kFxUnit = "pc-w\\sample_fxunit.drm";
inline constexpr uint32_t kFxUnitPointSetA = 201; ///< point-set section ids
inline constexpr uint32_t kFxUnitPointSetB = 202;
/// The torch as the sample unit places it: object id, uid, and its
/// distance ahead of the player's spawn along the spawn heading.
inline constexpr unsigned kTorchId = 30;
inline constexpr int32_t kTorchUid = 40;
inline constexpr float kTorchAhead = 600.0f;
/// A treasure whose effects have a fade definition and a "pickup" list,
/// placed beside the spawn.
inline constexpr const char* kTreasure = "pc-w\\sample_rw_treasure.drm";
inline constexpr const char* kTreasureName = "sample_rw_treasure";
inline constexpr unsigned kTreasureId = 31;
inline constexpr int32_t kTreasureUid = 41;
inline constexpr float kTreasurePosition[3] = {12.0f, 12.0f, 0.0f}; ///< unit-local, on the ground
} // namespace sample

/// The torch and the treasure placed in the sample unit's intro list A.
void addFxIntros(std::vector<IntroRecord>& intros);

/// The treasure object's section file.
DrmFile sampleTreasureDrm();

/// The torch object's section file.
DrmFile sampleTorchDrm();

/// The effect unit's section file.
DrmFile sampleFxUnitDrm();

/// Adds the torch, the treasure, their object list entries, the default
/// particle textures and the effect unit.
void addFxSamples(SampleInstall& install);

} // namespace qz::testkit
