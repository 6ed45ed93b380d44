#include "render/camera/Scissor.h"

#include <cmath>

namespace qz::render {
namespace {

// Both edges are also held inside [0, size] (NaN counting as 0): a low
// edge above the size or a high edge below 0 yields an empty box either way,
// and the conversion to int stays defined for any input.
int32_t clampedEdge(double e, int32_t size) {
    return int32_t(std::fmin(double(size), std::fmax(0.0, e)));
}

/// floor((v + 1) / 2 x size) - 1, not below 0.
int32_t lowEdge(float v, int32_t size) {
    return clampedEdge(std::floor((double(v) + 1.0) * 0.5 * size) - 1.0, size);
}

/// ceil((v + 1) / 2 x size) + 1, not above size.
int32_t highEdge(float v, int32_t size) {
    return clampedEdge(std::ceil((double(v) + 1.0) * 0.5 * size) + 1.0, size);
}

} // namespace

ScissorBox scissorFromNdc(int32_t width, int32_t height, bool flipY, float x0, float y0, float x1,
                          float y1) {
    int32_t ylo = lowEdge(y0, height);
    int32_t yhi = highEdge(y1, height);
    if (flipY) {
        const int32_t mirroredLo = height - yhi;
        yhi = height - ylo;
        ylo = mirroredLo;
    }
    if (!(x0 < x1) || !(y0 < y1)) return {};
    const int32_t xlo = lowEdge(x0, width);
    const int32_t xhi = highEdge(x1, width);
    if (xlo < xhi && ylo < yhi) return {xlo, ylo, xhi - xlo, yhi - ylo};
    return {};
}

} // namespace qz::render
