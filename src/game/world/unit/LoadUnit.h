#pragma once

#include "formats/level/Level.h"
#include "collision/MarkupItem.h"
#include "game/world/unit/ObjectCaches.h"
#include "game/world/unit/UnitData.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game {

/// Loads level unit `unit` ("pc-w\" + unit + ".drm") into a complete
/// UnitData with an empty `scene`. Safe on two threads at once: all state is
/// local except `caches`, whose mutex guards it.
///
/// Throws vrx::FormatError "pc-w\<unit>.drm not in bigfile" when the
/// archives do not hold the file, and passes on unchanged the errors of
/// parsing the file, its collision, level, births, its script sections
/// (every one is read, for the unit's script objects) and of reading a
/// cinematic object's script, and the std::out_of_range of a water volume
/// whose record section does not exist. Bad data of a single object never
/// fails the load (it gives no bend type, grapple point or breakable).
UnitData loadUnit(ObjectCaches& caches, const vrx::BigfileSet& bigfiles, const std::string& unit);
/// The same over ObjectCaches::process().
UnitData loadUnit(const vrx::BigfileSet& bigfiles, const std::string& unit);

/// The section file and level record of a unit that is not loaded, read
/// and parsed as loadUnit reads and parses them, for the readers of its
/// intros alone (the scripts' imports from a unit away from the loaded
/// set).
struct UnitFile {
    std::shared_ptr<const vrx::Drm> drm;        ///< the parsed unit file; null when the archives lack it
    std::shared_ptr<const formats::Level> level; ///< its level record; set exactly when `drm` is
};

/// "pc-w\" + unit + ".drm" read and parsed with its level record; both
/// null when the archives do not hold the file. Throws the errors of
/// parsing the file and its level record.
UnitFile readUnitFile(const vrx::BigfileSet& bigfiles, const std::string& unit);

/// The archives' object list as every unit load reads it; null when the
/// archives do not hold it. For what the program loads before its first
/// unit and names objects by (the animation library's weapons).
std::shared_ptr<const formats::ObjectNames> loadObjectNames(const vrx::BigfileSet& bigfiles);

/// The water volume items of the intros named "watervolume" in `names`
/// that have a data record of at least 176 bytes (shorter ones are
/// skipped). Points, in unit space: 0 and 1 the low and high corners of
/// the rotated box (1's z raised to the floor plus the depth when the
/// depth is above 0), 2 the intro position, 3 the half extents, 4 the
/// heading's (cos, sin, 0), 5-8 and 9-12 the flow record when flag bit 0x2
/// is set, 13 and 14 the positions of the linked intros, 15 two parameters
/// and the flag bit 0x1, 16 the two link ids. Throws std::out_of_range for a
/// data record in a section the file does not have.
std::vector<formats::MarkupItem> waterVolumeItems(const vrx::Drm& unit, const std::vector<formats::Intro>& intros,
                                                  const std::map<uint16_t, std::string>& names);

/// 0 (artifact) when `objectName` contains "_rw_artifact", else 1
/// (treasure) for "_rw_treasure", else 2 (shard) for "_rw_shard", else empty.
std::optional<uint8_t> rewardKind(std::string_view objectName);

} // namespace qz::game
