#pragma once

// The record readers of an effect section; not part of this library's
// interface (parseObjectFx calls them). Each takes a record that lies wholly
// inside its section.

#include "fx/BoltDef.h"
#include "fx/FileReads.h"
#include "fx/FilterDef.h"
#include "fx/GlowDef.h"
#include "fx/LightDef.h"
#include "fx/ParticleDef.h"
#include "fx/TrailDef.h"

namespace qz::fx::detail {

inline constexpr uint64_t kParticleBytes = 380;
inline constexpr uint64_t kGlowBytes = 88;
inline constexpr uint64_t kLightBytes = 36;
inline constexpr uint64_t kFilterBytes = 40;
inline constexpr uint64_t kTrailBytes = 44;
inline constexpr uint64_t kBoltBytes = 184;

/// The particle definition at `record`, with its colour keys, texture frames
/// and materials. Throws what materialInfo throws.
ParticleDef readParticle(FileReads& file, vrx::Pointer record);

/// The glow definition at `record`, with its texture frames.
GlowDef readGlow(FileReads& file, vrx::Pointer record);

/// The light definition at `record`; its light DTP is read with
/// formats::parseLight, whose FormatError for a short DTP passes through.
LightDef readLight(FileReads& file, vrx::Pointer record);

/// The screen-filter entry at `record`, its resource through `resources`.
FilterDef readFilter(FileReads& file, vrx::Pointer record, FilterCache& resources);

/// The trail definition at `record`. Throws what materialInfo throws.
TrailDef readTrail(FileReads& file, vrx::Pointer record);

/// The bolt definition at `record`.
BoltDef readBolt(const vrx::Drm& drm, vrx::Pointer record);

} // namespace qz::fx::detail
