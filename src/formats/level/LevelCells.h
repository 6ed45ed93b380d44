#pragma once

#include "formats/level/Level.h"
#include "formats/level/SectionReaderCache.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <vector>

namespace qz::formats {

// The cell group data and the stream unit portals of a level unit, read for
// loadLevel. Every record array is tested against its section before
// anything is allocated for it (the section reader's read-past-end message).

/// Reads the cell group data at `cellGroup`: the stream group names (records
/// without a name pointer are skipped), the cell render resource ids and the
/// IMF placements, appended to `level` in record order. Throws "no relocated
/// pointer for cell group header" (or "stream group list", "IMF list" when
/// their count is not 0), "string pointer out of section", and "cell group
/// data: names exceed the file" when the names kept (records may all name
/// one long string) pass four times the file's size.
void readCellGroupData(SectionReaderCache& readers, vrx::Pointer cellGroup, Level& level);

/// Reads the stream unit portals of the terrain record at `terrain`, the
/// box and corners moved by `unitOrigin`. None for a portal count of zero or
/// less. Throws "no relocated pointer for stream unit portals" and "portal
/// unit name not terminated" for a name without a NUL in its 128 bytes.
std::vector<StreamPortal> readStreamPortals(SectionReaderCache& readers, vrx::Pointer terrain,
                                            const glm::vec3& unitOrigin);

/// Reads the two-level height index whose table of 256 pointer slots is at
/// `table` into `level.heightRoots`, `heightPages` and `heightBlocks`. Block
/// records are decoded once each, however many page slots name them.
void readHeightIndex(SectionReaderCache& readers, vrx::Pointer table, Level& level);

} // namespace qz::formats
