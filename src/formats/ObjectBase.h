#pragma once

#include "vrx/Drm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::formats {

/// One entry of an object's animation list.
struct AnimRef {
    int id = 0;       ///< animation id, sign-extended from 16 bits
    std::string name; ///< animation name; empty when the record names none
};

/// Index of the object's ObjectBase DTP: the first dtpdata section whose id the
/// first object section (type 11) names at its offset 0 (an id reference of
/// type 7 in either reference list, non-zero). Empty when the file has no
/// object section. Throws FormatError "object section without its ObjectBase
/// DTP" when the first object section does not lead to such a section.
std::optional<unsigned> objectBaseSection(const vrx::Drm& drm);

/// The ObjectBase flags word (offset 0); 0 when the file has no object
/// section. Callers test single bits themselves. Throws as objectBaseSection
/// does, and "section <index>: read past end at 0" for a DTP under 4 bytes.
uint32_t objectBaseFlags(const vrx::Drm& drm);

/// One render-resource id per model of the object, in model order; 0 for a
/// model whose id cannot be resolved. Empty without object section or models.
/// Throws as objectBaseSection does, and the section reader's FormatError for
/// a base record too short for its model count at 160 or, with models,
/// without its model list pointer at 164 ("no relocated pointer for Object
/// model list").
std::vector<uint32_t> objectModelIds(const vrx::Drm& drm);

/// The object's animation list; empty when the object has no usable list
/// (no qualifying object section, no base DTP, a count outside 1..65535, a
/// count that cannot be read or no list pointer). Throws FormatError "read
/// past end at <offset>" for a record whose id lies past the section's end.
std::vector<AnimRef> objectAnimations(const vrx::Drm& drm);

} // namespace qz::formats
