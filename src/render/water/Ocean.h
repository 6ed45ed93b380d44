#pragma once

#include "render/RenderCommon.h"

#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <vector>

// The FFT ocean's CPU side: three cascades of initial wave spectra (a 240 m
// swell, a 28 m gravity band and an 11.3 m chop tile) for a 128 x 128 and a
// 64 x 64 grid, built once per process, and the per-frame parameters of the
// compute shader "shaders/ocean.comp", which evolves, transforms and
// assembles them on the GPU every frame.

namespace qz::render::ocean {

/// Most anisotropic filtering the ocean texture is sampled with.
inline constexpr int kMaxAniso = 8;
/// Seconds after which the ocean repeats exactly: every angular frequency
/// is a whole multiple of 2 pi / kLoopSeconds.
inline constexpr double kLoopSeconds = 512.0;
/// Byte offset in Tables::h0 where the 64-grid part starts (3 x 128^2 vec4).
inline constexpr size_t kGrid64ByteOffset = 786432;

/// Number of cascades of each grid.
inline constexpr int kCascades = 3;
/// Entries of Tables::h0: 3 x 128^2 + 3 x 64^2.
inline constexpr size_t kH0Entries = 61440;

/// Figures of one grid, per cascade 0 (swell), 1 (gravity), 2 (chop).
struct GridParams {
    std::array<float, 3> tile{};        ///< tile width, metres (240, 28, 11.3)
    std::array<float, 3> choppiness{};  ///< horizontal displacement factor (lambda, lambda, 0.5)
    std::array<float, 3> amplitude{};   ///< height factor (0.64, 0.64, 1)
    std::array<float, 3> heightSigma{}; ///< height RMS after the amplitude factor, metres
};

/// The static tables.
struct Tables {
    /// Initial spectra, kH0Entries vec4: grid 128 cascades 0, 1, 2, then grid
    /// 64 cascades 0, 1, 2, each N^2 entries row-major (row = y index). Entry
    /// (i, j) = (Re h0(k), Im h0(k), Re h0(-k), -Im h0(-k)) where -k is the
    /// entry ((N - i) mod N, (N - j) mod N). k = 0 and the Nyquist row and
    /// column (index N/2) are zero.
    std::vector<glm::vec4> h0;
    GridParams grid128; ///< figures of the 128 grid
    GridParams grid64;  ///< figures of the 64 grid
};

/// The static tables, built on first use (thread-safe function-local
/// static) by computeCascades, then shared until program exit.
const Tables& buildCascades();

/// Builds the tables afresh, in double precision (what buildCascades keeps;
/// about a million transcendental calls, so callers other than
/// buildCascades are measurements and tests).
Tables computeCascades();

/// Ocean state kept by each renderer between frames.
struct State {
    double lastTime = -1.0; ///< time of the previous frame, seconds; negative = none yet
    int grid = 0;           ///< grid of the previous frame (64 or 128); anything else = none yet
};

/// The compute shader's parameters: the push-constant block `Push` on
/// Vulkan; uniforms uCfg (location 0), uPar (location 1), uCas[3]
/// (location 2) on OpenGL. 80 bytes.
struct FrameParams {
    /// (pass, N, log2 N, cascades): pass 0 here (the back end sets it per
    /// dispatch), N 128 or 64 (for the mip and up passes the destination
    /// width), log2 N 7 or 6, cascades 3.
    glm::ivec4 cfg{0};
    /// (loop time in [0, 512) s, foam time step s (-1 restart, 0 hold),
    /// foam decay factor, foam source gain 4.8).
    glm::vec4 par{0.0f};
    /// Per cascade: (tile m, choppiness, amplitude, height sigma m).
    std::array<glm::vec4, 3> cas{};
};
static_assert(sizeof(FrameParams) == 80);

/// This frame's compute parameters: the grid is 128 with
/// `options.waterDetail`, else 64; `options.time` drives the loop time and
/// the foam step. Updates `state` and, whenever the grid changes (the first
/// call always), logs the grid line "qz: FFT ocean: ..." on stderr.
FrameParams frameParams(State& state, const FrameOptions& options);

} // namespace qz::render::ocean
