#include "app/menu/MenuPaint.h"

#include "base/Angles.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qz::app::paint {

uint32_t alphaOf(float amount) { return uint32_t(std::lround(255.0f * std::clamp(amount, 0.0f, 1.0f))); }

void centredText(OverlayBatch& batch, std::string_view s, uint32_t colour, float cx, float y, float scale,
                 float spacing) {
    batch.drawText(s, colour, cx - batch.measureText(s, scale, spacing) / 2.0f, y, scale, spacing);
}

void rightText(OverlayBatch& batch, std::string_view s, uint32_t colour, float right, float y, float scale,
               float spacing) {
    batch.drawText(s, colour, right - batch.measureText(s, scale, spacing), y, scale, spacing);
}

void sprite(OverlayBatch& batch, unsigned id, uint32_t colour, float cx, float cy, float w, float h, bool mirrorX,
            bool mirrorY) {
    const SpriteRect* rect = batch.resources ? batch.resources->sprite(id) : nullptr;
    if (!rect) return;
    float u0 = rect->u0, u1 = rect->u1, v0 = rect->v0, v1 = rect->v1;
    if (mirrorX) std::swap(u0, u1);
    if (mirrorY) std::swap(v0, v1);
    const float s = batch.canvasScale();
    batch.atlasImage(colour, batch.canvasLeft() + (cx - w / 2.0f) * s, (cy - h / 2.0f) * s, w * s, h * s, u0, v0, u1,
                     v1);
}

void ring(OverlayBatch& batch, uint32_t colour, float cx, float cy, float inner, float outer, int segments) {
    const float s = batch.canvasScale(), ox = batch.canvasLeft();
    const auto at = [&](float radius, int j) {
        const double angle = double(j) * 2.0 * kPiDouble / double(segments);
        return std::array<float, 2>{ox + (cx + radius * float(std::cos(angle))) * s,
                                    (cy + radius * float(std::sin(angle))) * s};
    };
    for (int j = 0; j < segments; ++j) {
        const auto o0 = at(outer, j), o1 = at(outer, j + 1);
        if (inner <= 0.0f) {
            appendTriangle(batch, colour, {ox + cx * s, cy * s}, o0, o1);
            continue;
        }
        const auto i0 = at(inner, j), i1 = at(inner, j + 1);
        appendTriangle(batch, colour, i0, o0, o1);
        appendTriangle(batch, colour, i0, o1, i1);
    }
}

} // namespace qz::app::paint
