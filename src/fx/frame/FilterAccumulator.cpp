#include "fx/frame/FilterAccumulator.h"

#include <algorithm>
#include <cmath>

namespace qz::fx {

namespace {

// Nearest integer, halves away from zero.
int nearest(float v) { return int(std::lround(v)); }

uint8_t saturatingAdd(uint8_t a, int b) { return uint8_t(std::clamp(int(a) + b, 0, 255)); }

} // namespace

void FilterAccumulator::add(const FilterResource& r, float x) {
    weight += x;
    fogStartOffset += r.fogStartOffset * x;
    fogEndOffset += r.fogEndOffset * x;
    for (int i = 0; i < 3; ++i)
        colour[size_t(i)] = saturatingAdd(colour[size_t(i)], nearest(float((r.shadeColour >> (8 * i)) & 0xFF) * x));
    for (size_t i = 0; i < 256; ++i) curve[i] = saturatingAdd(curve[i], nearest(float(r.shadeCurve[i]) * x));
}

void FilterAccumulator::add(const FilterAccumulator& other) {
    weight += other.weight;
    fogStartOffset += other.fogStartOffset;
    fogEndOffset += other.fogEndOffset;
    for (size_t i = 0; i < colour.size(); ++i) colour[i] = saturatingAdd(colour[i], other.colour[i]);
    for (size_t i = 0; i < curve.size(); ++i) curve[i] = saturatingAdd(curve[i], other.curve[i]);
}

render::ShadeParams FilterAccumulator::apply(const float base[5]) const {
    const float a = std::clamp(1.0f - weight, 0.0f, 1.0f);
    render::ShadeParams out;
    for (size_t i = 0; i < 3; ++i)
        out.colour[int(i)] = float(std::min(255, int(colour[i]) + nearest(255.0f * base[i] * a))) / 255.0f;
    for (size_t i = 0; i < 256; ++i) out.curve[i] = uint8_t(std::min(255, int(curve[i]) + nearest(float(i) * a)));
    out.fogStart = base[3] * a + fogStartOffset;
    out.fogEnd = std::min(base[4], fogEndOffset + a * base[4]);
    if (out.fogEnd - out.fogStart < 1.0f) out.fogEnd = out.fogStart + 1.0f;
    return out;
}

} // namespace qz::fx
