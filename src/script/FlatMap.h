#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qz::script {

/// An ordered map kept as one sorted vector: the subset of std::map's
/// interface the runtime uses (find, at, operator[], erase, iteration in key
/// order over std::pair<Key, Value>), walked without a pointer chase per
/// entry. Inserting or erasing moves the entries after it and invalidates
/// references and iterators; `changes()` counts those, so a walk that calls
/// out can tell whether the table moved under it.
template <class Key, class Value>
class FlatMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    /// The number of inserts and erases so far.
    uint64_t changes() const { return changes_; }

    /// The first entry whose key is not below `key`.
    iterator lowerBound(const Key& key) {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const value_type& e, const Key& k) { return e.first < k; });
    }
    const_iterator lowerBound(const Key& key) const {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const value_type& e, const Key& k) { return e.first < k; });
    }
    iterator find(const Key& key) {
        const iterator it = lowerBound(key);
        return it != entries_.end() && it->first == key ? it : entries_.end();
    }
    const_iterator find(const Key& key) const {
        const const_iterator it = lowerBound(key);
        return it != entries_.end() && it->first == key ? it : entries_.end();
    }
    bool contains(const Key& key) const { return find(key) != end(); }
    /// std::out_of_range when the key is absent.
    const Value& at(const Key& key) const {
        const const_iterator it = find(key);
        if (it == end()) throw std::out_of_range("FlatMap::at");
        return it->second;
    }
    Value& at(const Key& key) { return const_cast<Value&>(std::as_const(*this).at(key)); }
    /// The entry of `key`, made with a value-initialised Value when absent.
    Value& operator[](const Key& key) {
        iterator it = lowerBound(key);
        if (it == entries_.end() || it->first != key) {
            it = entries_.insert(it, value_type(key, Value{}));
            ++changes_;
        }
        return it->second;
    }
    /// Removes the entry of `key`; the number removed (0 or 1).
    std::size_t erase(const Key& key) {
        const iterator it = find(key);
        if (it == entries_.end()) return 0;
        entries_.erase(it);
        ++changes_;
        return 1;
    }
    void clear() {
        if (!entries_.empty()) ++changes_;
        entries_.clear();
    }

private:
    std::vector<value_type> entries_;
    uint64_t changes_ = 0;
};

} // namespace qz::script
