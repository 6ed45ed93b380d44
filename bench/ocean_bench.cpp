// The FFT ocean's one-time cost: building the initial spectra of both grids
// (61 440 entries, three cascades each) against a plain Phillips-spectrum
// fill of the same grids with the standard library's normal distribution.
#include "render/water/Ocean.h"

#include <benchmark/benchmark.h>
#include <glm/vec4.hpp>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

using namespace qz;

void BM_OceanCascades(benchmark::State& state) {
    for (auto _ : state) {
        render::ocean::Tables t = render::ocean::computeCascades();
        benchmark::DoNotOptimize(t.h0.data());
    }
}
BENCHMARK(BM_OceanCascades)->Unit(benchmark::kMillisecond);

/// One cascade of a textbook Phillips spectrum: Gaussian draws, the power
/// law with a wind term, a small-wave damping, then the packed conjugate of
/// h0(-k); one pass for the heights and one for the height variance.
void phillipsCascade(int n, double tile, std::mt19937& rng, std::vector<glm::vec4>& out) {
    constexpr double kPi = 3.14159265358979323846;
    std::normal_distribution<double> gauss;
    std::vector<std::complex<double>> h(size_t(n) * size_t(n));
    const double lp = 16.0 * 16.0 / 9.81;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double kx = (j <= n / 2 ? j : j - n) * 2 * kPi / tile;
            const double ky = (i <= n / 2 ? i : i - n) * 2 * kPi / tile;
            const double k = std::hypot(kx, ky);
            if (k == 0.0) continue;
            const double dir = kx / k;
            const double p = std::exp(-1.0 / (k * k * lp * lp)) / std::pow(k, 4) * dir * dir * std::exp(-0.08 * k * k);
            h[size_t(i * n + j)] = std::sqrt(0.5 * p) * std::complex<double>(gauss(rng), gauss(rng));
        }
    }
    double variance = 0.0;
    for (const auto& v : h) variance += 2.0 * std::norm(v);
    benchmark::DoNotOptimize(variance);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const auto a = h[size_t(i * n + j)];
            const auto b = h[size_t(((n - i) % n) * n + (n - j) % n)];
            out.emplace_back(float(a.real()), float(a.imag()), float(b.real()), float(-b.imag()));
        }
    }
}

void BM_OceanCascades_baseline(benchmark::State& state) {
    for (auto _ : state) {
        std::mt19937 rng(84);
        std::vector<glm::vec4> h0;
        h0.reserve(render::ocean::kH0Entries);
        for (int n : {128, 64})
            for (double tile : {240.0, 28.0, 11.3}) phillipsCascade(n, tile, rng, h0);
        benchmark::DoNotOptimize(h0.data());
    }
}
BENCHMARK(BM_OceanCascades_baseline)->Unit(benchmark::kMillisecond);

} // namespace
