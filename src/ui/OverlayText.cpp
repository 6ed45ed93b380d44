// Text of the overlay batch: measuring, drawing, word wrap by width and the
// fixed layouts built on them.
#include "ui/OverlayBatch.h"
#include "ui/TextMarkup.h"

#include <algorithm>

namespace qz::app {
namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kShadow = 0xC0000000;
constexpr uint32_t kHighlightRgb = 0x00F7D163;
constexpr size_t kParagraphBytes = 1048576; ///< wrapText's byte budget: in effect no limit

/// The glyph a decoded code point draws with, or null for none (ESC, U+0001,
/// U+0002 and codes the font cannot draw). A backslash is drawn as a slash.
const Glyph* glyphOf(const GameFont& font, char32_t code) {
    if (code == kHighlightToggle || code == 0x01 || code == 0x02) return nullptr;
    if (code == U'\\') code = U'/';
    return font.glyph(code);
}

/// Pen advance of one glyph, canvas units. Every width of this file is the
/// left-to-right float sum of these, starting from 0.
float advanceOf(const GameFont& font, const Glyph& glyph, float scale, float spacing) {
    return float(int32_t(glyph.width) + font.extraAdvance) * font.scaleX * scale - 1.0f + spacing;
}

/// Calls `visit(code, glyph)` for each code point of `text` that has a glyph
/// (and `toggle()` for each ESC), in order.
template <typename Visit, typename Toggle>
void walkGlyphs(const GameFont& font, std::string_view text, Visit&& visit, Toggle&& toggle) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    size_t remaining = text.size();
    while (remaining > 0) {
        char32_t code = 0;
        const size_t used = detail::decodeUtf8Step(at, remaining, code);
        at += used;
        remaining -= used;
        if (code == kHighlightToggle) toggle();
        else if (const Glyph* glyph = glyphOf(font, code)) visit(code, *glyph);
    }
}

/// Adds the advances of `text` (already expanded) to every sum in `sums`.
template <typename... Sums>
void addAdvances(const GameFont& font, std::string_view text, float scale, float spacing, Sums&... sums) {
    walkGlyphs(
        font, text, [&](char32_t, const Glyph& glyph) { ((sums += advanceOf(font, glyph, scale, spacing)), ...); },
        [] {});
}

/// True when the markup walk of `text` ends with a character cut short by
/// the end of the text: then `text` followed by more bytes is not expanded
/// as `text` alone followed by the expansion of those bytes.
bool markupWalkCut(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) at += detail::markupCharLength(static_cast<unsigned char>(text[at]));
    return at > text.size();
}

bool drawnWhite(char32_t code) { return code >= 0x1800 && code <= 0x18AF && code != 0x1820 && code != 0x1821; }

} // namespace

float OverlayBatch::measureText(std::string_view text, float scale, float spacing) const {
    if (!resources) return 0.0f;
    float width = 0.0f;
    if (labels) addAdvances(resources->font, expandButtonGlyphs(text, *labels), scale, spacing, width);
    else addAdvances(resources->font, text, scale, spacing, width);
    return width;
}

float OverlayBatch::drawText(std::string_view text, uint32_t colour, float x, float y, float scale, float spacing) {
    if (!resources) return 0.0f;
    const GameFont& font = resources->font;
    const std::string expanded = labels ? expandButtonGlyphs(text, *labels) : std::string();
    const std::string_view shown = labels ? std::string_view(expanded) : text;
    const SpriteRect* pages[2] = {resources->sprite(font.page0Texture), resources->sprite(font.page1Texture)};
    const uint32_t highlightColour = (colour & 0xFF000000) | kHighlightRgb;
    const float s = canvasScale();
    const float ox = canvasLeft();
    const float cellHeight = float(font.cellHeight);
    bool highlight = false;
    float width = 0.0f;
    walkGlyphs(
        font, shown,
        [&](char32_t code, const Glyph& glyph) {
            const SpriteRect* page = pages[glyph.page != 0 ? 1 : 0];
            if (page) {
                const uint32_t quadColour = drawnWhite(code) ? colour | 0x00FFFFFF
                                            : highlight      ? highlightColour
                                                             : colour;
                const float du = (page->u1 - page->u0) / float(page->width);
                const float dv = (page->v1 - page->v0) / float(page->height);
                const float gu = page->u0 + float(glyph.x) * du;
                const float gv = page->v0 + float(glyph.y) * dv;
                const float quadWidth = float(glyph.width) * font.scaleX * scale;
                const float quadHeight = cellHeight * font.scaleY * scale;
                atlasImage(quadColour, ox + (x + width) * s, y * s, quadWidth * s, quadHeight * s, gu + du / 2.0f,
                           gv + dv / 2.0f, gu + (float(glyph.width) - 0.5f) * du, gv + (cellHeight - 0.5f) * dv);
            }
            width += advanceOf(font, glyph, scale, spacing);
        },
        [&] { highlight = !highlight; });
    return width;
}

float OverlayBatch::drawTextAtPixel(std::string_view text, uint32_t colour, float px, float py, float scale) {
    if (!resources) return 0.0f;
    const float s = canvasScale();
    const float width = measureText(text, scale);
    drawText(text, colour, (px - canvasLeft()) / s - width / 2.0f, py / s, scale);
    return width;
}

void OverlayBatch::footerLabel(std::string_view text, float cx) {
    constexpr float kScale = 0.625f;
    drawText(text, kOpaqueWhite, cx - measureText(text, kScale) / 2.0f, 434.1f, kScale);
}

void OverlayBatch::drawSubtitles(std::string_view line1, std::string_view line2) {
    constexpr float kScale = 0.6f;
    const auto line = [&](std::string_view text, float y) {
        if (text.empty()) return;
        const float x = kCanvasWidth / 2.0f - measureText(text, kScale) / 2.0f;
        drawText(text, kShadow, x + 1.0f, y + 1.0f, kScale);
        drawText(text, kOpaqueWhite, x, y, kScale);
    };
    line(line1, 352.0f);
    line(line2, 374.0f);
}

// Measuring every candidate line from its start would cost the square of the
// line length. A candidate is the current line, a space and the next word;
// its width is the line's width followed by the advances of the space and of
// the word, summed in the same order as measureText would, so the result is
// the same to the bit. That holds unless the button markup walk of the line
// ends in a character cut short by the line's end (malformed UTF-8 with
// labels set): such a line, and each candidate built on it, is measured
// whole until a line ends cleanly again.
std::vector<std::string> OverlayBatch::wrapText(std::string_view text, float maxWidth, float scale,
                                                float spacing) const {
    // Without resources every width is 0, as measureText gives.
    const auto addWidth = [&](std::string_view part, auto&... sums) {
        if (!resources) return;
        if (labels) addAdvances(resources->font, expandButtonGlyphs(part, *labels), scale, spacing, sums...);
        else addAdvances(resources->font, part, scale, spacing, sums...);
    };
    const auto cut = [&](std::string_view part) { return labels != nullptr && markupWalkCut(part); };

    std::vector<std::string> lines;
    for (const std::string& paragraph : wrapByChars(text, kParagraphBytes)) {
        std::string line;
        float lineWidth = 0.0f; // measureText(line)
        bool exact = true;      // the line's markup walk ends cleanly
        for (std::string_view word : detail::splitAtSpaces(paragraph)) {
            if (line.empty()) {
                line = word;
                lineWidth = 0.0f;
                addWidth(word, lineWidth);
                exact = !cut(word);
                continue;
            }
            float candidateWidth = lineWidth;
            float wordWidth = 0.0f;
            std::string candidate;
            if (exact) {
                addWidth(" ", candidateWidth);
                addWidth(word, candidateWidth, wordWidth);
            } else {
                candidate.reserve(line.size() + 1 + word.size());
                candidate.append(line).append(1, ' ').append(word);
                candidateWidth = measureText(candidate, scale, spacing);
            }
            if (candidateWidth > maxWidth) {
                lines.push_back(std::move(line));
                line = word;
                if (!exact) addWidth(word, wordWidth);
                lineWidth = wordWidth;
                exact = !cut(word);
            } else if (exact) {
                line.append(1, ' ').append(word);
                lineWidth = candidateWidth;
                exact = !cut(word);
            } else {
                line = std::move(candidate);
                lineWidth = candidateWidth;
                exact = !cut(line);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace qz::app
