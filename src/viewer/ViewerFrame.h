#pragma once

#include "render/RenderCommon.h"
#include "settings/ResolvedGraphics.h"

#include <cstdint>

namespace qz::viewer {

/// The viewer's keyboard toggles.
struct ViewerToggles {
    bool lighting = true;      ///< L
    bool cullBackFaces = true; ///< C
};

/// The frame options of one viewer frame (without the overlay and debug
/// lines, which the caller points at): the toggles, the resolved graphics
/// choices, the water debug view, the time `frameIndex` / 60 seconds, rain
/// at 0.8 or snow at 1.0 when the weather resolved to one of them, and the
/// precipitation slant (0.1, 0.25).
render::FrameOptions viewerFrameOptions(const app::ResolvedGraphics& graphics, const ViewerToggles& toggles,
                                        int32_t waterDebug, int32_t frameIndex);

} // namespace qz::viewer
