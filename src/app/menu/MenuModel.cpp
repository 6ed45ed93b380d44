#include "app/menu/Menu.h"

#include <algorithm>

namespace qz::app {

bool isUnlocked(int32_t condition, const save::Profile& profile) {
    if (condition < 0) return true;
    if (condition >= 3 && condition <= 10) {
        const int bit = condition == 3 ? 1 : condition == 4 ? 0 : condition - 3;
        return ((uint32_t(profile.chapters) >> bit) & 1u) != 0 || profile.finished;
    }
    switch (condition) {
    case 11: return profile.finished;
    case 12: return profile.treasures;
    case 13: return profile.relics;
    default: return false;
    }
}

void applyOptionCouplings(OptionChoices& options) {
    if (options.preset == 1 && options.rt > 1) options.rt = 0;
    if (!options.fsr) options.frameGeneration = false;
}

ChoiceIndex MenuRow::choiceIndex() const {
    if (choice == nullptr) return {};
    const int32_t d = *choice - choiceBase;
    const int32_t step = choiceStep == 0 ? 1 : choiceStep;
    const int32_t max = std::max(int32_t(choices.size()) - 1, 0);
    return {std::clamp(d / step, int32_t(0), max), d % step};
}

void MenuRow::stepChoice(int32_t delta, bool wrap) const {
    if (choice == nullptr || choices.empty()) return;
    const int32_t n = int32_t(choices.size());
    const int32_t i = choiceIndex().index;
    const int32_t next = wrap ? ((delta + i + n) % n + n) % n : std::clamp(i + delta, int32_t(0), n - 1);
    *choice = choiceBase + choiceStep * next;
}

void Menu::push(MenuScreen id) {
    cursorStack_.push_back(cursor_);
    screens_.push_back(id);
    labelFade_ = 0.0f;
    slotPage_ = 0;
    cursor_ = 0;
    lastCursor_ = -1;
    scroll_ = 0;
    ringGlow_.fill(0.0f);
    switch (id) {
    case screen::kMainMenu:
    case screen::kPauseMenu: ringGlow_[0] = 1.0f; break;
    case screen::kLoadGame:
    case screen::kSaveGame:
    case screen::kExtras: cursor_ = -1; break;
    case screen::kDifficulty: cursor_ = difficulty_; break;
    case screen::kPda: cursor_ = 1; break;
    case screen::kCollectibleList: collectibleCategory_ = std::clamp(cursorStack_.back(), 0, 3); break;
    default:
        if (id >= screen::kDisplayOptions && id <= screen::kUpscalingOptions) {
            const std::vector<MenuRow> list = rows(id);
            if (!list.empty() && list[0].disabled) {
                size_t i = 1;
                while (i < list.size() && list[i].disabled) ++i;
                if (i < list.size()) cursor_ = int32_t(i);
            }
        }
        break;
    }
}

void Menu::pop() {
    if (!screens_.empty()) screens_.pop_back();
    if (!cursorStack_.empty()) {
        cursor_ = cursorStack_.back();
        cursorStack_.pop_back();
    } else {
        cursor_ = 0;
    }
    labelFade_ = 1.0f;
}

void Menu::animate(float dt) {
    const MenuScreen s = top();
    const bool ring = (s >= screen::kMainMenu && s <= screen::kSaveGame) || s == screen::kExtras;
    const float step = dt / 0.15f;
    for (size_t i = 0; i < ringGlow_.size(); ++i) {
        const float target = ring && int32_t(i) == cursor_ ? 1.0f : 0.0f;
        float& g = ringGlow_[i];
        g = g < target ? std::min(g + step, target) : std::max(g - step, target);
    }
    labelFade_ = std::min(1.0f, labelFade_ + 2.0f * dt);
}

void Menu::clear() {
    screens_.clear();
    cursorStack_.clear();
}

} // namespace qz::app
