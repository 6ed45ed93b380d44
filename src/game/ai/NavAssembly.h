#pragma once

#include "formats/level/Navigation.h"
#include "game/ai/CoverPoint.h"
#include "game/ai/NavMesh.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qz::game::ai {

// The level data's navigation records as a unit gives them (unit space):
// a layer of polygons per agent size, its polygons, and the links that
// join polygons across gaps and ledges. A layer's agent radius is its
// `value20`; a polygon's plane point and normal are `vector0` and
// `vector12`; a link's near edge is corners 0 and 1, its far edge corners
// 2 and 3, `anyFlag` and `bothFlag` its forward and backward flags, `mask`
// its kind bits, params[0] its attach distance and params[3] its cost factor.
using NavLayer = formats::NavNode;
using NavPolygonRecord = formats::NavPoly;
using NavLinkRecord = formats::NavLink;

/// Each known unit's cover lists, nav layers and nav links, by unit name.
using CoverSets = std::map<std::string, std::vector<std::vector<CoverPoint>>>;
using NavSets = std::map<std::string, std::vector<NavLayer>>;
using NavExtras = std::map<std::string, std::vector<NavLinkRecord>>;
using UnitOrigins = std::map<std::string, glm::vec3>;

/// Every cover point of every unit in world space: units by name, their
/// lists and points in order. A unit missing from `origins` is entered there
/// at (0, 0, 0).
std::vector<CoverPoint> assembleCoverPoints(const CoverSets& coverSets, UnitOrigins& origins);

/// One world-space nav mesh per layer id: the polygons of every unit's
/// layers of that id in unit-name order (neighbours offset by the polygons
/// before them; a missing neighbour entry, or one past the layer, is -1),
/// then every link record of every unit whose two ends land on two
/// different polygons of the mesh. A unit missing from `origins` is entered
/// there at (0, 0, 0).
std::map<uint32_t, NavMesh> assembleNavMeshes(const NavSets& navSets, const NavExtras& navExtras, UnitOrigins& origins);

} // namespace qz::game::ai
