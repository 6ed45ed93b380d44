#pragma once

#include "support/level/LevelUnitGeneral.h"

#include <string_view>
#include <vector>

namespace qz::testkit {

/// The sample install's units joined into one course by stream portals:
/// sample_course, then east into sample_range, north into sample_objects,
/// east into sample_arena and east into sample_track. Offsets are the
/// world positions the portal pairing gives each unit's origin when the
/// course is entered at the origin; entries are where a player walking
/// the route stands just past each portal, in the entered unit's space.
namespace sample {
/// sample_course's east portal (10) at x 9000, paired with sample_range's
/// west portal (11) at its x -4000.
inline constexpr float kTourCoursePortalX = 9000.0f;
inline constexpr float kTourRangeOffset[3] = {13000.0f, 0.0f, 0.0f};
inline constexpr float kTourRangeEntry[3] = {-3900.0f, 0.0f, 0.0f};
/// sample_range's north portal (12) at y 4000, x 1000 to 2500, paired with
/// sample_objects' south portal (13) at its y -3000.
inline constexpr float kTourObjectsOffset[3] = {16500.0f, 7000.0f, 0.0f};
inline constexpr float kTourObjectsEntry[3] = {-1750.0f, -2900.0f, 0.0f};
inline constexpr float kTourObjectsEntryYaw = 90.0f; ///< degrees: facing +y, into the unit
/// sample_objects' east portal (14) at x 3000, paired with sample_arena's
/// west portal (15) at its x -3000.
inline constexpr float kTourArenaOffset[3] = {22500.0f, 8500.0f, 0.0f};
inline constexpr float kTourArenaEntry[3] = {-2900.0f, -1750.0f, 0.0f};
/// sample_arena's east portal (16) at x 3000, paired with sample_track's
/// west portal (17) at its x -2000 (the road's start).
inline constexpr float kTourTrackOffset[3] = {27500.0f, 6750.0f, 0.0f};
inline constexpr float kTourTrackEntry[3] = {-1900.0f, 0.0f, 0.0f};
} // namespace sample

/// The stream portals of one unit of the course, by unit name
/// ("sample_course", "sample_range", "sample_objects", "sample_arena",
/// "sample_track"); none for any other name. The level reader moves a
/// portal by its unit's origin (as it moves the collision) and the intros
/// are not moved, so the portals are written less `unitOrigin` to lie
/// where the route puts them among the intros.
std::vector<PortalRecord> tourPortals(std::string_view unit, glm::vec3 unitOrigin = glm::vec3(0.0f));

} // namespace qz::testkit
