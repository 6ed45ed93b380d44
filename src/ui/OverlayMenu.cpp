#include "ui/OverlayBatch.h"

#include "formats/text/LocalText.h"

#include <algorithm>
#include <cmath>

namespace qz::app {
namespace {

constexpr float kSolid = -1.0f;

} // namespace

void OverlayBatch::footerHints(const formats::LocalText& text, const FooterHint* hints, size_t count) {
    constexpr unsigned kRuleSprite = 105;
    constexpr uint32_t kRuleColour = 0xFF8C692B;
    constexpr float kRuleWidth = 686.08f, kRuleHeight = 1.8f;
    for (const float top : {431.1f, 449.6f})
        canvasSprite(kRuleSprite, kRuleColour, 320.0f, top + kRuleHeight / 2.0f, kRuleWidth, kRuleHeight);
    for (size_t i = 0; i < count; ++i) footerLabel(text.get(hints[i].textId), hints[i].x);
}

void appendTriangle(OverlayBatch& batch, uint32_t colour, std::array<float, 2> p0, std::array<float, 2> p1,
                    std::array<float, 2> p2) {
    batch.vertices.push_back({p0[0], p0[1], kSolid, kSolid, colour});
    batch.vertices.push_back({p1[0], p1[1], kSolid, kSolid, colour});
    batch.vertices.push_back({p2[0], p2[1], kSolid, kSolid, colour});
}

void appendLine(OverlayBatch& batch, uint32_t colour, std::array<float, 2> a, std::array<float, 2> b, float width) {
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float length = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
    const float nx = -dy / length * width / 2.0f, ny = dx / length * width / 2.0f;
    const std::array<float, 2> aMinus{a[0] - nx, a[1] - ny}, aPlus{a[0] + nx, a[1] + ny};
    const std::array<float, 2> bMinus{b[0] - nx, b[1] - ny}, bPlus{b[0] + nx, b[1] + ny};
    appendTriangle(batch, colour, aMinus, bPlus, bMinus);
    appendTriangle(batch, colour, aMinus, bPlus, aPlus);
}

} // namespace qz::app
