#pragma once

#include "vrx/Drm.h"

#include <ostream>

namespace qz::tools::asset {

/// The `sections` listing of `drm`: the line "version <v>, <n> sections,
/// dependencies:" with " <name>" for each dependency, then a column header
/// and one line per section in file order (index, type name, resource type,
/// id, data size, relocation byte count).
void printSections(const vrx::Drm& drm, std::ostream& out);

} // namespace qz::tools::asset
