#pragma once

#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <string>

namespace qz::tools::asset {

/// Reads the archive entry `path` (a backslash path as the game writes it,
/// "pc-w\vessra.drm") and parses it as a section file, unpacking a CDRM
/// container first. Throws qz::vrx::FormatError "not in bigfile: <path>" when
/// no archive holds the entry; parse failures propagate unchanged.
vrx::Drm loadDrm(const vrx::BigfileSet& archives, const std::string& path);

} // namespace qz::tools::asset
