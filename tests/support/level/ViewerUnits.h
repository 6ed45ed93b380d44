#pragma once

#include "support/level/LevelUnitGeneral.h"
#include "support/sample/SampleInstall.h"
#include "support/level/UnitCollision.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::testkit {

/// Archive names and contents of the viewer's level unit fixtures.
namespace viewer_units {
/// A unit whose only drawable objects are dormant: the viewer drops their
/// meshes and shows the textures they use as a gallery.
inline constexpr const char* kDormantUnit = "pc-w\\viewer_dormant.drm";
/// A unit with nothing to draw but a small collision (viewerCollision).
inline constexpr const char* kCollisionUnit = "pc-w\\viewer_collision.drm";
inline constexpr int32_t kDormantRunnerUid = 31;
} // namespace viewer_units

/// The collision of kCollisionUnit, in unit space (its origin is 0):
/// terrain group 0, a square from (0, 0, 0) to (10, 10, 0) as face 0 (flags
/// 0) over (0,0,0) (10,0,0) (10,10,0) and face 1 (flag 0x40, takes part in no
/// query) over (0,0,0) (10,10,0) (0,10,0); terrain group 1, the triangle
/// (20,0,0) (30,0,0) (20,10,0) as face 2; markup items of kind 1 from
/// (0, 0, 5) to (10, 0, 5), kind 14 through (0, 10, 5) (5, 10, 5)
/// (10, 10, 5), and kind 9 at the single point (20, 20, 0).
UnitCollisionRecord viewerCollision();

/// kDormantUnit before it is written: no geometry of its own, one intro of
/// the sample runner (uid kDormantRunnerUid) flagged dormant.
LevelUnitRecord viewerDormantUnit();

/// Adds kDormantUnit and kCollisionUnit to `install` (which must hold the
/// sample runner and the object list naming it, as makeSampleInstall's does).
void addViewerUnits(SampleInstall& install);

} // namespace qz::testkit
