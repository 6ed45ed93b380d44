// PDA maps from synthetic map files: the record, dropped triangles, files
// that are no map, and the cache.
#include "app/front/MapScreens.h"

#include "support/archive/Archive.h"
#include "support/ui/PdaMap.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

testkit::PdaMapSpec square() {
    testkit::PdaMapSpec s;
    s.corner0 = {-10, -20, 0};
    s.corner1 = {30, 40, 5};
    s.vertices = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    s.triangles = {{0, 1, 2}, {0, 2, 4}, {0, 2, 3}}; // the second names vertex 4 of 4
    return s;
}

game::UnitData unitNamed(const std::string& name) {
    game::UnitData u;
    u.name = name;
    return u;
}

TEST(MapScreens, AMapFileGivesItsRecordWithoutTrianglesPastTheVertices) {
    testkit::TempDir dir;
    testkit::DrmFile oneSection = testkit::pdaMapDrm(square());
    oneSection.sections.resize(1);
    testkit::DrmFile wrongType = testkit::pdaMapDrm(square());
    wrongType.sections[0].type = 0;
    testkit::DrmFile noRecord = testkit::pdaMapDrm(square());
    noRecord.sections[0].crossPointers.clear();
    testkit::DrmFile shortArrays = testkit::pdaMapDrm(square());
    shortArrays.sections[1].data.resize(shortArrays.sections[1].data.size() - 4);
    testkit::writeArchive(dir.path() / "bigfile.000",
                          {{"pc-w\\l4_pool_map.drm", testkit::pdaMapFile(square())},
                           {"pc-w\\l4_one_map.drm", testkit::writeDrm(oneSection)},
                           {"pc-w\\l4_type_map.drm", testkit::writeDrm(wrongType)},
                           {"pc-w\\l4_norecord_map.drm", testkit::writeDrm(noRecord)},
                           {"pc-w\\l4_short_map.drm", testkit::writeDrm(shortArrays)},
                           {"pc-w\\l4_junk_map.drm", {1, 2, 3, 4, 5}}});
    const vrx::BigfileSet set(dir.path(), 1u);
    MapScreens maps(set);

    const MapData* map = maps.get(unitNamed("l4_pool"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->corner0, glm::vec3(-10, -20, 0));
    EXPECT_EQ(map->corner1, glm::vec3(30, 40, 5));
    ASSERT_EQ(map->positions.size(), 4u);
    EXPECT_EQ(map->positions[2], glm::vec3(100, 100, 0));
    EXPECT_EQ(map->triangles, (std::vector<std::array<uint32_t, 3>>{{0, 1, 2}, {0, 2, 3}}));

    for (const char* unit : {"l4_absent", "l4_one", "l4_type", "l4_norecord", "l4_short", "l4_junk"})
        EXPECT_EQ(maps.get(unitNamed(unit)), nullptr) << unit;
}

TEST(MapScreens, AUnitAskedForAgainIsNotReadAgain) {
    testkit::TempDir dir;
    testkit::writeArchive(dir.path() / "bigfile.000", {{"pc-w\\l4_pool_map.drm", testkit::pdaMapFile(square())},
                                                       {"pc-w\\other.txt", {1}}});
    const vrx::BigfileSet set(dir.path(), 1u);
    MapScreens maps(set);
    const MapData* first = maps.get(unitNamed("l4_pool"));
    EXPECT_EQ(maps.get(unitNamed("l4_none")), nullptr);
    // With the archive gone, a read would fail: only the cache answers now.
    std::filesystem::remove(dir.path() / "bigfile.000");
    EXPECT_EQ(maps.get(unitNamed("l4_pool")), first);
    EXPECT_EQ(maps.get(unitNamed("l4_none")), nullptr);
}

} // namespace
} // namespace qz::app
