#pragma once

#include "render/RendererChoice.h"

namespace qz::viewer {

/// The qz-viewer program: parses the command line, answers an animation
/// query or opens a window with a renderer made by `factory` (through
/// `qz::render::chooseRenderer`), loads the scene and runs the fly camera
/// over it until the window is closed, Escape is pressed or the frame
/// limit is reached, writing the screenshot on the last frame.
///
/// Returns the exit status: 0 after a normal end or an animation list, 1
/// when the window, the renderer's start-up, the screenshot or the chosen
/// animation fails, 2 for a rejected command line (usage printed) or a
/// failed animation query, 77 when there is no display or the requested
/// renderer is unavailable. Diagnostics go to standard error, each line
/// beginning "qz-viewer: ".
int runViewer(int argc, char** argv, const render::RendererFactory& factory);

} // namespace qz::viewer
