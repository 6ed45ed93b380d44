#pragma once

#include "support/archive/Drm.h"
#include "support/sample/SampleInstall.h"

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
} // namespace sample

/// The torch object's section file.
DrmFile sampleTorchDrm();

/// The effect unit's section file.
DrmFile sampleFxUnitDrm();

/// Adds the torch, the default particle textures and the effect unit.
void addFxSamples(SampleInstall& install);

} // namespace qz::testkit
