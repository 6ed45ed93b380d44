// The list screens: the option pages with the bindings list, the difficulty
// dialog and the extras list.

#include "app/menu/Menu.h"
#include "app/menu/MenuPaint.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace qz::app {
namespace {

using paint::kWhite;

struct PageHeader {
    int32_t icon;
    int16_t title;      ///< 0: `literal`
    const char* literal;
    int16_t subtitle;
    float labelX;
    float valueRight;
};

PageHeader headerOf(MenuScreen s) {
    switch (s) {
    case screen::kGameOptions: return {20, 490, "", 491, 152.4f, 498.7f};
    case screen::kOptionsMenu: return {23, 497, "", 491, 152.4f, 492.6f};
    case screen::kAudioOptions: return {32, 486, "", 497, 164.4f, 492.6f};
    case screen::kTailoring: return {42, 366, "", 125, 164.4f, 478.2f};
    case screen::kDisplayOptions: return {23, 1016, "", 1031, 152.4f, 492.6f};
    case screen::kGraphicsOptions: return {23, 1016, "", 1017, 152.4f, 492.6f};
    case screen::kQualityOptions: return {23, 0, "QUALITY", 1017, 152.4f, 492.6f};
    case screen::kRayTracingOptions: return {23, 0, "RAY TRACING", 1017, 152.4f, 492.6f};
    case screen::kWaterSkyOptions: return {23, 0, "WATER & SKY", 1017, 152.4f, 492.6f};
    case screen::kUpscalingOptions: return {23, 0, "UPSCALING", 1017, 152.4f, 492.6f};
    case screen::kControls:
    case screen::kBindingList: return {20, 1007, "", 1008, 152.4f, 492.6f};
    case screen::kControllerOptions: return {20, 1012, "", 1013, 152.4f, 498.7f};
    default: return {32, 486, "", 491, 152.4f, 492.6f};
    }
}

void drawHeader(OverlayBatch& batch, const formats::LocalText& text, const PageHeader& h) {
    batch.canvasSprite(unsigned(h.icon), kWhite, 191.0f, 88.0f, 42.88f, 42.88f);
    batch.canvasRect(kWhite, 218.0f, 73.3f, 0.9f, 30.7f);
    batch.drawText(h.title != 0 ? text.get(h.title) : std::string_view(h.literal), kWhite, 226.7f, 70.806f, 0.95f);
    batch.drawText(text.get(h.subtitle), 0xFFC8A56E, 262.2f, 88.5716f, 0.67f);
}

constexpr std::array<std::array<int16_t, 3>, 2> kLevelTexts{{{376, 377, 378}, {379, 377, 380}}};
constexpr uint32_t kGreyLabel = 0xFF838281, kMutedLabel = 0xFF51504E, kDisabledLabel = 0xFF403F3E;

bool graphicsPage(MenuScreen s) { return s >= screen::kDisplayOptions && s <= screen::kUpscalingOptions; }

/// The current choice of a choice row: its label, or the value in
/// decimal for rows of step 2 and up.
std::string choiceLabel(const MenuRow& row) {
    if (row.choice == nullptr) return {};
    if (row.choiceStep >= 2) return std::to_string(*row.choice);
    const ChoiceIndex c = row.choiceIndex();
    return size_t(c.index) < row.choices.size() ? row.choices[size_t(c.index)] : std::string();
}

void arrows(OverlayBatch& batch, float y) {
    batch.canvasSprite(113, kWhite, 307.6f, y + 4.2f, 7.8f, 7.8f);
    batch.canvasSprite(114, kWhite, 475.6f, y + 4.2f, 7.8f, 7.8f);
}

struct RowStyle {
    float labelX, valueRight, y;
    bool selected, sub;
    uint32_t grey;
};

void drawValue(OverlayBatch& batch, const formats::LocalText& text, const MenuRow& row, const RowStyle& st) {
    constexpr float kScale = 0.6f;
    const float ty = st.y - 2.712f;
    const bool off = row.disabled != 0;
    if (row.level10) {
        const int32_t v = std::clamp(*row.level10, 0, 10);
        batch.canvasRect(off ? 0x59503205 : 0xFF503205, 322.7f, st.y + 0.7f, 138.6f, 7.0f);
        batch.canvasRect(off ? 0x59FFE6B9 : 0xFFFFE6B9, 323.7f, st.y + 1.7f, float(v) * 136.6f / 10.0f, 5.0f);
        if (st.selected) arrows(batch, st.y);
        return;
    }
    if (row.level3) {
        const int16_t id = kLevelTexts[row.levelLabels ? 1 : 0][size_t(std::clamp(*row.level3, 0, 2))];
        paint::rightText(batch, text.get(id), st.selected ? kWhite : st.grey, st.valueRight, ty, kScale);
        return;
    }
    if (row.toggle && row.bothLabels) {
        const std::string on(text.get(row.onText)), off_(text.get(row.offText)), sep = "   /   ";
        float x = st.valueRight - batch.measureText(on + sep + off_, kScale);
        x += batch.drawText(on, *row.toggle ? kWhite : kGreyLabel, x, ty, kScale);
        x += batch.drawText(sep, kGreyLabel, x, ty, kScale);
        batch.drawText(off_, *row.toggle ? kGreyLabel : kWhite, x, ty, kScale);
        return;
    }
    if (st.sub && (row.toggle || row.choice)) {
        const std::string value =
            row.toggle ? std::string(text.get(*row.toggle ? row.onText : row.offText)) : choiceLabel(row);
        paint::centredText(batch, value, off ? kDisabledLabel : kWhite, 392.0f, ty, kScale);
        if (st.selected) arrows(batch, st.y);
        return;
    }
    if (row.toggle && !row.choice) {
        if (row.onText != 0)
            paint::rightText(batch, text.get(*row.toggle ? row.onText : row.offText), kWhite, st.valueRight, ty, kScale);
        return;
    }
    if (!row.toggle && !row.choice) {
        if (row.onText != 0) paint::rightText(batch, text.get(row.onText), kWhite, st.valueRight, ty, kScale);
        return;
    }
    paint::rightText(batch, choiceLabel(row), st.selected ? kWhite : st.grey, st.valueRight, ty, kScale);
}

} // namespace

void Menu::drawOptionsPage(OverlayBatch& batch, const formats::LocalText& text) const {
    const MenuScreen s = top();
    const PageHeader header = headerOf(s);
    drawHeader(batch, text, header);
    if (s == screen::kBindingList) {
        batch.listPanel(393.3f);
        const int32_t n = int32_t(bindingRows_.size());
        for (int32_t i = std::max(scroll_, 0); i < std::min(n, std::max(scroll_, 0) + 15); ++i) {
            const float y = 119.3f + 18.43f * float(i - scroll_);
            const bool selected = i == cursor_;
            if (selected) batch.canvasBand(0xFF614517, y - 3.76f, 15.5f, 107.5f, 217.5f);
            const uint32_t colour = selected ? kWhite : kGreyLabel;
            const BindingRow& b = bindingRows_[size_t(i)];
            batch.drawText(b.textId != 0 ? text.get(b.textId) : std::string_view(b.label), colour, 176.0f,
                           y - 2.5764f, 0.57f);
            paint::rightText(batch, selected && capturing_ ? std::string_view("...") : std::string_view(b.value),
                             colour, 463.3f, y - 2.5764f, 0.57f);
        }
        if (cursor_ == n) batch.canvasBand(0xFF614517, 399.75f, 15.5f, 107.5f, 217.5f);
        paint::centredText(batch, text.get(469), kWhite, 320.0f, 400.58798f, 0.6f);
        return;
    }
    const std::vector<MenuRow> list = rows(s);
    const size_t n = list.size();
    const float y0 = n <= 4 ? 136.0f : 127.6f;
    batch.listPanel(std::max(246.7f, y0 + 24.0f * float(n == 0 ? 0 : n - 1) + 25.7f));
    const bool muted = s == screen::kTailoring;
    const uint32_t grey = muted ? kMutedLabel : kGreyLabel;
    for (size_t i = 0; i < n; ++i) {
        const MenuRow& row = list[i];
        const float y = y0 + 24.0f * float(i);
        const bool selected = int32_t(i) == cursor_;
        if (selected) batch.canvasBand(0xFF614517, y - 3.55f, 15.5f, 107.5f, 217.5f);
        const uint32_t colour = row.disabled ? kDisabledLabel : selected ? kWhite : grey;
        batch.drawText(paint::rowText(text, row), colour, header.labelX, y - 2.712f, 0.6f, muted ? 0.25f : 0.0f);
        drawValue(batch, text, row, RowStyle{header.labelX, header.valueRight, y, selected, graphicsPage(s), grey});
    }
}

void Menu::drawDifficulty(OverlayBatch& batch, const formats::LocalText& text) const {
    batch.canvasSprite(106, kWhite, 320.0f, 216.0f, 672.0f, 237.0f);
    paint::centredText(batch, text.get(484), kWhite, 320.0f, 114.184006f, 0.8f);
    batch.canvasSprite(105, 0xFF8C692B, 320.0f, 139.6f, 190.0f, 1.8f);
    const std::vector<MenuRow> list = rows(screen::kDifficulty);
    for (size_t i = 0; i < list.size(); ++i) {
        const float y = 176.9f + 28.9f * float(i);
        const bool selected = int32_t(i) == cursor_;
        if (selected) batch.canvasBand(0xFF7F5A1E, y - 7.75f, 15.5f, 100.0f, 182.0f);
        paint::centredText(batch, paint::rowText(text, list[i]), selected ? kWhite : 0xFFCBCBCB, 320.0f, y - 7.6032f,
                           0.66f);
    }
    batch.canvasSprite(105, 0xFF8C692B, 320.0f, 287.0f, 190.0f, 1.8f);
    paint::centredText(batch, text.get(120), kWhite, 266.7f, 297.9448f, 0.76f);
    paint::centredText(batch, text.get(375), kWhite, 373.3f, 297.9448f, 0.76f);
}

void Menu::drawExtrasList(OverlayBatch& batch, const formats::LocalText& text) const {
    const int32_t k = std::clamp(extrasCategory_, 0, 5);
    paint::ring(batch, 0xFF181003, 320.3f, 218.0f, 0.0f, 146.0f, 64);
    batch.canvasBand(0xFF000000, 307.4f, 96.0f, 380.0f, 420.0f);
    static constexpr std::array<int32_t, 6> kIcons{43, 44, 45, 46, 48, 44};
    static constexpr std::array<int16_t, 5> kTitles{146, 147, 148, 149, 151};
    batch.canvasSprite(unsigned(kIcons[size_t(k)]), kWhite, 191.0f, 88.0f, 42.88f, 42.88f);
    batch.canvasRect(kWhite, 218.0f, 73.3f, 0.9f, 30.7f);
    batch.drawText(k == 5 ? std::string_view("OUTFITS") : text.get(kTitles[size_t(k)]), kWhite, 228.4f, 70.806f,
                   0.95f);
    batch.drawText(text.get(129), 0xFFC8A56E, 247.6f, 90.5456f, 0.72f);
    const float s = batch.canvasScale();
    batch.image(2, kWhite, batch.canvasLeft() + 200.4f * s, 114.2f * s, 239.6f * s, 180.0f * s, 0.0f, 0.0f, 1.0f,
                1.0f);
    batch.canvasSprite(105, kWhite, 320.0f, 307.4f, 686.08f, 1.8f);
    batch.canvasSprite(105, kWhite, 320.0f, 403.4f, 686.08f, 1.8f);
    const std::vector<MenuRow> list = rows(screen::kExtrasList);
    const int32_t n = int32_t(list.size());
    for (int32_t j = 0; j < 5; ++j) {
        const int32_t entry = std::max(scroll_, 0) + j;
        if (entry >= n) break;
        const float y = 318.2f + 16.8f * float(j);
        uint32_t colour = 0xFFC0C0C0;
        if (k == 5) {
            const bool worn = entry == 0 ? outfit_.empty() : kOutfits[size_t(entry - 1)].name == outfit_;
            if (worn) colour = kWhite;
        }
        if (entry == cursor_) {
            colour = 0xFFEADBC2;
            batch.canvasBand(0xFF6C4D1A, y - 4.9f, 16.9f, 115.0f, 205.0f);
        }
        batch.drawText(paint::rowText(text, list[size_t(entry)]), colour, 147.6f, y - 2.4408f, 0.54f, 0.25f);
        char number[16];
        std::snprintf(number, sizeof number, "%02d", entry + 1);
        paint::rightText(batch, number, colour, 492.2f, y - 2.4408f, 0.54f, 0.25f);
    }
    if (n > 5) {
        batch.canvasSprite(111, kWhite, 130.5f, 322.1f, 17.92f, 8.96f);
        batch.canvasSprite(112, kWhite, 130.5f, 390.3f, 17.92f, 8.96f);
    }
    paint::centredText(batch, text.get(469), kWhite, 316.4f, 410.3236f, 0.57f, 0.65f);
}

} // namespace qz::app
