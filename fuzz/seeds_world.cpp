// Seeds of the unit loader and the object cache readers.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/game/WorldUnits.h"

namespace qz::fuzzseeds {
namespace {

testkit::WorldUnitRecord seedUnit() {
    testkit::WorldUnitRecord unit;
    unit.origin = {100, 0, 0};
    unit.portals = {{.unit = "l2_next", .number = 1, .partner = 2, .boxLow = {150, 0, 0}}};
    unit.cinematics = {"cine_a", "cine_b"};
    testkit::WaterVolumeRecord water;
    water.halfExtents = {10, 10, 5};
    water.depth = 3;
    water.flags = 0x3;
    unit.intros = {
        {.object = "player", .uid = 1, .position = {1, 2, 3}},
        {.object = "checkpoint", .uid = 2, .rotation = {0, 0, 1}},
        {.object = "bend_fern", .uid = 3},
        {.object = "wall_grapple", .uid = 4, .scriptId = 0},
        {.object = "crate", .uid = 5, .scaled = true},
        {.object = "watervolume", .uid = 6, .record = testkit::writeWaterVolumeRecord(water)},
        {.object = "gem_rw_treasure", .uid = 7, .record = std::vector<uint8_t>(52, 1)},
        {.object = "motorcycle", .uid = 8},
        {.object = "wp_uzi", .uid = 9},
    };
    return unit;
}

testkit::PhysicsModelRecord seedModel() {
    testkit::PhysicsModelRecord model;
    model.segments.push_back({.offset = {0, 0, 5}});
    model.segments[0].boxes.push_back({.size = {2, 4, 6}, .position = {1, 0, 0}});
    model.points.push_back({.id = 0, .flags = 0x4, .position = {1, 2, 3}});
    return model;
}

} // namespace

void writeLoadUnitSeeds(const std::filesystem::path& dir) {
    // The names match the object ids the fuzz target's install gives.
    testkit::WorldInstall install;
    for (const char* name : {"player", "checkpoint", "watervolume", "cinematic_object", "motorcycle",
                             "gem_rw_treasure", "wp_uzi", "bend_fern", "wall_grapple", "crate"})
        install.objectId(name);
    testkit::writeFile(dir / "unit", testkit::writeDrm(install.unitFile(seedUnit())));
    testkit::WorldUnitRecord bare;
    bare.collision.reset();
    testkit::writeFile(dir / "bare", testkit::writeDrm(install.unitFile(bare)));
}

void writeLoadBendTypeSeeds(const std::filesystem::path& dir) {
    testkit::BendObjectRecord bend;
    bend.object.models = {seedModel()};
    bend.records = {{}, {.segment = 0}};
    testkit::writeFile(dir / "bend", testkit::writeDrm(testkit::bendObjectDrm(bend)));
    bend.records[1].params[0] = 0.0f;
    testkit::writeFile(dir / "bend-zero", testkit::writeDrm(testkit::bendObjectDrm(bend)));
}

void writeLoadGrappleObjectSeeds(const std::filesystem::path& dir) {
    testkit::PhysicsObjectRecord object;
    object.models = {seedModel(), seedModel()};
    object.models[1].dtpId = 501;
    testkit::writeFile(dir / "grapple", testkit::writeDrm(testkit::objectPhysicsDrm(object)));
    object.data = testkit::PhysicsDataBlock{.kind = 34, .kind34 = testkit::PhysicsDataBlock::Kind34{}};
    testkit::writeFile(dir / "pull", testkit::writeDrm(testkit::objectPhysicsDrm(object)));
}

} // namespace qz::fuzzseeds
