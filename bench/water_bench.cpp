// The ripple field's step: one 1/60 s step of the 256 x 256 field against
// the same stencil as a plain scalar loop over two-dimensional indices
// (the goal is a ratio below 1), and the worst tick's 15 steps, whose
// time as a share of the 1/60 s tick the benchmark reports.
#include "game/world/water/WaterSim.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using qz::game::WaterSim;

WaterSim field() {
    WaterSim s;
    for (size_t i = 0; i < WaterSim::kCells; ++i) {
        s.height_[i] = float((i * 7919) % 97) * 0.01f - 0.5f;
        s.previous_[i] = float((i * 104729) % 89) * 0.01f - 0.45f;
        s.stepMask_[i] = (i % 37 == 0) ? 0.0f : 1.0f;
    }
    return s;
}

/// The step written the plain way: per row and column, each neighbour read
/// through its (row, column) index, no rotation (copies back instead).
void plainStep(std::vector<float>& h, std::vector<float>& p, const std::vector<float>& d, std::vector<float>& o) {
    constexpr int n = int(WaterSim::kSide);
    const auto at = [](int r, int c) { return size_t(r) * n + size_t(c); };
    for (int c = 0; c < n; ++c) o[at(0, c)] = o[at(n - 1, c)] = 0.0f;
    for (int r = 1; r < n - 1; ++r)
        for (int c = 0; c < n; ++c) {
            const size_t i = at(r, c);
            const float v = h[i] - p[i];
            float lap = 0.0f, vlap = 0.0f;
            const size_t ns[4] = {at(r - 1, c), c > 0 ? at(r, c - 1) : i - 1, c < n - 1 ? at(r, c + 1) : i + 1,
                                  at(r + 1, c)};
            for (const size_t k : ns) {
                lap += d[k] * (h[k] - h[i]);
                vlap += d[k] * ((h[k] - p[k]) - v);
            }
            o[i] = (h[i] + 0.9583333f * v + 0.11111112f * lap + 0.005f * vlap - 0.0001f * h[i]) * d[i];
        }
    p = h;
    h = o;
}

void BM_RippleStep(benchmark::State& state) {
    WaterSim s = field();
    for (auto _ : state) {
        s.step();
        benchmark::DoNotOptimize(s.height_.data());
    }
}
BENCHMARK(BM_RippleStep);

void BM_RippleStepPlainLoop(benchmark::State& state) {
    WaterSim s = field();
    for (auto _ : state) {
        plainStep(s.height_, s.previous_, s.stepMask_, s.scratch_);
        benchmark::DoNotOptimize(s.height_.data());
    }
}
BENCHMARK(BM_RippleStepPlainLoop);

/// The worst tick: 15 steps (a 0.25 s backlog); the counter "tick_share"
/// is their time over 1/60 s.
void BM_RippleWorstTick(benchmark::State& state) {
    WaterSim s = field();
    for (auto _ : state)
        for (int k = 0; k < 15; ++k) {
            s.step();
            benchmark::DoNotOptimize(s.height_.data());
        }
    state.counters["tick_share"] =
        benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RippleWorstTick);

} // namespace
