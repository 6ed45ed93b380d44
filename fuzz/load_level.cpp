// Level units: every input either is refused with FormatError or gives a
// Level whose height index refers only to pages and blocks it holds.
#include "Check.h"
#include "DrmInput.h"
#include "formats/level/Level.h"
#include "scene/UnitLevel.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using qz::fuzz::check;

bool noneOrBelow(int32_t index, size_t count) { return index == -1 || (index >= 0 && size_t(index) < count); }

void check(const qz::formats::Level& level) {
    for (int32_t root : level.heightRoots) check(noneOrBelow(root, level.heightPages.size()));
    for (const auto& page : level.heightPages)
        for (int32_t block : page) check(noneOrBelow(block, level.heightBlocks.size()));
    check(level.settingsEntries.size() <= 31);
    const qz::scene::Environment& e = level.environment;
    check(e.waterGridSize == 0 ? e.waterGrid.empty()
                               : e.waterGridSize >= 2 && e.waterGridSize <= 64 &&
                                     e.waterGrid.size() == size_t(e.waterGridSize) * size_t(e.waterGridSize));
    for (const qz::formats::StreamPortal& p : level.portals) check(p.unitName.size() <= 127);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> parsed = qz::fuzz::parseDrmInput(data, size);
    if (!parsed) return 0;
    qz::vrx::Drm& drm = *parsed;
    try {
        check(qz::scene::loadUnitLevel(drm));
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
