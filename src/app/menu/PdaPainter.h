#pragma once

// The two detail blocks the PDA pages share: a captioned picture and a
// paragraph centred on a height. Positions are canvas units; the PDA pages
// are laid out on a 720-line design, whose heights are 2/3 of a canvas unit.

#include "formats/text/LocalText.h"
#include "ui/OverlayBatch.h"

#include <cstdint>

namespace qz::app {

/// Canvas units per design unit of the PDA pages' heights.
inline constexpr float kPdaDesignScale = 2.0f / 3.0f;

/// Draws the PDA pages' picture and paragraph blocks into a batch.
struct PdaPainter {
    OverlayBatch& batch;
    const formats::LocalText& text;

    /// Sprite `sprite` (white) 341.33 x 170.67 centred on (427.13, 196), and
    /// localized text `caption` right-aligned at x 556, y 237.89, scale 0.57.
    void picture(unsigned sprite, int16_t caption) const;
    /// Localized text `textId` wrapped to 220 at scale 0.57, spacing 0.55;
    /// its n lines 19.3 design units apart, centred as a block on design y
    /// `centre` (the first at centre - (19.3 n - 7.3) / 2), each centred on
    /// x 419.9. An empty text draws nothing.
    void paragraph(int16_t textId, float centre) const;
};

} // namespace qz::app
