// Unit collision of section files: every input is either refused with
// FormatError or gives a mesh whose invariants hold (every face names
// existing vertices and a terrain group, one group entry per group, a
// current hierarchy).
#include "Check.h"
#include "DrmInput.h"
#include "formats/level/UnitCollision.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using qz::fuzz::check;

void check(const qz::collision::CollisionMesh& mesh) {
    check(mesh.groupTable.size() == mesh.groupEnabled.size());
    check(mesh.hierarchyCurrent());
    check(mesh.faces.empty() == mesh.nodes.empty());
    const size_t vertices = mesh.vertices.size();
    for (const qz::collision::CollisionFace& f : mesh.faces)
        check(f.a < vertices && f.b < vertices && f.c < vertices && f.group < mesh.groupTable.size());
    for (const int32_t model : mesh.groupTable) check(model >= -1);
    for (const qz::formats::MarkupItem& item : mesh.markups)
        if (item.camera) check(item.camera->firstPoints.size() == item.camera->secondPoints.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> parsed = qz::fuzz::parseDrmInput(data, size);
    if (!parsed) return 0;
    qz::vrx::Drm& drm = *parsed;
    try {
        std::vector<std::string> warnings;
        check(qz::formats::loadUnitCollision(drm, warnings));
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
