#pragma once

#include <cstdint>

namespace qz::render {

/// A pixel scissor box; all zero means nothing is to be drawn.
struct ScissorBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const ScissorBox&) const = default;
};

/// The pixel box covering the NDC rectangle (x0, y0)..(x1, y1) of a
/// `width` x `height` target with one spare pixel on every side, clamped to
/// the target. `flipY` mirrors the rows for targets whose row 0 is the top.
ScissorBox scissorFromNdc(int32_t width, int32_t height, bool flipY, float x0, float y0, float x1,
                          float y1);

} // namespace qz::render
