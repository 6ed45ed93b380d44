#pragma once

#include <cstdint>

namespace qz::app {

/// The frame-rate meter of the status overlay: counts drawn frames over
/// windows of at least half a second of the loop clock and, when a window
/// closes, turns them into the rendered rate and the presented rate (the
/// rendered frames plus the frames the renderer generated in between).
struct FpsMeter {
    int32_t frames = 0;          ///< frames drawn since the window began
    uint64_t windowStart = 0;    ///< nanoseconds, the loop clock at the window's start
    uint64_t lastGenerated = 0;  ///< the renderer's generated-frame count at the last window end
    double renderedRate = 0.0;   ///< frames per second; 0 until the first window closes
    double presentedRate = 0.0;  ///< frames per second, generated frames included

    /// Length of a window, nanoseconds.
    static constexpr uint64_t kWindowNs = 500'000'000;

    /// Counts one frame drawn at `nowNs`. When the window is at least
    /// kWindowNs old, `generated()` (a callable giving the renderer's
    /// generated-frame count) is read once, the two rates are set and a
    /// new window starts at `nowNs`. A generated count below the last one
    /// (a new renderer) counts no extra frames.
    template <typename Generated>
    void frame(uint64_t nowNs, Generated&& generated) {
        ++frames;
        const uint64_t elapsed = nowNs - windowStart;
        if (nowNs < windowStart || elapsed < kWindowNs) return;
        close(elapsed, uint64_t(generated()));
        windowStart = nowNs;
    }

private:
    void close(uint64_t elapsedNs, uint64_t generated);
};

} // namespace qz::app
