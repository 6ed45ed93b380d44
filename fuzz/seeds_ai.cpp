// Seeds of the enemy fuzz targets: the sample install's enemies and arena.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/sample/SampleEnemies.h"

namespace qz::fuzzseeds {

void writeEnemyTypeSeeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "grunt", testkit::enemyObjectBytes(testkit::sampleEnemyObject(false)));
    testkit::writeFile(dir / "gunner", testkit::enemyObjectBytes(testkit::sampleEnemyObject(true)));
}

void writeNavMeshSeeds(const std::filesystem::path& dir) {
    testkit::ComposedLevelUnit arena = testkit::composeLevelUnit(testkit::sampleArena());
    testkit::addUnitCollision(arena, testkit::sampleArenaCollision());
    testkit::writeFile(dir / "arena", testkit::writeDrm(arena.file));
}

} // namespace qz::fuzzseeds
