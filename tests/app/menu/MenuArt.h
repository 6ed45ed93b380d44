#pragma once

// Synthetic UI art, a LocalText table and a sprite finder for the painter
// tests.

#include "formats/text/LocalText.h"
#include "support/archive/LocalText.h"
#include "ui/OverlayBatch.h"
#include "ui/UiResources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace qz::app::menu_art {

/// UI art with every sprite the menus use, each a 16 x 16 cell of its own
/// (sprite id i at column i mod 64, row i / 64), and a font with the
/// letters A..Z and digits (width 6, extra advance 1, scale 0.5).
inline UiResources art() {
    UiResources r;
    r.atlas.width = 2048;
    r.atlas.height = 1024;
    for (uint32_t id = 1; id < 720; ++id) {
        const float x = float(id % 64) * 16.0f, y = float(id / 64) * 16.0f;
        r.sprites[id] = SpriteRect{x / 2048.0f, y / 1024.0f, (x + 16.0f) / 2048.0f, (y + 16.0f) / 1024.0f, 16, 16};
    }
    r.font.page0Texture = 1;
    r.font.cellHeight = 12;
    r.font.extraAdvance = 1;
    r.font.scaleX = 0.5f;
    r.font.scaleY = 0.5f;
    for (char32_t c = 32; c < 127; ++c) r.font.glyphs[c] = Glyph{6, 0, 0, 0};
    return r;
}

inline formats::LocalText texts() {
    testkit::LocalsFile file;
    file.strings.resize(1300);
    for (size_t i = 0; i < file.strings.size(); ++i) file.strings[i] = "T" + std::to_string(i);
    file.strings[121] = "PAGES  SELECT";
    return formats::parseLocalText(testkit::writeLocals(file));
}

/// Where sprite `id` was drawn: the first quad sampling its cell.
inline std::optional<std::array<float, 4>> spriteQuad(const OverlayBatch& batch, unsigned id) {
    const SpriteRect& rect = batch.resources->sprites.at(id);
    const float lo = std::min(rect.u0, rect.u1) + 2.0f, hi = std::max(rect.u0, rect.u1) + 2.0f;
    for (size_t i = 0; i + 5 < batch.vertices.size(); i += 6) {
        const OverlayVertex& a = batch.vertices[i];
        const OverlayVertex& c = batch.vertices[i + 2];
        const float u0 = std::min(a.u, c.u), u1 = std::max(a.u, c.u);
        if (std::fabs(u0 - lo) < 1e-6f && std::fabs(u1 - hi) < 1e-6f && std::fabs(std::min(a.v, c.v) - rect.v0) < 1e-6f)
            return std::array<float, 4>{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x),
                                        std::max(a.y, c.y)};
    }
    return std::nullopt;
}

} // namespace qz::app::menu_art
