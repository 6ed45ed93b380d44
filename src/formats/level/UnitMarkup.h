#pragma once

#include "collision/MarkupItem.h"
#include "formats/level/UnitCollision.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::formats {

/// Appends the `count` markup items of the unit data at `unitData` to
/// `items`, in list order: the list slot at +48 is required ("markup list")
/// and must hold `count` slots; an unresolved slot is an absent item (the
/// warning "markup <k>: null", no record). Each item's polyline is moved by
/// its own transform (not by the unit origin) and it takes the camera
/// record its last type-18 reference names in the unit's camera array (+520
/// count, +524 array of 112-byte records). Throws FormatError for a short
/// list, item or point array and a missing list or point slot.
void readUnitMarkup(UnitCollisionReader& reader, vrx::Pointer unitData, uint32_t count, std::vector<MarkupItem>& items,
                    std::vector<std::string>& warnings);

} // namespace qz::formats
