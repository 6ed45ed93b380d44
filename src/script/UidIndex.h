#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::script {

/// Positions by uid: an open-addressing table (linear probing, a power-of-two
/// number of slots at most half full) kept in one array, so that a look-up
/// touches one or two cache lines wherever the uid lies. Holds the first
/// position given for each uid.
class UidIndex {
public:
    /// Forgets every entry (the storage is kept).
    void clear() {
        for (Slot& s : slots_) s.position = kEmpty;
        size_ = 0;
    }
    size_t size() const { return size_; }

    /// Enters `position` for `uid` unless the uid has one already; whether
    /// it was entered.
    bool tryInsert(int32_t uid, uint32_t position) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        Slot& s = probe(uid);
        if (s.position != kEmpty) return false;
        s = {uid, position};
        ++size_;
        return true;
    }
    /// The position of `uid`; kNone when it has none.
    uint32_t find(int32_t uid) const {
        if (slots_.empty()) return kNone;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(uid) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.position == kEmpty || s.uid == uid) return s.position;
        }
    }

    static constexpr uint32_t kNone = UINT32_MAX;

private:
    static constexpr uint32_t kEmpty = kNone;
    struct Slot {
        int32_t uid = 0;
        uint32_t position = kEmpty;
    };

    static size_t hash(int32_t uid) { return size_t((uint64_t(uint32_t(uid)) * 0x9E3779B97F4A7C15ull) >> 32); }

    Slot& probe(int32_t uid) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(uid) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.position == kEmpty || s.uid == uid) return s;
        }
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
        size_ = 0;
        for (const Slot& s : old)
            if (s.position != kEmpty) {
                probe(s.uid) = s;
                ++size_;
            }
    }

    std::vector<Slot> slots_; ///< empty or a power of two long
    size_t size_ = 0;
};

} // namespace qz::script
