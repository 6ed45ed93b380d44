// Seeds of the unit collision fuzz target: level units with terrain groups,
// unit models, markup items and camera records, made by the test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/sample/SampleUnit.h"
#include "support/level/UnitCollision.h"

namespace qz::fuzzseeds {

namespace {

using namespace testkit;

CollisionMeshRecord square(float z) {
    CollisionMeshRecord m;
    m.origin = {1, 2, 3};
    m.vertices = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    m.faces = {CollisionFaceRecord{{0, 1, 2}, 0, 0x03, 0x10, 2}, CollisionFaceRecord{{0, 2, 3}, 0x40, 0x01, 0, 0}};
    return m;
}

/// Two groups of two models, a skipped group, three items (one null slot)
/// and two cameras naming the items.
UnitCollisionRecord collision() {
    UnitCollisionRecord c;
    c.modelFlags = {0xC00, 0xC};
    CollisionMeshRecord other = square(4.0f);
    other.vertexType = 2;
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = square(0.0f)}, TerrainGroupRecord{.model = 1, .mesh = square(2.0f)},
                TerrainGroupRecord{.looseModelFlags = 0x200, .mesh = other}};
    CameraRecord camera;
    camera.mode = 2;
    camera.path = {{{1, 2, 3}, {4, 5, 6}}};
    camera.markupSlots = {0, std::nullopt, 1};
    camera.params = {1, 2, 3};
    camera.pairs = {{1, 0.5f}};
    camera.firstFlag = 1;
    c.cameras = {CameraRecord{.mode = 1}, camera};
    MarkupItemRecord ledge{.kind = 1, .id = 10, .points = {{0, 0, 0}, {1, 0, 0}}, .references = {{18, 1}, {5, 0}}};
    MarkupItemRecord pole{.kind = 4, .id = 11, .points = {{0, 0, 1}}, .references = {{18, 0}}};
    c.items = {ledge, pole};
    c.markupList = std::vector<std::optional<uint32_t>>{0, std::nullopt, 1, 0};
    return c;
}

std::vector<uint8_t> unitWith(const UnitCollisionRecord& c, LevelUnitRecord base = {}) {
    base.unitOrigin = {100, 200, 0};
    ComposedLevelUnit unit = composeLevelUnit(base);
    addUnitCollision(unit, c);
    return writeDrm(unit.file);
}

} // namespace

void writeLoadUnitCollisionSeeds(const std::filesystem::path& dir) {
    writeFile(dir / "unit", unitWith(collision()));

    UnitCollisionRecord noNodes = collision();
    noNodes.groups[0].mesh->nodes = std::vector<uint8_t>{};
    noNodes.groups[1].mesh->nodes = std::vector<uint8_t>{0, 9};
    writeFile(dir / "bih-leaves", unitWith(noNodes));

    UnitCollisionRecord markupOnly = collision();
    markupOnly.groups.clear();
    markupOnly.modelFlags.clear();
    writeFile(dir / "markup-only", unitWith(markupOnly));

    UnitCollisionRecord longLists = collision();
    longLists.cameras[1].pathCount = 40;
    longLists.cameras[1].pairCount = 7;
    writeFile(dir / "long-camera-lists", unitWith(longLists));

    writeFile(dir / "empty-unit", unitWith(UnitCollisionRecord{}));
    writeFile(dir / "sample-unit", unitWith(collision(), sampleUnit()));
}

} // namespace qz::fuzzseeds
