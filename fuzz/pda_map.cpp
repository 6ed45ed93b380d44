// Fuzzes the PDA map of a unit: the input is the unit's map file, the only
// record besides a placeholder of a bigfile.000 private to the process,
// read through MapScreens::get. Besides "no crash": null or a map whose
// triangles name only vertices it has, and the same answer when asked
// again (from the cache).
#include "Check.h"
#include "app/front/MapScreens.h"
#include "support/archive/Archive.h"
#include "vrx/BigfileSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using qz::fuzz::check;

const qz::testkit::TempDir& directory() {
    static const qz::testkit::TempDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qz::testkit::TempDir& dir = directory();
    qz::testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\l4_fuzz_map.drm", std::vector<uint8_t>(data, data + size)},
                                                    {"pc-w\\placeholder.txt", {1}}});
    const qz::vrx::BigfileSet archives(dir.path(), 1);
    qz::app::MapScreens maps(archives);
    qz::game::UnitData unit;
    unit.name = "l4_fuzz";
    const qz::app::MapData* map = maps.get(unit);
    if (map)
        for (const auto& t : map->triangles) check(std::max({t[0], t[1], t[2]}) < map->positions.size());
    check(maps.get(unit) == map);
    return 0;
}
