#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::script {

/// A set of positions in a list, one bit each in one dense array, that
/// covers the list's first `covered()` positions: marks beyond those are not
/// held (the owner decides them when it covers them). Walked in ascending
/// order with next(), which reads the bits as they are when it is called,
/// so marks made during a walk ahead of it are met by the walk.
class PositionMarks {
public:
    /// The number of positions covered (the first ones of the list).
    size_t covered() const { return covered_; }
    /// Covers no position (the storage is kept).
    void clear() {
        words_.clear();
        covered_ = 0;
    }
    /// Covers one more position, `marked` or not.
    void append(bool marked) {
        if (covered_ % 64 == 0) words_.push_back(0);
        if (marked) words_.back() |= uint64_t(1) << (covered_ % 64);
        ++covered_;
    }
    /// Marks `position`; nothing when it is not covered.
    void mark(size_t position) {
        if (position < covered_) words_[position / 64] |= uint64_t(1) << (position % 64);
    }
    void unmark(size_t position) {
        if (position < covered_) words_[position / 64] &= ~(uint64_t(1) << (position % 64));
    }
    bool marked(size_t position) const {
        return position < covered_ && (words_[position / 64] >> (position % 64) & 1) != 0;
    }
    /// The first marked position at or after `from`; covered() when none.
    size_t next(size_t from) const {
        if (from >= covered_) return covered_;
        size_t w = from / 64;
        uint64_t bits = words_[w] & (~uint64_t(0) << (from % 64));
        while (bits == 0) {
            if (++w == words_.size()) return covered_;
            bits = words_[w];
        }
        return w * 64 + size_t(std::countr_zero(bits));
    }

private:
    std::vector<uint64_t> words_; ///< bit i % 64 of word i / 64 is position i; none past covered_
    size_t covered_ = 0;
};

} // namespace qz::script
