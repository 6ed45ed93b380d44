#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qz::collision {

/// The fixed traversal stack of the hierarchy queries: 64 entries (a node
/// index, or a node index with values the query computed for it), no
/// allocation. A depth-first walk that pushes both children of every inner
/// node holds at most depth + 1 entries, and the median splits of buildBih
/// and buildBoxTree keep the depth near log2 of the face count, so real
/// hierarchies stay far below the bound. A push beyond it is refused rather
/// than written past the array.
template <class Entry>
class TraversalStack {
public:
    static constexpr size_t kCapacity = 64;

    explicit TraversalStack(Entry first) { push(first); }

    void push(Entry entry) {
        if (size_ < kCapacity) items_[size_++] = entry;
    }
    Entry pop() { return items_[--size_]; }
    bool empty() const { return size_ == 0; }

private:
    std::array<Entry, kCapacity> items_;
    size_t size_ = 0;
};

using NodeStack = TraversalStack<uint32_t>;

} // namespace qz::collision
