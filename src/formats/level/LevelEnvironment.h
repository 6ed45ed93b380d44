#pragma once

#include "formats/level/Intro.h"
#include "formats/level/Level.h"
#include "formats/level/MaterialConstants.h"
#include "formats/level/SectionReaderCache.h"
#include "scene/model/Environment.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::formats {

// The environment of a level unit: fog, shadow splits and setting words from
// the level settings record, the sun and the lights from the light list, and
// the water look from the water records. Parts of a record that do not fit
// the rules are skipped silently; a read past a section's end throws the
// section reader's FormatError, and the light and material readers throw
// their own.

/// Reads the level settings record at `record`: sets `environment.present`,
/// the fog, water fog, colour, split, word and value members of
/// `level.environment`, and the Level's own settings members
/// (`settingsWord448`, `settingsWord656`, `settingsWord660`,
/// `settingsFlag692`, `settingsEntries`, the last only for a count of at most
/// 31).
void readLevelSettings(SectionReaderCache& readers, vrx::Pointer record, Level& level);

/// Reads the light instances named by the `count` pointer slots at `slots`
/// (slots without a pointer are skipped; the slot array must lie inside its
/// section): the first sun (light kind 2) fills the sun members of
/// `environment`, with `unitOrigin` as its origin, and later suns are
/// skipped; lights of other kinds are read by parseLight, placed by their
/// instance and appended to `environment.lights`. An instance whose light
/// record (the dtpdata reference at 72) is missing is skipped.
void readUnitLights(SectionReaderCache& readers, vrx::Pointer slots, uint32_t count, const glm::vec3& unitOrigin,
                    scene::Environment& environment);

/// Reads the unit's water look from the `count` 256-byte water records at
/// `records`; nothing for a count outside 1..63. The first record that is
/// usable (flag bit 0, a material reference at 116 whose material yields more
/// than 7 constants) gives `waterPass` and ends the search; its origin,
/// heights, grid and values follow while each of their conditions holds, and
/// what was filled before the first failing condition is kept. The origin
/// and heights are those of intro list B's objects, read through `context`.
void readUnitWater(IntroContext& context, vrx::Pointer records, uint32_t count,
                   const MaterialConstants& materialConstants, scene::Environment& environment);

} // namespace qz::formats
