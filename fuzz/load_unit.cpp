// Fuzzes the unit loader: the input is the unit file "pc-w\fuzz.drm" of a
// bigfile.000 that also holds the object list and a bend object, a grapple
// object and a breakable, in a directory private to the process. A load
// either fails with a format error (or the out-of-range error of a water
// volume record in a missing section) or gives a unit that keeps the
// loader's invariants; a second load with the same caches gives the same.
#include "Check.h"
#include "ScratchDirectory.h"
#include "game/world/unit/LoadUnit.h"
#include "support/archive/Archive.h"
#include "support/game/WorldUnits.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

/// The install around the input: every name the seeds place, and the object
/// files of the bend, grapple and breakable objects.
std::vector<testkit::ArchiveRecord> installRecords() {
    testkit::WorldInstall install;
    for (const char* name : {"player", "checkpoint", "watervolume", "cinematic_object", "motorcycle",
                             "gem_rw_treasure", "wp_uzi"})
        install.objectId(name);
    testkit::PhysicsModelRecord model;
    model.segments.push_back({});
    model.segments[0].boxes.push_back({.size = {2, 2, 2}});
    model.points.push_back({.id = 0, .flags = 0x4, .position = {1, 2, 3}});
    testkit::BendObjectRecord bend;
    bend.object.models = {model};
    bend.records = {{}};
    install.addObject("bend_fern", testkit::bendObjectDrm(bend));
    testkit::PhysicsObjectRecord grapple;
    grapple.models = {model};
    install.addObject("wall_grapple", testkit::objectPhysicsDrm(grapple));
    grapple.data = testkit::PhysicsDataBlock{.kind = 30};
    install.addObject("crate", testkit::objectPhysicsDrm(grapple));
    return install.records();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<testkit::ArchiveRecord> objects = installRecords();
    const testkit::TempDir& dir = fuzz::scratchDirectory();
    std::vector<testkit::ArchiveRecord> records = objects;
    records.push_back({"pc-w\\fuzz.drm", std::vector<uint8_t>(data, data + size)});
    testkit::writeArchive(dir / "bigfile.000", records);
    const vrx::BigfileSet archives(dir.path(), 1);
    game::ObjectCaches caches;
    try {
        const game::UnitData unit = game::loadUnit(caches, archives, "fuzz");
        check(unit.name == "fuzz" && unit.drm && !unit.scene);
        check(unit.start.has_value() == !unit.placements.empty());
        check(unit.rewards.size() <= unit.placements.size() + unit.births.size());
        for (const auto& point : unit.grapplePoints) check(point.kind <= 3);
        const game::UnitData again = game::loadUnit(caches, archives, "fuzz");
        check(again.placements.size() == unit.placements.size() && again.rewards.size() == unit.rewards.size() &&
              again.grapplePoints.size() == unit.grapplePoints.size() &&
              again.collision.markups.size() == unit.collision.markups.size());
    } catch (const vrx::FormatError&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
