#pragma once

#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qz::tools::asset {

/// Prints every shader-library section (type 9) of `drm` whose id is
/// `libraryId`, in section order: the line "shader lib <id>: pixel|vertex,
/// <slots> slots, <present> present", then for each present entry whose slot
/// equals `slot` (every entry when `slot` is negative) the line "== slot <n>
/// hash <16 hex digits> (<size> bytes)" and the entry's listing. Prints
/// nothing when no section matches. A library or shader that does not parse
/// throws qz::vrx::FormatError; what was printed before it stays in `out`.
void printShaderLibraries(const vrx::Drm& drm, uint32_t libraryId, int slot, std::ostream& out);

/// The `shader-dis` command over the positional arguments (command word,
/// game directory, DRM path, library id, optional slot; at least four): loads
/// the DRM from `archives`, reads the library id (qz::readUnsigned32, base
/// 0) and the slot (readSlot; -1 when absent) and prints the libraries to
/// `out`. Throws on any failure: qz::vrx::FormatError from loading and
/// parsing, std::invalid_argument or std::out_of_range for a bad number.
void shaderDisCommand(const vrx::BigfileSet& archives, const std::vector<std::string>& positional,
                      std::ostream& out);

} // namespace qz::tools::asset
