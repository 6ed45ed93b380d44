#include "render/water/Ocean.h"

#include "base/Angles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qz::render::ocean {
namespace {

constexpr double kGravity = 9.81;   // m/s^2
constexpr double kCutNone = 0.0;    // no short-wave cut

enum class Kind { Swell, Gravity, Chop };

/// One cascade's constants.
struct Cascade {
    Kind kind;
    double tile;     // m
    double wind;     // m/s (the chop spectrum ignores it)
    uint32_t seed;   // start of the cascade's random sequence
    double cut;      // short-wave cut length, m; kCutNone = none
};

constexpr std::array<Cascade, kCascades> kCascadeList{{
    {Kind::Swell, 240.0, 16.0, 84u, 1.09375},
    {Kind::Gravity, 28.0, 11.0, 601u, 1.09375},
    {Kind::Chop, 11.3, 12.5, 1907u, kCutNone},
}};

/// Four linear congruential steps ahead of `state`, turned into the radii
/// and angles of two Box-Muller draws; `state` ends on the fourth step.
struct Draws {
    double r1, theta1, r2, theta2;
};

uint32_t lcgStep(uint32_t s) { return 1664525u * s + 1013904223u; } // mod 2^32 by wrap-around

double unitOpen(uint32_t x) { return (double(x) + 1.0) / 4294967297.0; } // in (0, 1)

Draws draw(uint32_t& state) {
    const uint32_t s1 = lcgStep(state), s2 = lcgStep(s1), s3 = lcgStep(s2), s4 = lcgStep(s3);
    state = s4;
    return {std::sqrt(-2.0 * std::log(unitOpen(s1))), 2.0 * kPiDouble * unitOpen(s2),
            std::sqrt(-2.0 * std::log(unitOpen(s3))), 2.0 * kPiDouble * unitOpen(s4)};
}

double smooth(double t) { return t * t * (3.0 - 2.0 * t); } // 3t^2 - 2t^3 on [0, 1]

/// Amplitude of a swell or gravity entry at wave vector (kx, ky), |k| = k > 0.
double waveAmplitude(const Cascade& c, double kx, double ky, double k) {
    const double lp = c.wind * c.wind / kGravity;
    const double v = (0.35 * kx + 0.93675 * ky) / k;
    const double a = (-0.31 * kx + 0.95074 * ky) / k;
    const double u = (0.82 * kx + 0.5724 * ky) / k;
    const bool gravity = c.kind == Kind::Gravity;
    const double spread = gravity ? 0.72 * v * v + 0.24 + 0.26 * a * a + 0.18 * u * u
                                  : 1.06 * std::pow(v, 4) + 0.11 + 0.38 * std::pow(a, 4) + 0.18 * u * u;
    const double band = smooth(std::clamp((k - 0.3) / 0.4, 0.0, 1.0));
    const double k2 = k * k;
    const double p = std::exp(-1.0 / (k2 * lp * lp)) * spread * std::exp(-0.08 * k2) / (k2 * k2) *
                     (gravity ? band : 1.0 - band);
    double factor = 1.0;
    if (c.cut > 0.0) {
        const double q = (2.0 * kPiDouble / k - 4.0 * c.cut) / (4.0 * c.cut);
        factor = q < 0.0 ? 0.0 : q > 1.0 ? 1.0 : smooth(q);
    }
    const double gain = gravity ? 0.0024 : 3.2e-4;
    return std::sqrt(0.5 * p * factor) * gain;
}

/// Amplitude of a chop entry before the slope scaling; kN is the grid's
/// Nyquist wave number N pi / L.
double chopAmplitude(double kx, double ky, double k, double kN) {
    const double d = (0.33 * kx + 0.944 * ky) / k;
    const double p1 = std::max(0.0, (-0.28 * kx + 0.96 * ky) / k);
    const double p2 = std::max(0.0, (0.76 * kx + 0.6499 * ky) / k);
    const double taper = smooth(std::clamp((0.92 * kN - k) / (0.3 * kN), 0.0, 1.0));
    const double half = 0.5 * d + 0.5;
    const double k2 = k * k;
    const double p = taper * (0.48 * half * half + 0.26 + 0.2 * d * d + 0.14 * p1 * p1 + 0.12 * p2 * p2) *
                     std::exp(-0.26 / k2) * std::exp(-0.0011 * k2) / (k2 * k2) * 0.5;
    return std::sqrt(p);
}

/// One cascade's initial spectrum on an N x N grid, row-major.
struct Spectrum {
    std::vector<double> re, im;
    double slopeVariance = 0.0;  // sum of 2 (Re^2 + Im^2) k^2 before any scaling
    double heightSigma = 0.0;    // m, sqrt of sum 2 (Re^2 + Im^2) after the scaling
};

int signedIndex(int i, int n) { return i <= n / 2 ? i : i - n; }

Spectrum buildSpectrum(const Cascade& c, int n) {
    const size_t count = size_t(n) * size_t(n);
    Spectrum s{std::vector<double>(count, 0.0), std::vector<double>(count, 0.0)};
    const double step = 2.0 * kPiDouble / c.tile;
    const double kN = n * kPiDouble / c.tile;
    uint32_t state = c.seed;
    for (int i = 0; i < n; ++i) {
        const double ky = signedIndex(i, n) * step;
        for (int j = 0; j < n; ++j) {
            const double kx = signedIndex(j, n) * step;
            const double k = std::hypot(kx, ky);
            if (k == 0.0) continue;
            const Draws d = draw(state);
            if (i == n / 2 || j == n / 2) continue; // Nyquist: drawn, stored as zero
            const double amp = c.kind == Kind::Chop ? chopAmplitude(kx, ky, k, kN) : waveAmplitude(c, kx, ky, k);
            const size_t e = size_t(i) * size_t(n) + size_t(j);
            s.re[e] = amp * d.r1 * std::cos(d.theta1);
            s.im[e] = amp * d.r2 * std::cos(d.theta2);
            s.slopeVariance += 2.0 * (s.re[e] * s.re[e] + s.im[e] * s.im[e]) * k * k;
        }
    }
    if (c.kind == Kind::Chop && s.slopeVariance > 1e-12) {
        const double scale = 0.205 / std::sqrt(s.slopeVariance);
        for (size_t e = 0; e < count; ++e) {
            s.re[e] *= scale;
            s.im[e] *= scale;
        }
    }
    double heightVariance = 0.0;
    for (size_t e = 0; e < count; ++e) heightVariance += 2.0 * (s.re[e] * s.re[e] + s.im[e] * s.im[e]);
    s.heightSigma = std::sqrt(heightVariance);
    return s;
}

/// Appends (h0(k), conj h0(-k)) for every entry of `s`.
void appendPacked(std::vector<glm::vec4>& out, const Spectrum& s, int n) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const size_t e = size_t(i) * size_t(n) + size_t(j);
            const size_t m = size_t((n - i) % n) * size_t(n) + size_t((n - j) % n);
            out.emplace_back(float(s.re[e]), float(s.im[e]), float(s.re[m]), float(-s.im[m]));
        }
    }
}

/// Builds grid N's three cascades into `h0` and returns the grid's figures.
GridParams buildGrid(int n, std::vector<glm::vec4>& h0) {
    GridParams g;
    double slopeSum = 0.0;
    std::array<double, kCascades> sigma{};
    for (size_t c = 0; c < kCascadeList.size(); ++c) {
        const Spectrum s = buildSpectrum(kCascadeList[c], n);
        sigma[c] = s.heightSigma;
        if (kCascadeList[c].kind != Kind::Chop) slopeSum += 3.15 * std::sqrt(s.slopeVariance);
        appendPacked(h0, s, n);
    }
    const double lambda = std::min(2.24, 0.8 / std::max(0.64 * slopeSum, 1e-8));
    g.tile = {float(kCascadeList[0].tile), float(kCascadeList[1].tile), float(kCascadeList[2].tile)};
    g.choppiness = {float(lambda), float(lambda), 0.5f};
    g.amplitude = {0.64f, 0.64f, 1.0f};
    g.heightSigma = {float(0.64 * sigma[0]), float(0.64 * sigma[1]), float(sigma[2])};
    return g;
}

} // namespace

Tables computeCascades() {
    Tables t;
    t.h0.reserve(kH0Entries);
    t.grid128 = buildGrid(128, t.h0);
    t.grid64 = buildGrid(64, t.h0);
    return t;
}

const Tables& buildCascades() {
    static const Tables tables = computeCascades();
    return tables;
}

FrameParams frameParams(State& state, const FrameOptions& options) {
    const int n = options.waterDetail ? 128 : 64;
    const Tables& tables = buildCascades();
    const GridParams& g = n == 128 ? tables.grid128 : tables.grid64;

    const double time = double(options.time);
    const double elapsed = time - state.lastTime;
    const bool gridChanged = n != state.grid;
    // A time that is not a number restarts too, so that it cannot stick in
    // the state and the foam.
    const bool restart = state.lastTime < 0.0 || !std::isfinite(elapsed) || elapsed < 0.0 || elapsed > 1.0 ||
                         gridChanged;
    const double dt = restart ? -1.0 : std::min(elapsed, 0.2);

    if (gridChanged) {
        std::fprintf(stderr,
                     "qz: FFT ocean: %d^2 grid, %d cascades (%.0f / %.0f / %.1f m), choppiness %.2f, "
                     "height RMS %.2f / %.3f m\n",
                     n, kCascades, double(g.tile[0]), double(g.tile[1]), double(g.tile[2]),
                     double(g.choppiness[0]), double(g.heightSigma[0]), double(g.heightSigma[1]));
    }
    state.grid = n;
    state.lastTime = time;

    double loop = std::fmod(time, kLoopSeconds);
    if (loop < 0.0) loop += kLoopSeconds;
    float loopTime = float(loop);
    // A remainder just below 512 can round up to 512 itself; that is 0.
    if (!(loopTime < float(kLoopSeconds))) loopTime = 0.0f;

    FrameParams p;
    p.cfg = glm::ivec4(0, n, n == 128 ? 7 : 6, kCascades);
    p.par = glm::vec4(loopTime, float(dt), dt > 0.0 ? float(std::exp(-dt / 3.0)) : 1.0f, 4.8f);
    for (size_t c = 0; c < p.cas.size(); ++c)
        p.cas[c] = glm::vec4(g.tile[c], g.choppiness[c], g.amplitude[c], g.heightSigma[c]);
    return p;
}

} // namespace qz::render::ocean
