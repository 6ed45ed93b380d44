#include "game/world/objects/portables/Portables.h"

#include <algorithm>

namespace qz::game {

std::vector<int32_t> Portables::carried() const {
    std::vector<int32_t> carried = stowed_;
    if (heldUid_ != 0) carried.push_back(heldUid_);
    return carried;
}

bool Portables::canStow(int uid) const { return stowed_.size() < kMaxStowed && !isStowed(uid); }

void Portables::stow(int uid) {
    if (heldUid_ == uid) heldUid_ = 0;
    stowed_.push_back(uid);
}

void Portables::unstow(int uid) { std::erase(stowed_, uid); }

void Portables::insert(int32_t uid, int32_t receiverUid, int32_t section) {
    insertions_[uid] = Insertion{receiverUid, -1, section};
    placed_.insert(uid);
}

Insertion Portables::takeOut(int32_t uid) {
    const Insertion entry = insertions_.at(uid);
    insertions_.erase(uid);
    return entry;
}

void Portables::setPoleMarkup(int32_t uid, int32_t markupIndex) {
    if (const auto at = insertions_.find(uid); at != insertions_.end()) at->second.markupIndex = markupIndex;
}

float Portables::slide(int32_t receiverUid, bool pulled, float by, float floor) {
    float& v = insertMotion_[receiverUid];
    if (pulled) v = std::max(v - by, floor);
    return v;
}

void Portables::restore(int held, const std::vector<int32_t>& stowed, std::map<int32_t, Insertion> insertions,
                        std::map<int32_t, float> slides, std::optional<std::set<int32_t>> everInserted) {
    heldUid_ = held;
    stowed_.clear();
    for (const int32_t uid : stowed) {
        if (stowed_.size() >= kMaxStowed) break;
        // A uid is stowed once.
        if (!isStowed(uid)) stowed_.push_back(uid);
    }
    insertions_ = std::move(insertions);
    insertMotion_ = std::move(slides);
    if (everInserted) {
        placed_ = std::move(*everInserted);
    } else {
        placed_.clear();
        for (const auto& [uid, in] : insertions_) placed_.insert(uid);
    }
}

} // namespace qz::game
