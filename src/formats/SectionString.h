#pragma once

#include "vrx/Drm.h"

#include <string>

namespace qz::formats {

/// The string a pointer names: the bytes of section `section` from `offset`
/// up to the first NUL or the end of the section, whichever comes first (a
/// missing NUL is not an error). Throws vrx::FormatError "string pointer out
/// of section" for an offset at or past the section's end, and
/// std::out_of_range for a section index the file does not have.
std::string readSectionString(const vrx::Drm& drm, uint32_t section, uint32_t offset);

} // namespace qz::formats
