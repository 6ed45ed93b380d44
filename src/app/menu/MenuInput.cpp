#include "app/menu/Menu.h"
#include "base/Angles.h"

#include <algorithm>
#include <cmath>

namespace qz::app {
namespace {

constexpr float kRingCentreY = 240.3f;
constexpr float kRingRadius = 136.8f;
constexpr double kRingStepDeg = 25.714285; ///< 360 / 14, as the ring's layout gives it

bool isRing(MenuScreen s) { return s == screen::kMainMenu || s == screen::kPauseMenu; }
bool isUpDown(MenuInput in) { return in == MenuInput::Up || in == MenuInput::Down; }
int32_t direction(MenuInput in) { return in == MenuInput::Up || in == MenuInput::Left ? -1 : 1; }

/// The ring row (1..n-1) standing nearest the ring's centre height, the
/// distance in single precision; the first wins a tie (rows 4 and 5 of the
/// eight-row ring tie, so row 4).
int32_t nearestRingRow(int32_t n) {
    int32_t best = 1;
    float bestDistance = 0.0f;
    for (int32_t i = 1; i < n; ++i) {
        const double angle = (-90.0 - double(i - 1) * kRingStepDeg) * kPiDouble / 180.0;
        const float y = kRingCentreY + kRingRadius * float(std::sin(angle));
        const float distance = std::fabs(y - kRingCentreY);
        if (i == 1 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

/// Left/right on the row's value; false when the row has none.
void stepValue(const MenuRow& row, int32_t delta) {
    if (row.level10) *row.level10 = std::clamp(*row.level10 + delta, 0, 10);
    else if (row.level3) *row.level3 = std::clamp(*row.level3 + delta, 0, 2);
    else if (row.toggle) *row.toggle = !*row.toggle;
    else if (row.choice) row.stepChoice(delta, false);
}

} // namespace

void Menu::moveCursor(int32_t m) {
    if (m == cursor_) return;
    cursor_ = m;
    labelFade_ = 0.0f;
    if (m > 0) lastCursor_ = m;
}

MenuAction Menu::backInput() {
    if (top() == screen::kMainMenu) return MenuAction::None;
    if (screens_.size() == 1) {
        clear();
        return MenuAction::Resume;
    }
    pop();
    return MenuAction::None;
}

MenuAction Menu::handleInput(MenuInput input) {
    const MenuScreen s = top();
    if (s == screen::kMapView) {
        if (input == MenuInput::Back) pop();
        return input == MenuInput::Alt ? MenuAction::RecentreMap : MenuAction::None;
    }
    const std::vector<MenuRow> list = rows(s);
    if (list.empty()) return MenuAction::None;
    switch (s) {
    case screen::kExtrasPicture:
        if (input == MenuInput::Accept || input == MenuInput::Back || input == MenuInput::Alt) pop();
        return MenuAction::None;
    case screen::kExtras: return extrasInput(input, list);
    case screen::kExtrasList: return extrasListInput(input, list);
    case screen::kBindingList: return bindingInput(input, list);
    case screen::kConfirm: return confirmInput(input);
    case screen::kChapterSelect:
    case screen::kJournal:
    case screen::kChapterWeapon: return listInput(input, list);
    case screen::kLoadGame:
    case screen::kSaveGame: return slotInput(input, list);
    default: break;
    }
    if (input == MenuInput::Alt) {
        if (s == screen::kPda && cursor_ == 4) return MenuAction::Answer;
        input = MenuInput::Accept;
    }
    return isRing(s) ? ringInput(input, list) : pageInput(input, list);
}

MenuAction Menu::extrasInput(MenuInput input, const std::vector<MenuRow>& list) {
    const int32_t n = int32_t(list.size());
    switch (input) {
    case MenuInput::Up:
    case MenuInput::Down:
        if (cursor_ >= 0) moveCursor(std::clamp(cursor_ + direction(input), 0, n - 1));
        break;
    case MenuInput::Left:
        if (cursor_ >= 0) {
            cursor_ = -1;
            labelFade_ = 0.0f;
        }
        break;
    case MenuInput::Right:
        if (cursor_ < 0) {
            cursor_ = 0;
            labelFade_ = 0.0f;
        }
        break;
    case MenuInput::Accept:
    case MenuInput::Alt:
        if (cursor_ < 0) {
            cursor_ = 0;
            labelFade_ = 0.0f;
        } else {
            extrasCategory_ = cursor_;
            push(screen::kExtrasList);
        }
        break;
    case MenuInput::Back: pop(); break;
    case MenuInput::Delete: break;
    }
    return MenuAction::None;
}

MenuAction Menu::extrasListInput(MenuInput input, const std::vector<MenuRow>& list) {
    const int32_t n = int32_t(list.size());
    if (isUpDown(input)) {
        moveCursor(std::clamp(cursor_ + direction(input), 0, n - 1));
        scroll_ = std::min(std::max(cursor_ - 4, scroll_), cursor_);
        return MenuAction::None;
    }
    if (input == MenuInput::Back) {
        pop();
        return MenuAction::None;
    }
    if (input != MenuInput::Accept && input != MenuInput::Alt) return MenuAction::None;
    if (cursor_ < 0 || cursor_ >= n) return MenuAction::None;
    if (extrasCategory_ == 5) {
        if (cursor_ == 0) {
            outfit_.clear();
            return MenuAction::WearOutfit;
        }
        const Outfit& outfit = kOutfits[size_t(cursor_ - 1)];
        if (!isUnlocked(outfit.condition, profile_)) return MenuAction::None;
        outfit_ = std::string(outfit.name);
        return MenuAction::WearOutfit;
    }
    if (extras_ == nullptr) return MenuAction::None;
    const std::vector<ExtrasEntry>& entries = (*extras_)[size_t(std::clamp(extrasCategory_, 0, 4))];
    if (size_t(cursor_) >= entries.size()) return MenuAction::None;
    const ExtrasEntry& entry = entries[size_t(cursor_)];
    if (!isUnlocked(entry.condition, profile_)) return MenuAction::None;
    if (entry.movie.empty()) {
        push(screen::kExtrasPicture);
        return MenuAction::None;
    }
    selectedName_ = entry.movie + ".bik";
    MenuRow play;
    play.action = MenuAction::PlayMovie;
    play.confirmText = screens_.front() == screen::kMainMenu ? 0 : 471;
    return activateRow(play);
}

MenuAction Menu::bindingInput(MenuInput input, const std::vector<MenuRow>& list) {
    if (capturing_) return MenuAction::None;
    const int32_t n = int32_t(list.size());
    const bool last = cursor_ == n - 1;
    switch (input) {
    case MenuInput::Up:
    case MenuInput::Down: {
        const int32_t m = ((cursor_ + direction(input) + n) % n + n) % n;
        moveCursor(m);
        if (m != n - 1) scroll_ = std::min(std::max(m - 14, scroll_), m);
        return MenuAction::None;
    }
    case MenuInput::Accept:
    case MenuInput::Alt:
        if (last) {
            pop();
            return MenuAction::None;
        }
        capturing_ = true;
        return MenuAction::Rebind;
    case MenuInput::Delete: return last ? MenuAction::None : MenuAction::ClearBinding;
    case MenuInput::Back: pop(); return MenuAction::None;
    default: return MenuAction::None;
    }
}

MenuAction Menu::confirmInput(MenuInput input) {
    switch (input) {
    case MenuInput::Up:
    case MenuInput::Down:
    case MenuInput::Left:
    case MenuInput::Right: cursor_ = 1 - cursor_; return MenuAction::None;
    case MenuInput::Accept: {
        const MenuRow row = pendingRow_;
        const int32_t answer = cursor_;
        pop();
        return answer == 0 ? activateRow(row) : MenuAction::None;
    }
    default: return MenuAction::None;
    }
}

MenuAction Menu::listInput(MenuInput input, const std::vector<MenuRow>& list) {
    const int32_t n = int32_t(list.size());
    if (isUpDown(input)) {
        moveCursor(std::clamp(cursor_ + direction(input), 0, n - 1));
        scroll_ = std::min(std::max(cursor_ - 8, scroll_), cursor_);
    } else if (input == MenuInput::Accept) {
        if (cursor_ >= 0 && cursor_ < n && list[size_t(cursor_)].action != MenuAction::None)
            return activateRow(list[size_t(cursor_)]);
    } else if (input == MenuInput::Back) {
        pop();
    }
    return MenuAction::None;
}

MenuAction Menu::slotInput(MenuInput input, const std::vector<MenuRow>& list) {
    const int32_t n = int32_t(list.size());
    auto select = [this] {
        cursor_ = lastCursor_ = 1;
        labelFade_ = 0.0f;
    };
    switch (input) {
    case MenuInput::Up:
    case MenuInput::Down:
        if (cursor_ >= 0) moveCursor(std::clamp(cursor_ + direction(input), 0, n - 1));
        return MenuAction::None;
    case MenuInput::Left:
        if (cursor_ >= 0) {
            cursor_ = -1;
            labelFade_ = 0.0f;
        }
        return MenuAction::None;
    case MenuInput::Right:
        if (cursor_ < 0) select();
        return MenuAction::None;
    case MenuInput::Accept: {
        if (cursor_ < 0) {
            select();
            return MenuAction::None;
        }
        if (cursor_ == 0 || cursor_ == n - 1) {
            const int32_t extra = top() == screen::kSaveGame ? 1 : 0;
            const int32_t pages = std::max((int32_t(slots_.size()) + 3 + extra) / 4, 1);
            slotPage_ = std::clamp(slotPage_ + (cursor_ == 0 ? -1 : 1), 0, pages - 1);
            return MenuAction::None;
        }
        if (cursor_ >= n) return MenuAction::None;
        const MenuRow& row = list[size_t(cursor_)];
        if (row.action == MenuAction::None && row.target == 0) return MenuAction::None;
        selectedName_ = row.label;
        return activateRow(row);
    }
    case MenuInput::Delete: {
        if (cursor_ < 1 || cursor_ > 4 || cursor_ >= n || list[size_t(cursor_)].label.empty()) return MenuAction::None;
        selectedName_ = list[size_t(cursor_)].label;
        MenuRow remove;
        remove.action = MenuAction::DeleteSave;
        remove.confirmText = 10;
        return activateRow(remove);
    }
    case MenuInput::Back: pop(); return MenuAction::None;
    default: return MenuAction::None;
    }
}

MenuAction Menu::ringInput(MenuInput input, const std::vector<MenuRow>& list) {
    const int32_t n = int32_t(list.size());
    switch (input) {
    case MenuInput::Up:
    case MenuInput::Down:
        if (cursor_ > 0) moveCursor(((cursor_ + direction(input) + n) % n + n) % n);
        return MenuAction::None;
    case MenuInput::Right:
        if (cursor_ != 0) {
            cursor_ = 0;
            labelFade_ = 0.0f;
        }
        return MenuAction::None;
    case MenuInput::Left:
        if (cursor_ == 0) {
            cursor_ = lastCursor_ > 0 ? lastCursor_ : nearestRingRow(n);
            labelFade_ = 0.0f;
            lastCursor_ = cursor_;
        }
        return MenuAction::None;
    case MenuInput::Accept:
        if (cursor_ < 0 || cursor_ >= n || list[size_t(cursor_)].disabled) return MenuAction::None;
        return activateRow(list[size_t(cursor_)]);
    case MenuInput::Back: return backInput();
    default: return MenuAction::None;
    }
}

MenuAction Menu::pageInput(MenuInput input, const std::vector<MenuRow>& list) {
    const int32_t n = int32_t(list.size());
    const bool onRow = cursor_ >= 0 && cursor_ < n;
    switch (input) {
    case MenuInput::Up:
    case MenuInput::Down: {
        int32_t m = cursor_;
        for (int32_t step = 0; step < n; ++step) {
            m = ((m + direction(input)) % n + n) % n;
            if (!list[size_t(m)].disabled) break;
        }
        moveCursor(m);
        return MenuAction::None;
    }
    case MenuInput::Left:
    case MenuInput::Right:
        if (onRow && !list[size_t(cursor_)].disabled) {
            stepValue(list[size_t(cursor_)], direction(input));
            applyOptionCouplings(options_);
        }
        return MenuAction::None;
    case MenuInput::Accept:
        if (!onRow || list[size_t(cursor_)].disabled) return MenuAction::None;
        return activateRow(list[size_t(cursor_)]);
    case MenuInput::Back: return backInput();
    default: return MenuAction::None;
    }
}

MenuAction Menu::activateRow(const MenuRow& row) {
    if (row.confirmText != 0) {
        pendingRow_ = row;
        pendingRow_.confirmText = 0;
        popupText_ = row.confirmText;
        push(screen::kConfirm);
        cursor_ = 1;
        return MenuAction::None;
    }
    if (row.target != 0) {
        if (row.target == screen::kMessage) popupText_ = row.popupText;
        if (row.target == screen::kChapterWeapon) chapterChoice_ = cursor_ + 1;
        push(row.target);
        return MenuAction::None;
    }
    if (row.toggle != nullptr) {
        *row.toggle = !*row.toggle;
        applyOptionCouplings(options_);
        return MenuAction::None;
    }
    if (row.choice == nullptr) {
        const MenuScreen s = top();
        if (s == screen::kDifficulty) difficulty_ = cursor_;
        if (s == screen::kCollectibleList && cursor_ != int32_t(rows(s).size()) - 1) return MenuAction::None;
        switch (row.action) {
        case MenuAction::None:
            if (row.level10 || row.level3 || s == screen::kPda) return MenuAction::None;
            return backInput();
        case MenuAction::EquipWeapon:
            if (cursor_ >= 0 && size_t(cursor_) < weapons_.size()) weaponChoice_ = weapons_[size_t(cursor_)].weapon;
            return row.action;
        case MenuAction::StartChapter:
            if (s == screen::kChapterWeapon) {
                startWeapon_ =
                    cursor_ >= 0 && size_t(cursor_) < weapons_.size() ? weapons_[size_t(cursor_)].weapon : -1;
            } else {
                startWeapon_ = -1;
                chapterChoice_ = cursor_ + 1;
            }
            clear();
            return row.action;
        case MenuAction::Continue:
        case MenuAction::NewGame:
        case MenuAction::Resume:
        case MenuAction::Load:
        case MenuAction::TreasureHunt: clear(); return row.action;
        default: return row.action;
        }
    }
    row.stepChoice(1, true);
    applyOptionCouplings(options_);
    return MenuAction::None;
}

} // namespace qz::app
