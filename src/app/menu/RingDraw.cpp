// The ring menus: the left-hand ring of the main and pause menus (and of a
// parent screen, compact), the right-hand rings of the load and save screens
// and of the extras, and the save-slot panel.

#include "app/menu/Menu.h"
#include "app/menu/MenuPaint.h"
#include "base/Angles.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace qz::app {
namespace {

using paint::kWhite;

constexpr float kCentreX = 320.3f, kCentreY = 240.3f, kRadius = 136.8f;
constexpr double kStepDeg = 25.714285;
constexpr float kGlowRing = 104.627205f, kGlowCentre = 100.339195f, kShade = 100.339195f;
constexpr float kDisc = 85.76f, kIcon = 42.88f;
constexpr uint32_t kRingIconColour = 0xFFB97332, kSlotIconColour = 0xFFA57C72;

struct Point {
    float x, y;
};

/// Ring position k: straight up for 0, then 360/14 degrees a step; the
/// left-hand ring runs down the left side, the right-hand ring mirrors it.
Point ringPosition(int k, bool rightHand) {
    const double a = (-90.0 - double(k) * kStepDeg) * kPiDouble / 180.0;
    const float cx = kRadius * float(std::cos(a)), sy = kRadius * float(std::sin(a));
    return {rightHand ? kCentreX - cx : kCentreX + cx, kCentreY + sy};
}

Point leftRow(size_t i) { return i == 0 ? Point{kCentreX, kCentreY} : ringPosition(int(i) - 1, false); }
Point rightRow(size_t i) { return ringPosition(int(i) + 1, true); }

/// Each byte of `base` moved towards 255 by t.
uint32_t blend(uint32_t base, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float b = float((base >> shift) & 0xFF);
        out |= uint32_t(std::lround(b * (1.0f - t) + 255.0f * t)) << shift;
    }
    return out;
}

/// One ring item: glow, disc, shade and icon.
struct Item {
    Point at;
    float t = 0.0f;
    float glowSize = kGlowRing;
    float glowAlpha = -1.0f; ///< below 0: min(1, 0.7 t)
    float disc = kDisc;
    float shade = kShade;
    float shadeAlpha = -1.0f; ///< below 0: min(1, t)
    float icon = kIcon;
    int32_t iconId = 0;
    uint32_t iconBase = kRingIconColour;
};

void drawItem(OverlayBatch& batch, const Item& item) {
    if (item.t > 0.0f) {
        const float a = item.glowAlpha >= 0.0f ? item.glowAlpha : std::min(1.0f, 0.7f * item.t);
        batch.canvasSprite(11, paint::withAlpha(kWhite, paint::alphaOf(a)), item.at.x, item.at.y, item.glowSize,
                           item.glowSize);
    }
    batch.canvasSprite(15, kWhite, item.at.x, item.at.y, item.disc, item.disc);
    if (item.t > 0.0f || item.shadeAlpha >= 0.0f) {
        const float a = item.shadeAlpha >= 0.0f ? item.shadeAlpha : std::min(1.0f, item.t);
        batch.canvasSprite(51, paint::withAlpha(0, paint::alphaOf(a)), item.at.x, item.at.y, item.shade, item.shade);
    }
    if (item.iconId > 0)
        batch.canvasSprite(unsigned(item.iconId), blend(item.iconBase, std::clamp(item.t, 0.0f, 1.0f)), item.at.x,
                           item.at.y, item.icon, item.icon);
}

/// Row indices sorted by ascending highlight (stable: equal amounts keep
/// row order).
std::vector<size_t> byHighlight(size_t n, const std::array<float, 8>& glow) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return glow[a % 8] < glow[b % 8]; });
    return order;
}

/// The caption plate of a left-hand ring row.
void leftLabel(OverlayBatch& batch, const std::string& label, size_t row, Point at, uint32_t alpha) {
    const uint32_t colour = paint::withAlpha(0xCBCBCB, alpha);
    if (row == 0) {
        batch.canvasSprite(12, paint::withAlpha(kWhite, alpha), 320.0f, 199.1f, 189.4f, 23.7f);
        paint::centredText(batch, label, colour, 320.0f, 192.4f, 0.625f);
    } else {
        batch.canvasSprite(13, paint::withAlpha(kWhite, alpha), at.x - 136.0f, at.y, 240.0f, 23.7f);
        paint::rightText(batch, label, colour, at.x - 53.6f, at.y - 7.2f, 0.625f);
    }
}

/// The slot panel's title, shortened with "..." to fit `room`.
std::string fittedTitle(const OverlayBatch& batch, std::string title, float room) {
    constexpr float kScale = 0.57f, kSpacing = 0.94f;
    if (batch.measureText(title, kScale, kSpacing) <= room) return title;
    while (!title.empty() && batch.measureText(title + "...", kScale, kSpacing) > room) {
        const size_t space = title.rfind(' ');
        if (space == std::string::npos) title.pop_back();
        else title.resize(space);
        while (!title.empty() && (title.back() == ' ' || title.back() == '-')) title.pop_back();
    }
    return title + "...";
}

} // namespace

void Menu::drawRing(OverlayBatch& batch, const formats::LocalText& text, MenuScreen id, int32_t cursor, bool compact,
                    bool showLabel) const {
    const std::vector<MenuRow> list = rows(id);
    const size_t n = std::min(list.size(), size_t(8));
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    if (!compact) order = byHighlight(n, ringGlow_);
    else if (showLabel && n > 0) std::rotate(order.begin(), order.begin() + 1, order.end());
    for (const size_t i : order) {
        Item item;
        item.at = leftRow(i);
        item.iconId = list[i].icon;
        const bool centre = i == 0;
        if (centre) item.glowSize = kGlowCentre;
        if (compact) {
            if (centre && showLabel) {
                item.t = 1.0f;
                item.glowAlpha = 0.7f;
            }
            if (int32_t(i) == cursor) {
                item.disc = kGlowCentre;
                item.shadeAlpha = 1.0f;
            }
        } else {
            item.t = ringGlow_[i];
        }
        if (!centre) {
            item.disc = compact && int32_t(i) == cursor ? kGlowCentre : kDisc * (1.0f + 0.17f * item.t);
            item.icon = kIcon * (1.0f + 0.125f * item.t);
        }
        drawItem(batch, item);
        if (compact && int32_t(i) == cursor) paint::ring(batch, kWhite, item.at.x, item.at.y, 28.5f, 29.8f, 64);
    }
    if (!showLabel || cursor < 0 || size_t(cursor) >= n) return;
    if (compact) return leftLabel(batch, paint::rowText(text, list[0]), 0, leftRow(0), 255);
    leftLabel(batch, paint::rowText(text, list[size_t(cursor)]), size_t(cursor), leftRow(size_t(cursor)),
              paint::alphaOf(labelFade_));
}

void Menu::drawExtrasRing(OverlayBatch& batch, const formats::LocalText& text) const {
    const MenuScreen parent = screens_.size() >= 2 ? screens_[screens_.size() - 2] : screen::kMainMenu;
    const int32_t parentCursor = cursorStack_.empty() ? 0 : cursorStack_.back();
    drawRing(batch, text, parent, parentCursor, true, cursor_ < 0);
    const std::vector<MenuRow> list = rows(screen::kExtras);
    const size_t n = std::min(list.size(), size_t(8));
    for (const size_t i : byHighlight(n, ringGlow_)) {
        Item item;
        item.at = rightRow(i);
        item.t = ringGlow_[i];
        item.disc = kDisc * (1.0f + 0.17f * item.t);
        item.icon = kIcon * (1.0f + 0.125f * item.t);
        item.iconId = list[i].icon;
        drawItem(batch, item);
    }
    if (cursor_ < 0 || size_t(cursor_) >= n) return;
    const Point at = rightRow(size_t(cursor_));
    const uint32_t alpha = paint::alphaOf(labelFade_);
    paint::sprite(batch, 13, paint::withAlpha(kWhite, alpha), at.x + 16.0f + 120.0f, at.y, 240.0f, 23.7f, true);
    batch.drawText(paint::rowText(text, list[size_t(cursor_)]), paint::withAlpha(kWhite, alpha), at.x + 39.2f,
                   at.y - 7.2f, 0.625f);
}

void Menu::drawSlotRing(OverlayBatch& batch, const formats::LocalText& text) const {
    const size_t b = batch.vertices.size();
    if (cursor_ >= 1 && cursor_ <= 4) {
        const Point at = rightRow(size_t(cursor_));
        const float d = labelFade_;
        const float x0 = at.x + 23.6f, w = 585.3f - x0, top = at.y - 27.0f;
        for (const auto& [e, f] : {std::pair{2.6f, 0.12f}, std::pair{1.6f, 0.25f}, std::pair{0.7f, 0.6f}})
            batch.canvasRect(paint::withAlpha(0x965C1C, paint::alphaOf(d * f)), x0 - e, top - e, w + 2.0f * e,
                             53.3f + 2.0f * e);
        const uint32_t A = paint::alphaOf(d);
        batch.canvasRect(paint::withAlpha(0, A), x0, top, w, 53.3f);
        const size_t index = size_t(cursor_) + 4 * size_t(std::max(slotPage_, 0)) - 1;
        if (index < slots_.size()) {
            const save::SlotInfo& slot = slots_[index];
            const float tx = at.x + 31.0f, room = 581.3f - tx;
            std::string title = slot.label;
            if (title.empty())
                title = std::string(text.get(slot.chapterText)) + " - " + std::string(text.get(slot.levelText));
            batch.drawText(fittedTitle(batch, title, room), paint::withAlpha(0xEFA859, A), tx, at.y - 26.8764f, 0.57f,
                           0.94f);
            for (const float y : {at.y - 14.1f, at.y + 14.6f})
                batch.canvasRect(paint::withAlpha(0x484848, A), tx - 1.5f, y, room, 0.9f);
            const uint32_t white = paint::withAlpha(0xFFFFFF, A);
            if (slot.chapterText != 0)
                batch.drawText(std::string(text.get(slot.chapterText)) + ":", white, tx, at.y - 9.434f, 0.45f, 0.72f);
            if (slot.levelText != 0) batch.drawText(text.get(slot.levelText), white, tx, at.y + 0.766f, 0.45f, 0.72f);
            batch.drawText(slot.time, white, at.x + 29.7f, at.y + 16.266f, 0.45f, 0.72f);
            batch.drawText(slot.date, white, at.x + 82.6f, at.y + 16.266f, 0.45f, 0.72f);
        }
    }
    const size_t c = batch.vertices.size();
    const std::vector<MenuRow> list = rows(top());
    const size_t n = std::min(list.size(), size_t(8));
    for (const size_t i : byHighlight(n, ringGlow_)) {
        Item item;
        item.at = rightRow(i);
        item.t = ringGlow_[i];
        item.disc = kDisc * (1.0f + 0.17f * item.t);
        item.shade = item.disc;
        item.icon = kIcon * (1.0f + 0.125f * item.t);
        item.iconId = list[i].icon;
        item.iconBase = kSlotIconColour;
        drawItem(batch, item);
        if (list[i].icon == 30) {
            const float grow = 1.0f + 0.125f * item.t;
            const float q = 0.53333336f * grow;
            paint::centredText(batch, std::to_string(i + 4 * size_t(std::max(slotPage_, 0))),
                               blend(kSlotIconColour, std::clamp(item.t, 0.0f, 1.0f)), item.at.x + 4.266667f * grow,
                               item.at.y + 4.4444447f * grow - 11.52f * q, q);
        }
    }
    // The panel was built first but shows over the ring.
    if (c > b && batch.vertices.size() > c)
        std::rotate(batch.vertices.begin() + std::ptrdiff_t(b), batch.vertices.begin() + std::ptrdiff_t(c),
                    batch.vertices.end());
}

} // namespace qz::app
