#pragma once

// The global animation data ("pc-w\globalaniminfo.drm") and a level unit's
// cinematic table.

#include "support/archive/Drm.h"
#include "support/level/LevelUnitGeneral.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// The global animation file: an object section and its ObjectBase DTP
/// (objectDrm) whose slot 200 points at the animation-info record G, which
/// starts `recordAt` bytes into a dtpdata section of its own (id 500) and
/// holds the light ids at G + 20 + 4k and the filter id at G + 104; the
/// record's section ends `recordBytes` after G. `sections` (light and
/// filter sections) follow.
struct GlobalAnimInfoSpec {
    std::array<uint32_t, 20> lightIds{};
    uint32_t filterId = 0;
    uint32_t recordAt = 8;
    uint32_t recordBytes = 108;
    bool recordPointer = true; ///< false: slot 200 has no pointer
    std::vector<DrmSection> sections{};
};

/// Index of the record's section in globalAnimInfoDrm().
inline constexpr uint32_t kAnimInfoRecordSection = 2;

DrmFile globalAnimInfoDrm(const GlobalAnimInfoSpec& spec);

/// A unit's cinematic table: the count at settings + 476, a pointer at
/// settings + 648 to the table, one pointer per entry to its NUL-ended
/// name, all in section 0.
struct UnitCinematicTable {
    std::vector<std::optional<std::string>> names{}; ///< none: an entry without pointer
    std::optional<uint32_t> count{};                 ///< written instead of names.size()
    bool tablePointer = true;
    bool lastNameUnterminated = false; ///< the last name ends the section without a NUL
};

/// Adds the table to a composed unit that has a settings record.
void addUnitCinematicTable(ComposedLevelUnit& unit, const UnitCinematicTable& table);

} // namespace qz::testkit
