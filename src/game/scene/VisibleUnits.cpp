#include "game/scene/VisibleUnits.h"

#include "game/world/World.h"
#include "render/camera/Camera.h"
#include "render/camera/PortalCuller.h"

#include <optional>

namespace qz::app {

std::vector<UnitView> visibleUnits(const game::World& world, const uint64_t* handles, size_t handleCount,
                                   const std::string& cameraUnit, const render::Camera& camera, float aspect) {
    const std::vector<game::LoadedUnit>& units = world.units().loaded();
    if (handleCount != units.size()) return {};

    std::vector<render::PortalCell> cells(units.size());
    std::optional<size_t> start;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].name == cameraUnit) start = i;
        for (const formats::StreamPortal& portal : units[i].portals)
            for (size_t j = 0; j < units.size(); ++j) {
                if (units[j].name != portal.unitName) continue;
                render::Portal& cell = cells[i].portals.emplace_back();
                cell.neighbour = j;
                for (size_t k = 0; k < 4; ++k) cell.corners[k] = portal.corners[k] + units[i].offset;
                cell.normal = portal.normal;
            }
    }
    if (!start) return {};

    std::vector<glm::vec4> rects(units.size(), glm::vec4(1.0f, 1.0f, -1.0f, -1.0f));
    render::PortalCuller culler;
    culler.rects = rects;
    culler.cells = cells;
    culler.eye = camera.position;
    culler.margin = 2.0f * camera.zNear;
    culler.viewProj = camera.projection(aspect) * camera.view();
    culler.visit(*start, 0, glm::vec2(-1.0f), glm::vec2(1.0f));

    std::vector<UnitView> views;
    views.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) views.push_back({handles[i], rects[i]});
    return views;
}

void appendCellRects(std::span<const UnitView> views, std::span<const UnitMeshRange> ranges,
                     std::vector<render::CellRect>& out) {
    for (const UnitView& view : views) {
        if (view.handle >= ranges.size()) continue;
        const UnitMeshRange& range = ranges[size_t(view.handle)];
        out.push_back({uint32_t(range.first), uint32_t(range.count), view.rect.x, view.rect.y, view.rect.z,
                       view.rect.w});
    }
}

} // namespace qz::app
