#pragma once

// What the status text and the frame's 2D overlay keep from one drawn
// frame to the next (StatusOverlay.cpp, FrameOverlay.cpp).

#include "app/frame/FpsMeter.h"

#include <string>
#include <vector>

namespace qz::app {

/// The overlay's state across frames.
struct FrameOverlayState {
    FpsMeter fps;                   ///< the frame-rate meter
    std::vector<std::string> lines; ///< this frame's status lines, emptied every frame
};

} // namespace qz::app
