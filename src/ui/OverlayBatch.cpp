#include "ui/OverlayBatch.h"

#include <utility>

namespace qz::app {
namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kClear = 0x00000000;
constexpr unsigned kRuleSprite = 105;
constexpr float kSolid = -1.0f; ///< u and v of a solid quad

} // namespace

void OverlayBatch::appendQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                              uint32_t leftColour, uint32_t rightColour) {
    // One resize per quad: six vertices written in place, the vector growing
    // at most once for all of them.
    const size_t at = vertices.size();
    vertices.resize(at + 6);
    OverlayVertex* q = vertices.data() + at;
    q[0] = {x0, y0, u0, v0, leftColour};
    q[1] = {x1, y0, u1, v0, rightColour};
    q[2] = {x1, y1, u1, v1, rightColour};
    q[3] = q[0];
    q[4] = q[2];
    q[5] = {x0, y1, u0, v1, leftColour};
}

void OverlayBatch::fillRect(uint32_t colour, float x, float y, float w, float h) {
    appendQuad(x, y, x + w, y + h, kSolid, kSolid, kSolid, kSolid, colour, colour);
}

void OverlayBatch::gradientRect(uint32_t leftColour, uint32_t rightColour, float x0, float y0, float x1, float y1) {
    appendQuad(x0, y0, x1, y1, kSolid, kSolid, kSolid, kSolid, leftColour, rightColour);
}

void OverlayBatch::image(unsigned page, uint32_t colour, float x, float y, float w, float h, float u0, float v0,
                         float u1, float v1) {
    const float offset = float(2 * page + 2);
    appendQuad(x, y, x + w, y + h, u0 + offset, v0, u1 + offset, v1, colour, colour);
}

void OverlayBatch::atlasImage(uint32_t colour, float x, float y, float w, float h, float u0, float v0, float u1,
                              float v1) {
    image(0, colour, x, y, w, h, u0, v0, u1, v1);
}

float OverlayBatch::canvasScale() const { return float(height) / kCanvasHeight; }

float OverlayBatch::canvasLeft() const { return (float(width) - kCanvasWidth * canvasScale()) / 2.0f; }

void OverlayBatch::canvasRect(uint32_t colour, float x, float y, float w, float h) {
    const float s = canvasScale();
    fillRect(colour, canvasLeft() + x * s, y * s, w * s, h * s);
}

void OverlayBatch::canvasSprite(unsigned id, uint32_t colour, float cx, float cy, float w, float h) {
    const SpriteRect* sprite = resources ? resources->sprite(id) : nullptr;
    if (!sprite) return;
    const float s = canvasScale();
    atlasImage(colour, canvasLeft() + (cx - w / 2.0f) * s, (cy - h / 2.0f) * s, w * s, h * s, sprite->u0, sprite->v0,
               sprite->u1, sprite->v1);
}

void OverlayBatch::canvasSpriteMirrored(unsigned id, bool mirrorX, bool mirrorY, float cx, float cy, float w,
                                        float h) {
    const SpriteRect* sprite = resources ? resources->sprite(id) : nullptr;
    if (!sprite) return;
    float u0 = sprite->u0, u1 = sprite->u1, v0 = sprite->v0, v1 = sprite->v1;
    if (mirrorX) std::swap(u0, u1);
    if (mirrorY) std::swap(v0, v1);
    const float s = canvasScale();
    atlasImage(kOpaqueWhite, canvasLeft() + (cx - w / 2.0f) * s, (cy - h / 2.0f) * s, w * s, h * s, u0, v0, u1, v1);
}

const SpriteRect* OverlayBatch::findSprite(unsigned id) const { return resources ? resources->sprite(id) : nullptr; }

void OverlayBatch::spriteAt(unsigned id, uint32_t colour, bool centred, float px, float py, float dx, float dy,
                            float scale) {
    if (const SpriteRect* sprite = findSprite(id)) placeSprite(*sprite, colour, centred, px, py, dx, dy, scale);
}

void OverlayBatch::placeSprite(const SpriteRect& sprite, uint32_t colour, bool centred, float px, float py, float dx,
                               float dy, float scale) {
    const float s = canvasScale();
    const float w = float(sprite.width) * scale * s;
    const float h = float(sprite.height) * scale * s;
    float x = px + dx * s;
    float y = py + dy * s;
    if (centred) {
        x -= w / 2.0f;
        y -= h / 2.0f;
    }
    atlasImage(colour, x, y, w, h, sprite.u0, sprite.v0, sprite.u1, sprite.v1);
}

void OverlayBatch::canvasBand(uint32_t colour, float y, float h, float solidHalf, float fadeHalf) {
    const float s = canvasScale();
    const float ox = canvasLeft();
    const auto px = [&](float cx) { return ox + cx * s; };
    const float y0 = y * s, y1 = (y + h) * s;
    const uint32_t clear = colour & 0x00FFFFFF;
    const float centre = kCanvasWidth / 2.0f;
    gradientRect(clear, colour, px(centre - fadeHalf), y0, px(centre - solidHalf), y1);
    gradientRect(colour, colour, px(centre - solidHalf), y0, px(centre + solidHalf), y1);
    gradientRect(colour, clear, px(centre + solidHalf), y0, px(centre + fadeHalf), y1);
}

void OverlayBatch::listPanel(float bottom) {
    const float s = canvasScale();
    const float ox = canvasLeft();
    const auto px = [&](float cx) { return ox + cx * s; };
    const float y0 = 110.0f * s, y1 = bottom * s;
    gradientRect(kClear, kOpaqueBlack, px(139.0f), y0, px(195.0f), y1);
    gradientRect(kOpaqueBlack, kOpaqueBlack, px(195.0f), y0, px(445.0f), y1);
    gradientRect(kOpaqueBlack, kClear, px(445.0f), y0, px(501.0f), y1);
    const SpriteRect* rule = resources ? resources->sprite(kRuleSprite) : nullptr;
    if (!rule) return;
    atlasImage(kOpaqueWhite, px(115.5f), 109.75f * s, 409.0f * s, 1.8f * s, rule->u0, rule->v0, rule->u1, rule->v1);
    canvasSpriteMirrored(kRuleSprite, false, false, 320.0f, bottom + 0.65f, 409.0f, 1.8f);
}

void OverlayBatch::dialogPanel() {
    canvasRect(0xFF423C10, 256.46667f, 270.19998f, 326.86667f, 0.93333334f);
    canvasRect(kOpaqueBlack, 256.46667f, 271.53333f, 326.86667f, 78.466675f);
}

} // namespace qz::app
