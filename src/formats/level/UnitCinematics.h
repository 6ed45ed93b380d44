#pragma once

#include "vrx/Drm.h"

#include <string>
#include <vector>

namespace qz::formats {

/// The cinematics a level unit's objects can start, by table position: the
/// names of the table that the unit's settings record (section 0's pointer
/// at 112, record R) leads to: N = the u32 at R + 476, the table T through
/// the pointer at R + 648, entry i the name pointed at from T + 4 i, ended by
/// a NUL or by the end of its section. Names are kept as stored.
///
/// Empty when the file has no sections, no settings pointer, a settings
/// record with fewer than 652 bytes in its section, or no table pointer.
/// Throws vrx::FormatError "cinematic table entry <i> not relocated" for an
/// entry without its pointer and "cinematic name out of range" for a name
/// pointer at or past the end of its section; nothing is returned then.
std::vector<std::string> unitCinematicNames(const vrx::Drm& unit);

} // namespace qz::formats
