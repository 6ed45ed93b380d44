// The player's movement step on a large level.
// - PlayerTick/500: Player::tick of a player running circles over a gently
//   rolling ground of 200,000 triangles with 500 markup items around it
//   (ledges, beams, poles, rails and water items, whose searches the ground
//   states run every tick).
// - PlayerTick/0: the same without markup; the ratio of the two is the cost
//   of the markup searches.
// - PlayerFall/500 and /0: one tick of a player falling high above the
//   same ground, through the catch searches of a falling player (beams, pole
//   tops, ledges, poles, rails) over the 500 items, and without them.
// - PlayerSwim/500 and /0: one tick of a player swimming at the surface of a
//   water volume over the ground, with the 500 items and with the volume
//   alone.
// The counter "of_step" is one tick's time as a share of the 1/60 s step
// (goal: at most 1 %, 10m as the report prints it).
#include "collision/CollisionMesh.h"
#include "formats/anim/Clip.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Player.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

using namespace qz;

constexpr int kCellsX = 400;
constexpr int kCellsY = 250; // 2 x 400 x 250 = 200,000 triangles
constexpr float kCell = 50.0f;

float groundZ(float x, float y) { return 20.0f * std::sin(x * 0.002f) * std::cos(y * 0.003f); }

collision::CollisionMesh rollingGround(int markups) {
    collision::CollisionMesh m;
    for (int j = 0; j <= kCellsY; ++j)
        for (int i = 0; i <= kCellsX; ++i) {
            const float x = float(i) * kCell, y = float(j) * kCell;
            m.vertices.push_back({x, y, groundZ(x, y)});
        }
    const auto at = [](int i, int j) { return uint32_t(j * (kCellsX + 1) + i); };
    for (int j = 0; j < kCellsY; ++j)
        for (int i = 0; i < kCellsX; ++i) {
            m.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), 0, 0x01, 0, 0, 0});
            m.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1), 0, 0x01, 0, 0, 0});
        }
    m.buildBih();
    static constexpr std::array<uint8_t, 5> kKinds = {1, 14, 4, 8, 10};
    for (int k = 0; k < markups; ++k) {
        formats::MarkupItem item;
        item.kind = kKinds[size_t(k) % kKinds.size()];
        const float x = 500.0f + float(k % 25) * 700.0f, y = 500.0f + float(k / 25) * 550.0f;
        for (int p = 0; p < 4; ++p) item.points.push_back({x + 120.0f * float(p), y + 40.0f * float(p % 2), 300.0f});
        m.markups.push_back(std::move(item));
    }
    return m;
}

game::AnimLibrary runLibrary() {
    game::AnimLibrary lib;
    for (const char* name : {"ng_idle", "ng_run", "ng_run_start"}) {
        anim::Clip c;
        c.frameCount = 30;
        c.frameTicks = 100;
        c.tracks.resize(1);
        const float speed = std::string_view(name) == "ng_idle" ? 0.0f : 900.0f;
        for (int i = 0; i < 30; ++i) c.tracks[0].channels[7].push_back(-speed * float(i + 1) / 30.0f);
        lib.clips.emplace(name, std::move(c));
    }
    return lib;
}

benchmark::Counter stepShare() {
    return benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlayerTick(benchmark::State& state) {
    const collision::CollisionMesh mesh = rollingGround(int(state.range(0)));
    const game::AnimLibrary lib = runLibrary();
    game::Player player(&mesh, &lib, game::PlayerTuning{});
    const glm::vec2 centre(10000.0f, 6250.0f);
    player.resetAt(centre + glm::vec2(3000.0f, 0.0f), 100.0f, 1.5707964f);
    int64_t k = 0;
    for (auto _ : state) {
        // Circles of 3000 around the centre: the stick leads the heading.
        const float a = float(++k) * (900.0f / 3000.0f / 60.0f) + 1.7f;
        player.tick(game::Actions{}, {std::cos(a), std::sin(a)}, 1.0f / 60.0f);
        if (player.current.state > 4) player.resetAt(centre + glm::vec2(3000.0f, 0.0f), 100.0f, 1.5707964f);
        benchmark::DoNotOptimize(player.current.position);
    }
    state.counters["of_step"] = stepShare();
}

} // namespace

BENCHMARK(BM_PlayerTick)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

namespace {

/// Runs ticks of a player that starts every tick from `start`.
void tickFrom(benchmark::State& state, const collision::CollisionMesh& mesh, const game::PlayerState& start,
              glm::vec2 stick) {
    const game::AnimLibrary lib = runLibrary();
    game::Player player(&mesh, &lib, game::PlayerTuning{});
    for (auto _ : state) {
        player.current = start;
        player.tick(game::Actions{}, stick, 1.0f / 60.0f);
        benchmark::DoNotOptimize(player.current.position);
    }
    state.counters["of_step"] = stepShare();
}

void BM_PlayerFall(benchmark::State& state) {
    const collision::CollisionMesh mesh = rollingGround(int(state.range(0)));
    game::PlayerState start;
    start.state = qz::game::player_state::kFall;
    start.position = {10000.0f, 6250.0f, 2500.0f};
    start.velocity = {300.0f, 100.0f, -800.0f};
    start.fallStartZ = 3000.0f;
    start.clip = "NG_InAir_Feet_Forward_stage3";
    tickFrom(state, mesh, start, {0.5f, 0.2f});
}

void BM_PlayerSwim(benchmark::State& state) {
    collision::CollisionMesh mesh = rollingGround(int(state.range(0)));
    formats::MarkupItem water;
    water.kind = 10;
    water.points = {{0.0f, 0.0f, -1000.0f}, {20000.0f, 12500.0f, 1000.0f}};
    mesh.markups.push_back(std::move(water));
    game::PlayerState start;
    start.state = qz::game::player_state::kSwimSurface;
    start.waterIndex = int32_t(mesh.markups.size() - 1);
    start.position = {10000.0f, 6250.0f, 1000.0f - 44.1f};
    start.velocity = {900.0f, 0.0f, 0.0f};
    start.clip = "swim_surface_fast_forward";
    tickFrom(state, mesh, start, {1.0f, 0.0f});
}

} // namespace

BENCHMARK(BM_PlayerFall)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayerSwim)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);
