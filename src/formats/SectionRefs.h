#pragma once

#include "vrx/Drm.h"

#include <cstdint>
#include <optional>

namespace qz::formats {

/// Index of the first section of the file, in file order, whose type is
/// `type` and whose id is `id`; empty when there is none.
std::optional<unsigned> findSection(const vrx::Drm& drm, uint8_t type, uint32_t id);

/// The id a section holds at `offset` of its data when that word is marked as
/// a reference to a section of `type` (Drm::Section::resourceRefType), lies
/// wholly inside the data and is not 0; empty otherwise. Throws what
/// resourceRefType throws for a truncated relocation block.
std::optional<uint32_t> referencedId(const vrx::Drm::Section& section, uint64_t offset, uint8_t type);

} // namespace qz::formats
