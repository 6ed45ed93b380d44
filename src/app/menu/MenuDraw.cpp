// The dispatch from the top screen to its painter, the backdrop of the ring
// screens, the popups, the picture view and the frame of the map view.

#include "app/menu/Menu.h"
#include "app/menu/MenuPaint.h"
#include "base/Angles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qz::app {
namespace {

using paint::kWhite;

constexpr std::array<FooterHint, 1> kSelectHints{{{320.0f, 120}}};
constexpr std::array<FooterHint, 2> kSelectBackHints{{{271.6f, 120}, {379.0f, 375}}};
constexpr std::array<FooterHint, 3> kBindingHints{{{175.7f, 120}, {319.3f, 375}, {463.3f, 1037}}};

template <size_t N>
void hints(OverlayBatch& batch, const formats::LocalText& text, const std::array<FooterHint, N>& row) {
    batch.footerHints(text, row.data(), row.size());
}

/// The ring screens' backdrop: the glow plate and a disc of four quarters.
void ringBackdrop(OverlayBatch& batch, MenuScreen top) {
    batch.canvasSprite(17, 0xBFFFFFFF, 317.5f, 242.25f, 672.0f, 672.0f);
    const bool large = top == screen::kExtrasList;
    const float f = large ? 255.84f : 208.0f, cy = large ? 218.0f : 240.3f;
    for (int i = 0; i < 4; ++i) {
        const bool mx = (i & 1) != 0, my = (i & 2) != 0;
        batch.canvasSpriteMirrored(50, mx, my, mx ? 320.3f + f / 2.0f : 320.3f - f / 2.0f,
                                   my ? cy + f / 2.0f : cy - f / 2.0f, f, f);
    }
}

void messagePopup(OverlayBatch& batch, const formats::LocalText& text, int16_t popup) {
    batch.canvasSprite(106, kWhite, 320.0f, 214.7f, 672.0f, 210.0f);
    float y = 179.8f;
    for (const std::string& line : batch.wrapText(text.get(popup), 320.0f, 0.74f)) {
        paint::centredText(batch, line, kWhite, 320.0f, y, 0.74f);
        y += 16.0f;
    }
    batch.canvasBand(0xFF674919, 282.2f, 16.0f, 34.0f, 56.0f);
    paint::centredText(batch, text.get(383), kWhite, 320.0f, 281.6752f, 0.74f);
}

void confirmPopup(OverlayBatch& batch, const formats::LocalText& text, int16_t popup, int32_t cursor) {
    const bool quit = popup == 494;
    batch.canvasSprite(106, kWhite, 320.0f, 214.7f, 672.0f, 210.0f);
    float y = quit ? 168.9f : 164.0f;
    for (const std::string& line : batch.wrapText(text.get(popup), 356.0f, 0.74f)) {
        paint::centredText(batch, line, kWhite, 320.0f, y - 3.3448f, 0.74f);
        y += 16.0f;
    }
    const bool yes = cursor == 0;
    batch.canvasSprite(yes ? 107 : 108, 0x7FFFFFFF, yes ? 283.8f : 356.9f, 291.1f, 76.8f, 26.56f);
    constexpr uint32_t kChosen = 0xFFFFD9B5, kOther = 0xFF4C4C4C;
    constexpr float kY = 282.57523f, kScale = 0.74f;
    paint::rightText(batch, text.get(384), yes ? kChosen : kOther, quit ? 310.7f : 302.2f, kY, kScale);
    paint::centredText(batch, "/", kWhite, quit ? 319.0f : 320.0f, kY, kScale);
    batch.drawText(text.get(385), yes ? kOther : kChosen, quit ? 325.0f : 339.6f, kY, kScale);
}

void pictureView(OverlayBatch& batch) {
    const float w = float(batch.width), h = float(batch.height);
    batch.fillRect(0xFF000000, 0.0f, 0.0f, w, h);
    const float g = std::min(h / 3.0f, w / 4.0f);
    batch.image(2, kWhite, (w - 4.0f * g) / 2.0f, (h - 3.0f * g) / 2.0f, 4.0f * g, 3.0f * g, 0.0f, 0.0f, 1.0f, 1.0f);
}

/// A glint: the sprite over `width` x `height` window pixels in eight
/// slices, brightest in the middle.
void glint(OverlayBatch& batch, float left, float top, float width, float height) {
    const SpriteRect* rect = batch.resources ? batch.resources->sprite(697) : nullptr;
    if (!rect) return;
    for (int i = 1; i <= 8; ++i) {
        const float a = std::max(0.0f, 0.8f * (1.0f - std::fabs(float(2 * i - 1) / 8.0f - 1.0f)));
        const float f0 = float(i - 1) / 8.0f, f1 = float(i) / 8.0f;
        const float u0 = rect->u0 + (rect->u1 - rect->u0) * f0, u1 = rect->u0 + (rect->u1 - rect->u0) * f1;
        batch.atlasImage(paint::withAlpha(kWhite, uint32_t(std::lround(255.0f * a))), left + width * f0, top,
                         width / 8.0f, height, u0, rect->v0, u1, rect->v1);
    }
}

void mapFrame(OverlayBatch& batch, const formats::LocalText& text) {
    const float W = float(batch.width), H = float(batch.height);
    const float k = H / 1080.0f, cx = W / 2.0f;
    constexpr uint32_t kBar = 0xEB000000, kRule = 0xFF3E3C37, kGold = 0xFFE6BE5A, kGrey = 0xFF6E6C69;
    batch.image(1, kWhite, 0.0f, 0.0f, W, H, 0.0f, 0.0f, 1.0f, 1.0f);
    batch.fillRect(kBar, 0.0f, 0.0f, W, 65.0f * k);
    batch.fillRect(kRule, 0.0f, 44.0f * k, W, std::max(1.0f, k));
    glint(batch, cx - 390.0f * k, 45.0f * k, 780.0f * k, 16.0f * k);
    batch.fillRect(kGold, 0.0f, 64.0f * k, W, 2.0f * k);

    std::vector<std::array<float, 2>> tab{{0.0f, 1017.0f * k}, {cx - 705.0f * k, 1017.0f * k}};
    constexpr double kDeg = kPiDouble / 180.0;
    for (int j = 1; j <= 12; ++j) {
        const double t = j * 7.5 * kDeg;
        tab.push_back({cx - 620.0f * k - 85.0f * k * float(std::cos(t)), 1017.0f * k - 70.0f * k * float(std::sin(t))});
    }
    for (int j = 0; j <= 12; ++j) {
        const double t = j * 7.5 * kDeg;
        tab.push_back({cx + 620.0f * k + 85.0f * k * float(std::sin(t)), 1017.0f * k - 70.0f * k * float(std::cos(t))});
    }
    tab.push_back({W, 1017.0f * k});
    for (size_t i = 0; i + 1 < tab.size(); ++i) {
        const auto p0 = tab[i], p1 = tab[i + 1];
        appendTriangle(batch, kBar, p0, p1, {p1[0], H});
        appendTriangle(batch, kBar, p0, {p1[0], H}, {p0[0], H});
    }
    for (size_t i = 0; i + 1 < tab.size(); ++i) appendLine(batch, kGold, tab[i], tab[i + 1], 2.0f * k);
    glint(batch, cx - 390.0f * k, 1026.0f * k, 780.0f * k, 16.0f * k);
    batch.fillRect(kRule, 0.0f, 1046.0f * k, W, std::max(1.0f, k));

    for (const float sign : {-1.0f, 1.0f}) {
        const float x0 = cx + sign * 663.0f * k, x1 = x0 - sign * 7.0f * k, x2 = x0 - sign * 18.0f * k;
        appendLine(batch, kGrey, {x0, 139.0f * k}, {x0, 880.0f * k}, 2.0f * k);
        appendLine(batch, kGrey, {x0, 139.0f * k}, {x1, 139.0f * k}, 2.0f * k);
        appendLine(batch, kGrey, {x0, 880.0f * k}, {x1, 880.0f * k}, 2.0f * k);
        appendTriangle(batch, kGrey, {x0, 466.0f * k}, {x2, 478.0f * k}, {x2, 544.0f * k});
        appendTriangle(batch, kGrey, {x0, 466.0f * k}, {x2, 544.0f * k}, {x0, 556.0f * k});
    }
    paint::centredText(batch, text.get(1141), kWhite, 213.33334f, 36.53471f, 0.57f);
    paint::centredText(batch, text.get(1142), kWhite, 425.33334f, 36.53471f, 0.57f);
    paint::centredText(batch, text.get(1140), kWhite, 114.66667f, 430.3125f, 0.57f);
    paint::centredText(batch, text.get(375), kWhite, 520.0f, 430.3125f, 0.57f);
}

/// LocalText 121 split at its first double space under the slot rings.
void slotFooter(OverlayBatch& batch, const formats::LocalText& text) {
    const std::string_view all = text.get(121);
    const size_t split = all.find("  ");
    if (split == std::string_view::npos) return batch.footerLabel(all, 193.6f);
    batch.footerLabel(all.substr(0, split), 193.6f);
    const size_t rest = all.find_first_not_of(' ', split);
    if (rest != std::string_view::npos) batch.footerLabel(all.substr(rest), 433.3f);
}

} // namespace

void Menu::draw(OverlayBatch& batch, const formats::LocalText& text) const {
    const MenuScreen c = top();
    switch (c) {
    case screen::kNone: return;
    // The PDA pages and lists have painters of their own, without dim or ring.
    case screen::kPda:
    case screen::kWeapons:
    case screen::kCollectibles:
    case screen::kCollectibleList: return drawPdaPage(batch, text);
    case screen::kChapterSelect:
    case screen::kJournal:
    case screen::kChapterWeapon: return drawPdaList(batch, text);
    case screen::kMapView: return mapFrame(batch, text);
    case screen::kExtrasPicture: return pictureView(batch);
    default: break;
    }
    if (screens_.front() != screen::kMainMenu)
        batch.fillRect(0x70000000, 0.0f, 0.0f, float(batch.width), float(batch.height));
    switch (c) {
    case screen::kDifficulty: return drawDifficulty(batch, text);
    case screen::kMessage:
        messagePopup(batch, text, popupText_);
        return hints(batch, text, kSelectHints);
    case screen::kConfirm:
        confirmPopup(batch, text, popupText_, cursor_);
        return hints(batch, text, kSelectHints);
    default: break;
    }
    ringBackdrop(batch, c);
    const bool hasParent = screens_.size() >= 2 && !cursorStack_.empty();
    const MenuScreen parent = hasParent ? screens_[screens_.size() - 2] : screen::kNone;
    const int32_t parentCursor = hasParent ? cursorStack_.back() : 0;
    switch (c) {
    case screen::kMainMenu:
    case screen::kPauseMenu:
        drawRing(batch, text, c, cursor_, false, true);
        return hints(batch, text, kSelectHints);
    case screen::kLoadGame:
    case screen::kSaveGame:
        drawRing(batch, text, parent, parentCursor, true, true);
        drawSlotRing(batch, text);
        batch.footerHints(text, nullptr, 0);
        return slotFooter(batch, text);
    case screen::kExtras:
        drawExtrasRing(batch, text);
        return hints(batch, text, kSelectHints);
    case screen::kExtrasList: {
        drawExtrasList(batch, text);
        const int16_t first = extrasCategory_ == 5 ? 120 : extrasCategory_ == 4 ? 468 : 472;
        const std::array<FooterHint, 2> row{{{271.8f, first}, {403.8f, 375}}};
        return hints(batch, text, row);
    }
    default: break;
    }
    drawOptionsPage(batch, text);
    if (c == screen::kBindingList) {
        if (capturing_) {
            batch.footerHints(text, nullptr, 0);
            batch.footerLabel(text.get(1063), 320.0f);
        } else {
            hints(batch, text, kBindingHints);
        }
        return;
    }
    hints(batch, text, kSelectBackHints);
}

} // namespace qz::app
