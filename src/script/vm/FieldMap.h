#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace qz::script::vm {

/// The word fields of one instance by slot: an ordered map kept as one
/// sorted array, so a handler's field reads touch one or two cache lines
/// instead of a tree. Iterates in slot order like std::map; inserting or
/// clearing invalidates iterators and references (callers hold neither
/// across an insert). An instance holds the slots its class declares and
/// its code names, a few dozen as a rule, so an insert's shift of the later
/// entries is short; ascending inserts append, and the bulk forms sort.
class FieldMap {
public:
    using key_type = uint32_t;    ///< the slot (a byte offset into the instance)
    using mapped_type = uint32_t; ///< the word: integer, float bits, boolean or uid
    using value_type = std::pair<uint32_t, uint32_t>;
    using Entries = std::vector<value_type>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;
    using size_type = size_t;

    FieldMap() = default;
    /// The entries of `list`; of two with one slot the first wins (as in std::map).
    FieldMap(std::initializer_list<value_type> list) { insertAll(list); }
    /// Converts from any map-like range of (slot, word) pairs, e.g. a std::map.
    template <typename Range>
        requires(!std::is_same_v<std::remove_cvref_t<Range>, FieldMap>) && requires(const Range& r) {
            r.begin()->first;
            r.begin()->second;
        }
    FieldMap(const Range& range) { // NOLINT(google-explicit-constructor): a drop-in for std::map
        insertAll(range);
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    /// The entry of `slot`, end() when absent.
    iterator find(uint32_t slot) {
        const iterator it = lowerBound(slot);
        return it != entries_.end() && it->first == slot ? it : entries_.end();
    }
    const_iterator find(uint32_t slot) const {
        const const_iterator it = lowerBound(slot);
        return it != entries_.end() && it->first == slot ? it : entries_.end();
    }
    /// find() that tries position `hint` first and leaves the position
    /// found there (any value will do: a wrong guess costs the search).
    const_iterator find(uint32_t slot, uint32_t& hint) const {
        if (hint < entries_.size() && entries_[hint].first == slot) return entries_.begin() + std::ptrdiff_t(hint);
        const const_iterator it = find(slot);
        if (it != entries_.end()) hint = uint32_t(it - entries_.begin());
        return it;
    }
    /// operator[] with a hint, as find(slot, hint) takes it.
    uint32_t& word(uint32_t slot, uint32_t& hint) {
        if (hint < entries_.size() && entries_[hint].first == slot) return entries_[hint].second;
        const iterator it = try_emplace(slot, 0).first;
        hint = uint32_t(it - entries_.begin());
        return it->second;
    }
    /// Asks the processor to fetch the first entries into its cache (a
    /// hint: nothing changes).
    void prefetch() const {
#if defined(__GNUC__)
        __builtin_prefetch(entries_.data());
#endif
    }
    size_t count(uint32_t slot) const { return find(slot) != end() ? 1 : 0; }
    bool contains(uint32_t slot) const { return find(slot) != end(); }
    /// The word of `slot`; throws std::out_of_range when absent.
    uint32_t& at(uint32_t slot) {
        const iterator it = find(slot);
        if (it == end()) throw std::out_of_range("FieldMap::at: no such slot");
        return it->second;
    }
    const uint32_t& at(uint32_t slot) const {
        const const_iterator it = find(slot);
        if (it == end()) throw std::out_of_range("FieldMap::at: no such slot");
        return it->second;
    }
    /// The word of `slot`, inserted as 0 when absent.
    uint32_t& operator[](uint32_t slot) { return try_emplace(slot, 0).first->second; }

    /// Inserts (slot, word) unless the slot is present; the entry and whether
    /// it was inserted.
    std::pair<iterator, bool> try_emplace(uint32_t slot, uint32_t word) {
        if (entries_.empty() || entries_.back().first < slot) {
            entries_.emplace_back(slot, word);
            return {entries_.end() - 1, true};
        }
        const iterator it = lowerBound(slot);
        if (it != entries_.end() && it->first == slot) return {it, false};
        return {entries_.insert(it, value_type(slot, word)), true};
    }
    std::pair<iterator, bool> emplace(uint32_t slot, uint32_t word) { return try_emplace(slot, word); }
    std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
    /// Removes the entry of `slot`; the number removed.
    size_t erase(uint32_t slot) {
        const iterator it = find(slot);
        if (it == end()) return 0;
        entries_.erase(it);
        return 1;
    }

    /// Replaces the entries by `entries` in any order; of two with one slot
    /// the earlier wins (as inserting them one by one would keep it).
    void assign(Entries entries) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const value_type& a, const value_type& b) { return a.first < b.first; });
        const auto last = std::unique(entries.begin(), entries.end(),
                                      [](const value_type& a, const value_type& b) { return a.first == b.first; });
        entries.erase(last, entries.end());
        entries_ = std::move(entries);
    }

    friend bool operator==(const FieldMap&, const FieldMap&) = default;

private:
    template <typename Range>
    void insertAll(const Range& range) {
        Entries entries;
        for (const auto& entry : range) entries.emplace_back(uint32_t(entry.first), uint32_t(entry.second));
        assign(std::move(entries));
    }
    iterator lowerBound(uint32_t slot) { return entries_.begin() + std::ptrdiff_t(lowerIndex(slot)); }
    const_iterator lowerBound(uint32_t slot) const { return entries_.begin() + std::ptrdiff_t(lowerIndex(slot)); }
    /// The index of the first entry with a slot not below `slot` (size() when none).
    /// Without a branch on the comparisons (they are as good as random to
    /// the processor): the range halves by a conditional move.
    size_t lowerIndex(uint32_t slot) const {
        size_t n = entries_.size();
        if (n == 0) return 0;
        const value_type* base = entries_.data();
        while (n > 1) {
            const size_t half = n / 2;
            base = base[half].first < slot ? base + half : base;
            n -= half;
        }
        return size_t(base - entries_.data()) + (base->first < slot ? 1 : 0);
    }

    Entries entries_; ///< sorted by slot, one entry per slot
};

} // namespace qz::script::vm
