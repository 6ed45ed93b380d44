#pragma once

// Drawing helpers the menu painters share (canvas units unless noted).

#include "app/menu/MenuRow.h"
#include "formats/text/LocalText.h"
#include "ui/OverlayBatch.h"

#include <cstdint>
#include <string>

namespace qz::app::paint {

inline constexpr uint32_t kWhite = 0xFFFFFFFF;

/// A row's caption: its localized text, or its literal label when it has none.
inline std::string rowText(const formats::LocalText& text, const MenuRow& row) {
    return row.text != 0 ? std::string(text.get(row.text)) : row.label;
}

/// `colour` with alpha byte `alpha`.
inline uint32_t withAlpha(uint32_t colour, uint32_t alpha) { return (alpha << 24) | (colour & 0x00FFFFFF); }

/// 255 x `amount` clamped to 0..1, rounded.
uint32_t alphaOf(float amount);

/// Text drawn centred on `cx` / right-aligned at `right`.
void centredText(OverlayBatch& batch, std::string_view s, uint32_t colour, float cx, float y, float scale,
                 float spacing = 0.0f);
void rightText(OverlayBatch& batch, std::string_view s, uint32_t colour, float right, float y, float scale,
               float spacing = 0.0f);

/// Sprite `id` tinted `colour`, w x h centred on (cx, cy), mirrored as asked.
void sprite(OverlayBatch& batch, unsigned id, uint32_t colour, float cx, float cy, float w, float h, bool mirrorX,
            bool mirrorY = false);

/// A solid ring (inner and outer radius) or disc (inner 0) of `segments`
/// segments around canvas point (cx, cy).
void ring(OverlayBatch& batch, uint32_t colour, float cx, float cy, float inner, float outer, int segments);

} // namespace qz::app::paint
