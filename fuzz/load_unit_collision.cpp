// Unit collision of section files: every input is either refused with
// FormatError or gives a mesh whose invariants hold (every face names
// existing vertices and a terrain group, one group entry per group, a
// current hierarchy).
#include "formats/level/UnitCollision.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

void check(const qz::collision::CollisionMesh& mesh) {
    require(mesh.groupTable.size() == mesh.groupEnabled.size());
    require(mesh.hierarchyCurrent());
    require(mesh.faces.empty() == mesh.nodes.empty());
    const size_t vertices = mesh.vertices.size();
    for (const qz::collision::CollisionFace& f : mesh.faces)
        require(f.a < vertices && f.b < vertices && f.c < vertices && f.group < mesh.groupTable.size());
    for (const int32_t model : mesh.groupTable) require(model >= -1);
    for (const qz::formats::MarkupItem& item : mesh.markups)
        if (item.camera) require(item.camera->firstPoints.size() == item.camera->secondPoints.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::vrx::Drm drm;
    try {
        drm = qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size));
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    try {
        std::vector<std::string> warnings;
        check(qz::formats::loadUnitCollision(drm, warnings));
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
