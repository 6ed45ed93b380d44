#pragma once

#include "support/archive/Drm.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/scene/PropModel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qz::testkit {

/// The look of one unit's render terrain: its render resource id, the first
/// of six consecutive ids (materials floor, wall, water; then their
/// textures in the same order) and a base colour per kind (R, G, B).
struct GroundLook {
    uint32_t terrainId = 0;
    uint32_t firstId = 0;
    std::array<std::array<uint8_t, 3>, 3> colours{};
    float tileSize = 400.0f; ///< units one texture repeat covers
};


/// The render sections of a unit's terrain drawn from its collision: every
/// triangle of every group's mesh (moved by the group's and the unit's
/// origin, as the collision reader moves them), each with its own face
/// normal (turned up for floors), in one cell, with the floor, wall or water
/// material of `look`: faces whose normal leans less than 60 degrees from
/// the vertical are floors; faces lying inside a water volume (markup kind
/// 10, corners at points 0 and 1) below its top are the basin; the rest are
/// walls. Texture coordinates are the faces' positions over the tile size,
/// projected along the normal's largest axis. Then the three textures and
/// materials.
std::vector<DrmSection> collisionGround(const UnitCollisionRecord& collision, glm::vec3 unitOrigin,
                                        const GroundLook& look);

/// Appends collisionGround(collision, the unit's origin, look) to `unit`'s
/// sections, lists the terrain among its cell render resources and gives
/// the unit its sky (addTourSky, the sun's light DTP id terrainId + 7).
void addCollisionGround(LevelUnitRecord& unit, const UnitCollisionRecord& collision, const GroundLook& look);

/// A tour unit's sky: a level settings record (far haze from 30000 to
/// 90000 units, water fog to 3000) and one light,
/// the sun (a kind 2 light DTP of id `sunId`, falling steeply from the
/// south-west), which replaces the unit's light list.
void addTourSky(LevelUnitRecord& unit, uint32_t sunId);

/// The tour's sun alone (the light of addTourSky), for a unit that keeps
/// its own level settings: it replaces the unit's light list.
void addTourSun(LevelUnitRecord& unit, uint32_t sunId);

/// The look of a tour unit's ground: terrain `base`, its materials and
/// textures at base + 1 to base + 6, floor, wall and basin in the colours
/// given.
GroundLook groundLook(uint32_t base, std::array<uint8_t, 3> floor, std::array<uint8_t, 3> wall,
                      std::array<uint8_t, 3> basin = {70, 140, 190});

} // namespace qz::testkit
