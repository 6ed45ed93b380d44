// The world's unit work.
// - WorldRebuild: World::rebuildCollision over 2, 4 and 8 loaded units;
//   WorldRebuild_baseline: only the CollisionMesh::append calls of the same
//   units into an empty mesh, so the ratio is the cost of the merged markup
//   and the box tree on top of the appends.
// - LoadUnitWarm: loadUnit of a unit placing twenty bend, grapple and
//   breakable objects with the object caches kept from earlier loads;
//   LoadUnitWarm_baseline: the same load with fresh caches (every object
//   file read and parsed again).
#include "game/world/World.h"
#include "game/world/unit/LoadUnit.h"

#include "support/archive/Archive.h"
#include "support/collision/CollisionMeshes.h"
#include "support/game/WorldUnits.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace qz::game {
struct AnimLibrary;
}

namespace {

using namespace qz;

std::vector<game::LoadedUnit> benchUnits(int count) {
    std::vector<game::LoadedUnit> units;
    for (int u = 0; u < count; ++u) {
        game::LoadedUnit unit;
        unit.name = "unit" + std::to_string(u);
        unit.offset = glm::vec3(float(u) * 700.0f, 0.0f, 0.0f);
        unit.collision = testkit::randomTerrain(uint32_t(u + 1), 24, 24, 30.0f);
        unit.collision.buildBih();
        for (int m = 0; m < 40; ++m)
            unit.collision.markups.push_back({.kind = 1, .id = uint16_t(m), .points = {{float(m), 0, 0}, {float(m), 5, 0}}});
        units.push_back(std::move(unit));
    }
    return units;
}

void BM_WorldRebuild(benchmark::State& state) {
    game::World world(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    world.units().loadedForTest() = benchUnits(int(state.range(0)));
    for (auto _ : state) {
        world.rebuildCollision();
        benchmark::DoNotOptimize(world.units().collision().nodes.data());
    }
}

void BM_WorldRebuild_baseline(benchmark::State& state) {
    const std::vector<game::LoadedUnit> units = benchUnits(int(state.range(0)));
    // Emptied like the world's mesh is before a rebuild, keeping its storage.
    collision::CollisionMesh merged;
    for (auto _ : state) {
        merged.vertices.clear();
        merged.faces.clear();
        merged.nodes.clear();
        merged.faceOrder.clear();
        merged.roots.clear();
        merged.groupTable.clear();
        merged.groupEnabled.clear();
        merged.root = 0;
        for (const game::LoadedUnit& unit : units) merged.append(unit.collision, unit.offset);
        benchmark::DoNotOptimize(merged.nodes.data());
    }
}

/// An install with one unit placing twenty objects of five kinds.
class ObjectUnit {
public:
    ObjectUnit() {
        testkit::WorldInstall install;
        testkit::PhysicsModelRecord model;
        model.segments.push_back({});
        model.segments[0].boxes.push_back({.size = {2, 2, 2}});
        model.points.push_back({.id = 0, .flags = 0x4, .position = {1, 2, 3}});
        testkit::WorldUnitRecord unit;
        for (int k = 0; k < 5; ++k) {
            testkit::BendObjectRecord bend;
            bend.object.models = {model};
            bend.records = {{}};
            install.addObject("bend_plant" + std::to_string(k), testkit::bendObjectDrm(bend));
            testkit::PhysicsObjectRecord crate;
            crate.models = {model};
            crate.data = testkit::PhysicsDataBlock{.kind = 30};
            install.addObject("crate" + std::to_string(k), testkit::objectPhysicsDrm(crate));
            for (int i = 0; i < 2; ++i) {
                unit.intros.push_back({.object = "bend_plant" + std::to_string(k), .uid = 10 * k + i});
                unit.intros.push_back({.object = "crate" + std::to_string(k), .uid = 100 + 10 * k + i});
            }
        }
        install.addUnit("l2_objects", unit);
        install.write(dir_.path());
        bigfiles_ = std::make_unique<vrx::BigfileSet>(dir_.path(), 1);
    }
    const vrx::BigfileSet& bigfiles() const { return *bigfiles_; }

private:
    testkit::TempDir dir_;
    std::unique_ptr<vrx::BigfileSet> bigfiles_;
};

void BM_LoadUnitWarm(benchmark::State& state) {
    const ObjectUnit unit;
    game::ObjectCaches caches;
    game::loadUnit(caches, unit.bigfiles(), "l2_objects");
    for (auto _ : state) benchmark::DoNotOptimize(game::loadUnit(caches, unit.bigfiles(), "l2_objects"));
}

void BM_LoadUnitWarm_baseline(benchmark::State& state) {
    const ObjectUnit unit;
    for (auto _ : state) {
        game::ObjectCaches caches;
        benchmark::DoNotOptimize(game::loadUnit(caches, unit.bigfiles(), "l2_objects"));
    }
}

} // namespace

BENCHMARK(BM_WorldRebuild)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldRebuild_baseline)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadUnitWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadUnitWarm_baseline)->Unit(benchmark::kMicrosecond);
