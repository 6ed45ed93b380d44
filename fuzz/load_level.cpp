// Level units: every input either is refused with FormatError or gives a
// Level whose height index refers only to pages and blocks it holds.
#include "formats/level/Level.h"
#include "scene/UnitLevel.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

bool noneOrBelow(int32_t index, size_t count) { return index == -1 || (index >= 0 && size_t(index) < count); }

void check(const qz::formats::Level& level) {
    for (int32_t root : level.heightRoots) require(noneOrBelow(root, level.heightPages.size()));
    for (const auto& page : level.heightPages)
        for (int32_t block : page) require(noneOrBelow(block, level.heightBlocks.size()));
    require(level.settingsEntries.size() <= 31);
    const qz::scene::Environment& e = level.environment;
    require(e.waterGridSize == 0 ? e.waterGrid.empty()
                                 : e.waterGridSize >= 2 && e.waterGridSize <= 64 &&
                                       e.waterGrid.size() == size_t(e.waterGridSize) * size_t(e.waterGridSize));
    for (const qz::formats::StreamPortal& p : level.portals) require(p.unitName.size() <= 127);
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
        check(qz::scene::loadUnitLevel(drm));
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
