#pragma once

#include "game/scene/SceneState.h"
#include "render/RenderCommon.h"

#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qz::game {
class World;
}
namespace qz::render {
struct Camera;
}

namespace qz::app {

/// A loaded unit and the screen rectangle it is seen through: minimum x,
/// minimum y, maximum x, maximum y in normalised device coordinates; empty
/// (1, 1, -1, -1) when no portal path reaches it.
struct UnitView {
    uint64_t handle = 0;
    glm::vec4 rect{1.0f, 1.0f, -1.0f, -1.0f};
};

/// Walks the stream portals between the loaded units from `cameraUnit`
/// (the last loaded unit of that name) and lists every loaded unit, in the
/// World's order, with `handles[i]` and the rectangle it is seen through.
/// Empty when `handleCount` is not the loaded unit count or the camera's
/// unit is not loaded.
std::vector<UnitView> visibleUnits(const game::World& world, const uint64_t* handles, size_t handleCount,
                                   const std::string& cameraUnit, const render::Camera& camera, float aspect);

/// The frame's portal visibility as the renderers take it: for each of
/// `views` whose handle indexes `ranges`, that range of scene meshes with
/// the view's rectangle, appended to `out` in the views' order.
void appendCellRects(std::span<const UnitView> views, std::span<const UnitMeshRange> ranges,
                     std::vector<render::CellRect>& out);

} // namespace qz::app
