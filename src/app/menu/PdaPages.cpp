// The PDA pages: the main page, the weapons, the collectible categories and
// a collectibles list with the detail of the row under the cursor, and the
// scrolling lists of the chapter choice, the journal and the chapter's
// weapon choice. All of them over the PDA backdrop (UI image 1).

#include "app/menu/Menu.h"
#include "app/menu/MenuPaint.h"
#include "app/menu/PdaPainter.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace qz::app {
namespace {

using paint::kWhite;

constexpr uint32_t kGold = 0xFFEBAA64, kRuleLit = 0xFFB88244, kRuleDim = 0xFF79562E, kFrame = 0xFF423C10;
constexpr uint32_t kBlack = 0xFF000000;
constexpr float kDetailCentre = 465.0f; ///< design y of the detail paragraphs

float canvasY(float designY, float lift) { return designY * kPdaDesignScale - lift; }

/// The backdrop over the window's height, 960 or 1280 design pixels wide
/// by the window's aspect, centred.
void pdaBackdrop(OverlayBatch& batch) {
    const float w = float(batch.width), h = float(batch.height);
    const float aspect = w / std::max(h, 1.0f);
    const float width = h / 720.0f * (aspect < 1.556f ? 960.0f : 1280.0f);
    batch.image(1, kWhite, (w - width) / 2.0f, 0.0f, width, h, 0.0f, 0.0f, 1.0f, 1.0f);
}

/// The localized caption followed by the row's literal label (a count).
std::string pdaRowText(const formats::LocalText& text, const MenuRow& row) {
    std::string s = row.text != 0 ? std::string(text.get(row.text)) : std::string();
    return s + row.label;
}

std::string fraction(int32_t a, int32_t b) { return std::to_string(a) + "/" + std::to_string(b); }

/// The title of pages 13, 14 and 15 with its rule.
void pageTitle(OverlayBatch& batch, std::string_view title) {
    batch.drawText(title, kGold, 58.666664f, 112.79874f, 0.605f);
    batch.canvasRect(kRuleLit, 58.666664f, 127.13333f, 169.8f, 1.0f);
}

/// The weapons' and collectibles' detail header: two marks, the name and a rule.
void detailHeader(OverlayBatch& batch, std::string_view name) {
    batch.canvasSprite(698, kWhite, 268.33334f, 110.666664f, 16.0f, 16.0f);
    batch.drawText(name, kGold, 282.2f, 106.425865f, 0.54f);
    batch.canvasRect(0xFF785F28, 259.13336f, 122.666664f, 324.2f, 0.8666666f);
    batch.canvasSprite(699, kWhite, 571.1333f, 113.333336f, 24.0f, 12.0f);
}

/// A label in gold followed by its value, the two centred on x 419.9.
void labelledValue(OverlayBatch& batch, std::string_view label, std::string_view value, uint32_t valueColour,
                   float designY) {
    constexpr float kScale = 0.55f, kSpacing = 1.0f;
    const float y = canvasY(designY, 2.486f);
    const float width = batch.measureText(label, kScale, kSpacing) + batch.measureText(value, kScale, kSpacing);
    const float x = 419.9f - width / 2.0f;
    const float labelWidth = batch.drawText(label, kGold, x, y, kScale, kSpacing);
    batch.drawText(value, valueColour, x + labelWidth, y, kScale, kSpacing);
}

/// Page 9's statistics row: the chapter's picture and its two figures.
void statistics(OverlayBatch& batch, const formats::LocalText& text, const std::array<int32_t, 5>& stats) {
    const PdaPainter painter{batch, text};
    painter.picture(unsigned(680 + std::clamp(stats[0], 0, 7)), 1075);
    batch.dialogPanel();
    const std::array<std::pair<int16_t, std::string>, 2> lines{
        {{1072, fraction(stats[1], stats[2])}, {1073, fraction(stats[3], stats[4])}}};
    float designY = 442.7f;
    for (const auto& [label, value] : lines) {
        const float y = canvasY(designY, 3.616f);
        batch.drawText(text.get(label), kWhite, 295.13336f, y, 0.8f);
        paint::rightText(batch, value, kWhite, 535.5333f, y, 0.8f);
        designY += 36.0f;
    }
}

/// Page 9's hint row: two framed boxes with a paragraph each.
void hintBoxes(OverlayBatch& batch, const formats::LocalText& text) {
    batch.canvasRect(kFrame, 256.46667f, 103.333336f, 326.86667f, 0.93333334f);
    batch.canvasRect(kBlack, 256.46667f, 104.666664f, 326.86667f, 124.666664f);
    batch.canvasRect(kFrame, 256.46667f, 238.0f, 326.86667f, 0.93333334f);
    batch.canvasRect(kBlack, 256.46667f, 239.33333f, 326.86667f, 123.333336f);
    const PdaPainter painter{batch, text};
    painter.paragraph(1091, 249.5f);
    painter.paragraph(1092, 450.5f);
}

/// The detail of page 9's row `row`.
void mainPageDetail(OverlayBatch& batch, const formats::LocalText& text, int32_t row,
                    const std::array<int32_t, 5>& stats) {
    const PdaPainter painter{batch, text};
    struct Entry {
        unsigned sprite;
        int16_t caption, paragraph;
    };
    // Rows 0, 2, 3, 5 and 6: a picture, the panel (not on row 0) and a paragraph.
    static constexpr std::array<Entry, 7> kEntries{{
        {688, 1074, 1085}, {0, 0, 0}, {689, 1076, 1086}, {690, 1077, 1087}, {0, 0, 0}, {693, 1081, 1088},
        {694, 1082, 1089},
    }};
    if (row == 1) return statistics(batch, text, stats);
    if (row == 4) return hintBoxes(batch, text);
    if (row < 0 || row >= int32_t(kEntries.size())) return;
    const Entry& e = kEntries[size_t(row)];
    painter.picture(e.sprite, e.caption);
    if (row != 0) batch.dialogPanel();
    painter.paragraph(e.paragraph, kDetailCentre);
}

void footer(OverlayBatch& batch, const formats::LocalText& text, int16_t second) {
    constexpr float kY = 397.4236f, kScale = 0.57f, kSpacing = 0.55f;
    batch.drawText(text.get(375), kWhite, 86.53333f, kY, kScale, kSpacing);
    if (second != 0) batch.drawText(text.get(second), kWhite, 307.53333f, kY, kScale, kSpacing);
}

int16_t pageTitleText(MenuScreen s, int32_t category) {
    static constexpr std::array<int16_t, 4> kCategoryTitles{1101, 1235, 1100, 1251};
    switch (s) {
    case screen::kWeapons: return 1100;
    case screen::kCollectibles: return 1077;
    case screen::kCollectibleList: return kCategoryTitles[size_t(std::clamp(category, 0, 3))];
    default: return 0;
    }
}

} // namespace

void PdaPainter::picture(unsigned sprite, int16_t caption) const {
    batch.canvasSprite(sprite, kWhite, 427.13333f, 196.0f, 341.33334f, 170.66667f);
    paint::rightText(batch, text.get(caption), kWhite, 556.0f, 237.89027f, 0.57f);
}

void PdaPainter::paragraph(int16_t textId, float centre) const {
    constexpr float kScale = 0.57f, kSpacing = 0.55f, kStep = 19.3f;
    const std::vector<std::string> lines = batch.wrapText(text.get(textId), 220.0f, kScale, kSpacing);
    float designY = centre - (kStep * float(lines.size()) - 7.3f) / 2.0f;
    for (const std::string& line : lines) {
        paint::centredText(batch, line, kWhite, 419.9f, canvasY(designY, 2.5764f), kScale, kSpacing);
        designY += kStep;
    }
}

void Menu::drawPdaPage(OverlayBatch& batch, const formats::LocalText& text) const {
    const MenuScreen s = top();
    pdaBackdrop(batch);
    const std::vector<MenuRow> list = rows(s);
    const int32_t n = int32_t(list.size());
    const bool main = s == screen::kPda;
    if (!main) pageTitle(batch, text.get(pageTitleText(s, collectibleCategory_)));

    for (int32_t j = 0; j < n; ++j) {
        const MenuRow& row = list[size_t(j)];
        const float designY = 173.3f + 43.3f * float(main ? j : j + 1);
        const bool atCursor = j == cursor_;
        const bool current = s == screen::kWeapons && size_t(j) < weapons_.size() && weapons_[size_t(j)].current;
        const uint32_t colour = row.disabled ? 0xFF5B5B5B : atCursor ? 0xFFC18B4C : current ? 0xFF1987F5 : kWhite;
        paint::rightText(batch, pdaRowText(text, row), colour, atCursor ? 219.80001f : 228.46667f,
                         canvasY(designY, 2.7346f), 0.605f);
        if (atCursor)
            batch.canvasSprite(114, 0xFFC1A876, 225.13336f, (designY + 6.3f) * kPdaDesignScale, 11.866666f, 14.2f);
        batch.canvasRect(atCursor ? kRuleLit : kRuleDim, 60.866676f, (designY + 17.4f) * kPdaDesignScale, 167.6f,
                         atCursor ? 1.3333334f : 0.6666667f);
    }

    const bool detail = cursor_ >= 0 && cursor_ < n && (main || cursor_ != n - 1);
    const PdaPainter painter{batch, text};
    switch (s) {
    case screen::kPda:
        if (detail) mainPageDetail(batch, text, cursor_, pdaStats_);
        return footer(batch, text, cursor_ == 1 ? 0 : 120);
    case screen::kCollectibles:
        batch.dialogPanel();
        if (detail) {
            painter.picture(unsigned(702 + cursor_), list[size_t(cursor_)].text);
            painter.paragraph(int16_t(1236 + cursor_), kDetailCentre);
        }
        return footer(batch, text, 120);
    case screen::kWeapons:
        if (detail && size_t(cursor_) < weapons_.size()) {
            const PdaWeaponRow& w = weapons_[size_t(cursor_)];
            detailHeader(batch, text.get(w.nameText));
            batch.dialogPanel();
            labelledValue(batch, text.get(1102), fraction(w.reserve, w.reserveCap), 0xFFC8C8C8, 442.7f);
            labelledValue(batch, text.get(1103), text.get(w.current ? 384 : 385),
                          w.current ? 0xFF28DC28 : 0xFF1919E6, 478.7f);
        }
        return footer(batch, text, 1104);
    case screen::kCollectibleList: {
        const std::vector<PdaItemRow>& items = collectibles_[size_t(std::clamp(collectibleCategory_, 0, 3))];
        if (detail && size_t(cursor_) < items.size()) {
            const PdaItemRow& item = items[size_t(cursor_)];
            detailHeader(batch, text.get(item.nameText));
            if (item.spriteId != 0)
                batch.canvasSprite(unsigned(item.spriteId), kWhite, 424.33334f, 200.83333f, 288.66666f, 144.33333f);
            batch.canvasRect(kFrame, 256.46667f, 246.66667f, 326.86667f, 0.93333334f);
            batch.canvasRect(kBlack, 256.46667f, 248.0f, 326.86667f, 114.666664f);
            const std::string description =
                item.descText != 0 ? std::string(text.get(item.descText)) : item.summary;
            float designY = 445.0f;
            for (const std::string& line : batch.wrapText(description, 308.0f, 0.58f)) {
                batch.drawText(line, kWhite, 265.33334f, canvasY(designY, 2.6216f), 0.58f);
                designY += 16.7f;
            }
        }
        return footer(batch, text, 0);
    }
    default: return;
    }
}

void Menu::drawPdaList(OverlayBatch& batch, const formats::LocalText& text) const {
    const MenuScreen s = top();
    pdaBackdrop(batch);
    const std::vector<MenuRow> list = rows(s);
    const int32_t n = int32_t(list.size());
    const int16_t title = s == screen::kChapterSelect ? 1082 : s == screen::kChapterWeapon ? 1100 : 1144;
    batch.drawText(text.get(title), kGold, 55.533333f, 99.46541f, 0.605f);
    batch.canvasRect(kGold, 55.13334f, 116.0f, 175.06665f, 0.8666666f);

    for (int32_t i = 0; i < 9; ++i) {
        const int32_t entry = scroll_ + i;
        if (entry < 0 || entry >= n) continue;
        const float designY = 185.3f + 40.0f * float(i);
        paint::rightText(batch, paint::rowText(text, list[size_t(entry)]), entry == cursor_ ? kGold : kWhite,
                         229.80002f, canvasY(designY, 2.3051999f), 0.51f, 0.7f);
        batch.canvasRect(0xFF654827, 55.13334f, (designY + 33.4f) * kPdaDesignScale, 177.73332f, 0.8666666f);
    }
    paint::rightText(batch, text.get(469), kWhite, 230.20001f, 364.95694f, 0.57f, 0.55f);

    if (cursor_ >= 0 && cursor_ < n) {
        const MenuRow& row = list[size_t(cursor_)];
        batch.canvasSprite(698, kWhite, 269.33334f, 112.0f, 21.333334f, 21.333334f);
        batch.canvasSprite(699, kWhite, 571.3333f, 113.799995f, 21.333334f, 10.666667f);
        batch.drawText(paint::rowText(text, row), kGold, 282.2f, 105.89027f, 0.57f, 0.7f);
        batch.canvasRect(kGold, 259.13336f, 122.200005f, 323.99997f, 0.8666666f);
        if (row.popupText != 0) {
            float designY = 200.7f;
            for (const std::string& line : batch.wrapText(text.get(row.popupText), 322.66666f, 0.57f, 0.7f)) {
                batch.drawText(line, kWhite, 257.33334f, canvasY(designY, 2.5764f), 0.57f, 0.7f);
                designY += 19.4f;
            }
        }
    }
    footer(batch, text, s == screen::kJournal ? 0 : 120);
}

} // namespace qz::app
