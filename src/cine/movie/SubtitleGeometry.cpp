#include "cine/movie/SubtitleGeometry.h"

#include "render/DebugText.h"
#include "ui/OverlayBatch.h"
#include "ui/UiResources.h"

#include <algorithm>

namespace qz::app {
namespace {

void glyphQuad(std::vector<sdl::Vertex2d>& out, float x, float y, float size, unsigned char byte, uint8_t grey) {
    const int code = (byte >= 32 && byte <= 126) ? byte : '?';
    const float u0 = float((code % 16) * 8) / float(render::kDebugFontWidth);
    const float v0 = float((code / 16 - 2) * 8) / float(render::kDebugFontHeight);
    const float u1 = u0 + 8.0f / float(render::kDebugFontWidth);
    const float v1 = v0 + 8.0f / float(render::kDebugFontHeight);
    const auto vertex = [&](float vx, float vy, float u, float v) {
        return sdl::Vertex2d{vx, vy, grey, grey, grey, 255, u, v};
    };
    const sdl::Vertex2d a = vertex(x, y, u0, v0), b = vertex(x + size, y, u1, v0),
                        c = vertex(x + size, y + size, u1, v1), d = vertex(x, y + size, u0, v1);
    out.insert(out.end(), {a, b, c, a, c, d});
}

/// `line` at (x, y) in units of `scale` pixels.
void debugLine(std::vector<sdl::Vertex2d>& out, std::string_view line, float x, float y, float scale, uint8_t grey) {
    for (size_t i = 0; i < line.size(); ++i)
        glyphQuad(out, (x + 8.0f * float(i)) * scale, y * scale, 8.0f * scale, static_cast<unsigned char>(line[i]),
                  grey);
}

} // namespace

std::vector<sdl::Vertex2d> fontSubtitleVertices(const UiResources& ui, int width, int height,
                                                std::string_view older, std::string_view newer) {
    OverlayBatch batch;
    batch.width = width;
    batch.height = height;
    batch.resources = &ui;
    batch.drawSubtitles(older, newer);
    std::vector<sdl::Vertex2d> out;
    out.reserve(batch.vertices.size());
    for (const OverlayVertex& v : batch.vertices)
        out.push_back({v.x, v.y, uint8_t(v.colour), uint8_t(v.colour >> 8), uint8_t(v.colour >> 16),
                       uint8_t(v.colour >> 24), v.u - 2.0f, v.v});
    return out;
}

std::vector<sdl::Vertex2d> debugSubtitleVertices(int width, int height, std::string_view older,
                                                 std::string_view newer) {
    const float s = std::max(1.0f, float(height) / 240.0f);
    std::vector<sdl::Vertex2d> out;
    const std::string_view lines[2] = {older, newer};
    for (int i = 0; i < 2; ++i) {
        const std::string_view line = lines[i];
        const float y = (352.0f + 22.0f * float(i)) / 480.0f * float(height) / s;
        const float x = (float(width) / s - 8.0f * float(line.size())) * 0.5f;
        debugLine(out, line, x + 1.0f / s, y + 1.0f / s, s, 0);
        debugLine(out, line, x, y, s, 255);
    }
    return out;
}

std::vector<uint8_t> debugFontRgba() {
    const std::vector<uint8_t> coverage = render::bakeDebugFont();
    std::vector<uint8_t> rgba(coverage.size() * 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 255;
        rgba[4 * i + 3] = coverage[i];
    }
    return rgba;
}

} // namespace qz::app
