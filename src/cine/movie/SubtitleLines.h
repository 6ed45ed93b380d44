#pragma once

// The two subtitle lines of a playing movie.

#include <string>
#include <string_view>

namespace qz::app {

/// The older line above and the newer one below. A new line pushes the
/// newer one up; after 90 ticks of 1/30 s without a new line the newer one
/// moves up on its own. A line so stays 3 s below and 3 s above unless
/// newer lines push it on sooner.
struct SubtitleLines {
    /// Ticks (1/30 s) a line waits before it moves up.
    static constexpr double kHoldTicks = 90.0;

    std::string older;      ///< drawn above; may be empty
    std::string newer;      ///< drawn below; may be empty
    double countdown = 0.0; ///< ticks until the newer line moves up

    /// Shows a cue: each non-empty piece of `text` between line feeds, in
    /// order, becomes the newer line (the previous newer line, when not
    /// empty, moving up) and restarts the countdown.
    void show(std::string_view text);
    /// Counts `ticks` down; at 0 or below the newer line moves up, the
    /// newer line empties and the countdown restarts.
    void advance(double ticks);
};

} // namespace qz::app
