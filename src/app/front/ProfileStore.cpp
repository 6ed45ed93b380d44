#include "app/front/ProfileStore.h"

#include "formats/text/LocalText.h"
#include "game/world/World.h"
#include "game/world/progress/LevelRewards.h"
#include "save/SaveFile.h"
#include "save/SaveStorage.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace qz::app {
namespace {

constexpr int kOutfitNotice = 1083;
constexpr double kOutfitNoticeSeconds = 6.0;

} // namespace

std::pair<bool, bool> rewardsComplete(const std::set<int>& collected) {
    bool treasures = true, relics = true;
    for (int c = 1; c <= 7; ++c) {
        const game::LevelRewards& r = game::levelRewards(c);
        if (treasures)
            treasures = std::all_of(r.items.begin(), r.items.end(), [&](int id) { return collected.contains(id); });
        if (relics) relics = r.rewardId == 0 || collected.contains(r.rewardId);
    }
    return {treasures, relics};
}

ProfileStore::ProfileStore(ProfileContext context, save::Profile held)
    : context_(std::move(context)), held_(std::move(held)) {}

int32_t ProfileStore::chapterOfSlot(const std::string& slot) const {
    try {
        const save::SaveRecord record = save::readSaveWithBackup(save::slotPath(slot, context_.dir()));
        return std::clamp(record.chapter, 0, 8);
    } catch (const std::exception&) {
        return context_.world ? context_.world->progress().chapter() : 0;
    }
}

void ProfileStore::setProfile(const save::Profile& wanted) {
    if (wanted == held_) return;
    store(wanted);
}

void ProfileStore::updateProfile(int32_t chapterBits, bool finished) {
    save::Profile merged = held_;
    const auto [treasures, relics] =
        context_.world ? rewardsComplete(context_.world->progress().collected()) : std::pair<bool, bool>{false, false};
    merged.chapters |= chapterBits;
    merged.finished = merged.finished || finished;
    merged.treasures = merged.treasures || treasures;
    merged.relics = merged.relics || relics;
    const int before = unlockedOutfits();
    if (merged != held_) store(merged);
    if (unlockedOutfits() > before && context_.hud) {
        context_.hud->pickupText = context_.text ? std::string(context_.text->get(kOutfitNotice)) : std::string();
        context_.hud->pickupTime = kOutfitNoticeSeconds;
    }
}

int ProfileStore::unlockedOutfits() const {
    if (!context_.isUnlocked) return 0;
    return int(std::count_if(std::begin(kOutfitConditions), std::end(kOutfitConditions),
                             [this](int32_t c) { return context_.isUnlocked(c, held_); }));
}

void ProfileStore::store(const save::Profile& profile) {
    held_ = profile;
    if (context_.menuCopy) context_.menuCopy(held_);
    try {
        held_.save(context_.dir());
    } catch (const std::exception& e) {
        const std::string line = std::string("qz-game: profile: ") + e.what();
        if (context_.log)
            context_.log(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }
}

} // namespace qz::app
