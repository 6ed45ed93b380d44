// The player's shots.
// - TargetsAndShotgun/N: one lock list (buildTargetList) and one shotgun
//   pull of seven pellets with N living targets ahead of the player, over a
//   floor of 7200 triangles with 100 attached object pieces (small boxes);
//   the report's "frame_share" is the part of a 1/60 s tick it takes.
// - TargetsAndShotgun_baseline: one raycastDefault along the shot's line on
//   the same mesh, so the ratio counts the pull and the list in rays.
#include "game/world/World.h"
#include "game/world/combat/ShotStep.h"

#include <benchmark/benchmark.h>

#include <array>
#include <deque>
#include <memory>

namespace {

using namespace qz;

class BenchTarget final : public game::Damageable {
public:
    explicit BenchTarget(glm::vec3 at) : at_(at) {}
    glm::vec3 position() const override { return at_; }
    float radius() const override { return 60.0f; }
    float height() const override { return 400.0f; }
    float health() const override { return 1e9f; }
    void applyDamage(const game::DamageEvent& e) override { taken_ += e.amount; }

private:
    glm::vec3 at_;
    float taken_ = 0.0f;
};

void quad(collision::CollisionMesh& mesh, std::array<glm::vec3, 4> c) {
    for (const std::array<glm::vec3, 3>& t : {std::array{c[0], c[1], c[2]}, std::array{c[0], c[2], c[3]}}) {
        const uint32_t first = uint32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), t.begin(), t.end());
        mesh.faces.push_back({first, first + 1, first + 2, 0, 0xFF, 0, 0, 0});
    }
}

collision::CollisionMesh floorWithPieces() {
    collision::CollisionMesh mesh;
    const int n = 60;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const glm::vec3 a(-6000.0f + 200.0f * float(i), -6000.0f + 200.0f * float(j), 0.0f);
            quad(mesh, {a, a + glm::vec3(200, 0, 0), a + glm::vec3(200, 200, 0), a + glm::vec3(0, 200, 0)});
        }
    mesh.buildBih();
    auto box = std::make_shared<collision::CollisionMesh>();
    const float s = 40.0f;
    quad(*box, {glm::vec3(-s, -s, 0), glm::vec3(s, -s, 0), glm::vec3(s, -s, 2 * s), glm::vec3(-s, -s, 2 * s)});
    quad(*box, {glm::vec3(-s, s, 0), glm::vec3(s, s, 0), glm::vec3(s, s, 2 * s), glm::vec3(-s, s, 2 * s)});
    quad(*box, {glm::vec3(-s, -s, 2 * s), glm::vec3(s, -s, 2 * s), glm::vec3(s, s, 2 * s), glm::vec3(-s, s, 2 * s)});
    box->buildBih();
    for (int k = 0; k < 100; ++k) {
        collision::CollisionPiece piece;
        piece.id = uint32_t(1000 + k);
        piece.mesh = box;
        piece.transform[3] = glm::vec4(-3000.0f + 60.0f * float(k), float((k * 37) % 2000 - 1000), 0.0f, 1.0f);
        mesh.pieces.push_back(piece);
    }
    return mesh;
}

struct ShotRig {
    std::unique_ptr<game::World> world;
    std::deque<BenchTarget> targets;
    explicit ShotRig(int count) {
        world = std::make_unique<game::World>(floorWithPieces(), nullptr, game::Spawn{}, game::PlayerTuning{});
        game::World& w = *world;
        w.player().current.position = glm::vec3(0.0f);
        w.cameras().cameraForTest().position = glm::vec3(-300, 0, 400);
        w.cameras().cameraForTest().target = glm::vec3(500, 0, 400);
        for (int i = 0; i < count; ++i)
            w.combat().damageables().push_back(&targets.emplace_back(
                glm::vec3(600.0f + 25.0f * float(i), float((i * 53) % 1600 - 800), 0.0f)));
        w.combat().state().weapon = 2;
        w.combat().state().spread = 15.0f;
        w.combat().state().aimPoint = targets.front().aimPoint();
    }
};

void TargetsAndShotgun(benchmark::State& state) {
    ShotRig rig(int(state.range(0)));
    game::World& w = *rig.world;
    for (auto _ : state) {
        w.combat().state().shots.clear();
        benchmark::DoNotOptimize(game::buildTargetList(w.combat(), w.combatView(), true));
        w.combat().fireWeapon(0, w.combatView(), w.combatHost());
        benchmark::DoNotOptimize(w.combat().state().shots.data());
    }
    state.counters["frame_share"] =
        benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TargetsAndShotgun)->Arg(10)->Arg(50)->Arg(200);

void TargetsAndShotgun_baseline(benchmark::State& state) {
    ShotRig rig(50);
    const game::World& w = *rig.world;
    const glm::vec3 from(0, 0, 418), dir = glm::normalize(rig.targets.front().aimPoint() - from);
    for (auto _ : state) benchmark::DoNotOptimize(w.units().collision().raycastDefault(from, dir, 3000.0f));
}
BENCHMARK(TargetsAndShotgun_baseline);

} // namespace
