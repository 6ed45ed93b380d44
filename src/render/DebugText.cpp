#include "render/DebugText.h"

#include <array>

namespace qz::render {
namespace {

/// Row bytes of the glyphs of codes 32..126, top row first, most
/// significant bit leftmost.
constexpr uint8_t kGlyphRows[] = {
#include "DebugFontGlyphs.inc"
};
static_assert(sizeof(kGlyphRows) == 95 * 8);

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kHighlight = 0xFF40C0FFu; // bytes 255, 192, 64, 255
constexpr uint32_t kBoxColour = 0xA0000000u; // bytes 0, 0, 0, 160

void quad(std::vector<OverlayVertex>& out, float x0, float y0, float x1, float y1, float u0,
          float v0, float u1, float v1, uint32_t colour) {
    const OverlayVertex a{x0, y0, u0, v0, colour}, b{x1, y0, u1, v0, colour},
        c{x1, y1, u1, v1, colour}, d{x0, y1, u0, v1, colour};
    out.insert(out.end(), {a, b, c, a, c, d});
}

} // namespace

std::vector<uint8_t> bakeDebugFont() {
    std::vector<uint8_t> atlas(kDebugFontWidth * kDebugFontHeight, 0);
    for (int code = 32; code <= 126; ++code) {
        const int x = (code % 16) * 8, y = (code / 16 - 2) * 8;
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = kGlyphRows[(code - 32) * 8 + row];
            for (int col = 0; col < 8; ++col)
                if (bits & (0x80 >> col)) atlas[(y + row) * kDebugFontWidth + x + col] = 255;
        }
    }
    return atlas;
}

std::vector<OverlayVertex> overlayTextVertices(Viewport viewport, std::span<const std::string> lines,
                                               std::span<const OverlayVertex> batch) {
    std::vector<OverlayVertex> out(batch.begin(), batch.end());
    const int scale = viewport.height < 1600 ? 1 : viewport.height / 800;
    const float c = float(scale);
    float y = 4.0f * c;
    for (const std::string& full : lines) {
        std::string_view line = full;
        uint32_t colour = kWhite;
        if (!line.empty() && line.front() == '!') {
            line.remove_prefix(1);
            colour = kHighlight;
        }
        quad(out, 2.0f * c, y - c, float(line.size()) * 8.0f * c + 6.0f * c, y + 9.0f * c, -1.0f,
             -1.0f, -1.0f, -1.0f, kBoxColour);
        float x = 4.0f * c;
        for (unsigned char ch : line) {
            const int code = (ch >= 32 && ch <= 126) ? ch : '?';
            const float u = float((code & 15) * 8) / 128.0f;
            const float v = float((code >> 4) * 8 - 16) / 48.0f;
            quad(out, x, y, x + 8.0f * c, y + 8.0f * c, u, v, u + 0.0625f, v + 1.0f / 6.0f, colour);
            x += 8.0f * c;
        }
        y += 10.0f * c;
    }
    return out;
}

} // namespace qz::render
