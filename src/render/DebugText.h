#pragma once

#include "render/RenderCommon.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qz::render {

/// Size of the debug font atlas: 16 x 6 cells of 8 x 8 texels.
inline constexpr int kDebugFontWidth = 128;
inline constexpr int kDebugFontHeight = 48;

/// The debug font atlas: 128 x 48 coverage bytes (0 or 255), rows top
/// first. Code c (32..126) sits at x = (c mod 16) x 8, y = (c div 16 - 2) x 8;
/// the cell of code 127 is empty. The glyphs are those of the 8 x 8 console
/// font converted at build time.
std::vector<uint8_t> bakeDebugFont();

/// The overlay vertices of a frame: a copy of `batch` (the 2D batch),
/// followed by a background box and one glyph quad per character for each
/// of `lines`, top left. A line starting with "!" drops that character and
/// is drawn in orange instead of white.
std::vector<OverlayVertex> overlayTextVertices(Viewport viewport, std::span<const std::string> lines,
                                               std::span<const OverlayVertex> batch);

} // namespace qz::render
