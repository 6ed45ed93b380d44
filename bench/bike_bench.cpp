// The motorcycles' share of a tick: Bikes::tickBikes (100 bikes, one of
// them ridden through its ride tick) and Bikes::pullBikeFromPhysics's work
// on the ridden bike (its vehicle result taken in, with 50 damageable
// targets tested for ramming), on a flat ground.
// The counter "of_step" is one tick's time as a share of the 1/60 s step
// (goal: at most 0.5 %, 5m as the report prints it).
#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "transform/Transforms.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace qz;

struct Target : game::Damageable {
    glm::vec3 at{0.0f};
    glm::vec3 position() const override { return at; }
    float radius() const override { return 40.0f; }
    float height() const override { return 180.0f; }
    float health() const override { return 100.0f; }
    void applyDamage(const game::DamageEvent&) override {}
};

struct BikeBench {
    game::AnimLibrary anims;
    std::unique_ptr<game::World> world;
    std::vector<Target> targets = std::vector<Target>(50);

    BikeBench() {
        anims.bike.topSpeed = 5000.0f;
        anims.bike.slowSpeed = 250.0f;
        anims.bike.maxSteerSlow = 0.5f;
        anims.bike.maxSteerFast = 0.1f;
        anims.bike.steerRateSlow = 2.0f;
        anims.bike.maxRpm = 18000.0f;
        anims.bike.wheels = {game::BikeWheel{.flags = 1}, game::BikeWheel{}};
        world = std::make_unique<game::World>(collision::CollisionMesh{}, &anims, game::Spawn{}, game::PlayerTuning{});
        game::LoadedUnit unit;
        unit.name = "track";
        unit.collision.vertices = {{-1e5f, -1e5f, 0}, {1e5f, -1e5f, 0}, {1e5f, 1e5f, 0}, {-1e5f, 1e5f, 0}};
        unit.collision.faces = {{0, 1, 2, 0, 0x01, 0, 0, 0}, {0, 2, 3, 0, 0x01, 0, 0, 0}};
        unit.collision.buildBih();
        world->units().loadedForTest() = {unit};
        world->rebuildCollision();
        for (int i = 0; i < 100; ++i)
            world->bikes().bikeForTest(i + 1) = game::Bike{.uid = i + 1, .unit = "track", .position = {float(i) * 600.0f, 3000.0f, 0.0f}};
        world->bikes().bikeForTest(1).phase = game::BikePhase::Ride;
        world->bikes().setRidingForTest(1);
        world->player().current.state = game::player_state::kVehicle;
        world->combat().health().health = 1000.0f;
        for (size_t k = 0; k < targets.size(); ++k) {
            targets[k].at = {float(k) * 300.0f, -2000.0f, 0.0f};
            world->combat().damageables().push_back(&targets[k]);
        }
    }
};

void BM_BikeTick(benchmark::State& state) {
    BikeBench b;
    game::Actions ride;
    ride.forward = 1.0f;
    ride.right = 0.3f;
    physics::VehicleState vehicle;
    vehicle.transform = transform::worldMatrix({0, 0, 0}, 0.0f, 0.0f, 0.0f);
    vehicle.velocity = {1500.0f, 0.0f, 0.0f};
    vehicle.wheelContacts = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.world->bikes().tickBikes(ride, 1.0f / 60.0f, b.world->bikeView(), b.world->bikeRider(), b.world->bikeHost()));
        b.world->bikes().takeVehicleState(vehicle, 1.0f / 60.0f, b.world->bikeView(), b.world->bikeRider(), b.world->bikeHost(), b.world->combat().damageables());
        benchmark::ClobberMemory();
    }
    state.counters["of_step"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BikeTick)->Unit(benchmark::kMicrosecond);

} // namespace
