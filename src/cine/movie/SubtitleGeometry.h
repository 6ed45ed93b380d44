#pragma once

// The triangles that draw a movie's two subtitle lines on the 2D renderer:
// in the game font through the overlay batch's layout, or in the 8 x 8
// debug font when there is no font.

#include "sdl/SdlRenderer2d.h"

#include <string_view>
#include <vector>

namespace qz::app {

struct UiResources;

/// The subtitle lines as the game draws them (OverlayBatch::drawSubtitles
/// for a `width` x `height` picture: older line first, each when not
/// empty), as vertices sampling the UI atlas: positions unchanged, colour
/// bytes from the packed colour, texture coordinates (u - 2, v).
std::vector<sdl::Vertex2d> fontSubtitleVertices(const UiResources& ui, int width, int height,
                                                std::string_view older, std::string_view newer);

/// The subtitle lines in the debug font (formats of render::bakeDebugFont,
/// one 8 x 8 cell per byte, '?' for bytes outside 32..126) for a `width` x
/// `height` picture: with s = max(1, height / 240), line i (0 older, 1
/// newer) at y = (352 + 22 i) / 480 x height / s and centred,
/// x = (width / s - 8 x bytes) / 2, in units of s pixels; each line in
/// opaque black at (x + 1/s, y + 1/s), then in opaque white at (x, y).
std::vector<sdl::Vertex2d> debugSubtitleVertices(int width, int height, std::string_view older,
                                                 std::string_view newer);

/// The debug font as an RGBA texture image (white, coverage as alpha),
/// render::kDebugFontWidth x render::kDebugFontHeight.
std::vector<uint8_t> debugFontRgba();

} // namespace qz::app
