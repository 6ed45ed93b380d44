#pragma once

#include "script/vm/Value.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace qz::script::vm {

/// A frame's operand stack or its locals: the values in order (the stack's
/// top at the back), with the std::vector calls the machine and its callers
/// use. Its storage is always filled to its capacity and the size kept
/// apart, so the interpreter can hold the top in a register while a frame
/// runs and hand it back (setEnd) before anything else reads the stack, and
/// growing within the capacity (a store to a local past the frame's
/// declared ones) is a fill of the new values, done in line.
class ValueStack {
public:
    ValueStack() = default;
    ValueStack(std::initializer_list<Value> values) : storage_(values), size_(values.size()) {}
    explicit ValueStack(std::vector<Value> values) : storage_(std::move(values)), size_(storage_.size()) {}
    ValueStack& operator=(std::initializer_list<Value> values) {
        storage_.assign(values);
        size_ = storage_.size();
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    /// Values the storage holds without growing.
    size_t capacity() const { return storage_.size(); }
    Value* data() { return storage_.data(); }
    const Value* data() const { return storage_.data(); }
    Value* begin() { return storage_.data(); }
    Value* end() { return storage_.data() + size_; }
    const Value* begin() const { return storage_.data(); }
    const Value* end() const { return storage_.data() + size_; }
    /// One past the last value the storage holds.
    const Value* limit() const { return storage_.data() + storage_.size(); }
    Value& operator[](size_t i) { return storage_[i]; }
    const Value& operator[](size_t i) const { return storage_[i]; }
    /// The value at `i`; throws std::out_of_range past the top.
    const Value& at(size_t i) const {
        if (i >= size_) throw std::out_of_range("ValueStack::at: past the top");
        return storage_[i];
    }
    Value& back() { return storage_[size_ - 1]; }
    const Value& back() const { return storage_[size_ - 1]; }

    void push_back(const Value& v) {
        if (size_ == storage_.size()) {
            const Value copy = v; // `v` may lie in the storage that grows
            grow(size_ + 1);
            storage_[size_++] = copy;
            return;
        }
        storage_[size_++] = v;
    }
    void emplace_back() { push_back(Value{}); }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    /// Keeps the first `n` values; new ones are null.
    void resize(size_t n) {
        if (n > storage_.size()) grow(n);
        if (n > size_) nullOut(size_, n);
        size_ = n;
    }
    /// `n` copies of `v`.
    void assign(size_t n, const Value& v) {
        const Value copy = v; // `v` may lie in the storage
        if (n > storage_.size()) grow(n);
        std::fill(storage_.begin(), storage_.begin() + std::ptrdiff_t(n), copy);
        size_ = n;
    }
    void assign(const Value* first, const Value* last) {
        size_ = 0;
        resize(size_t(last - first));
        std::copy(first, last, storage_.begin());
    }
    /// The stack ends at `end`, a pointer into the storage (see limit()).
    void setEnd(const Value* end) { size_ = size_t(end - storage_.data()); }
    /// Makes room for at least `n` values (the values stay).
    void grow(size_t n) {
        if (n <= storage_.size()) return;
        storage_.resize(std::max({n, 2 * storage_.size(), size_t(16)}));
    }
    /// Frees the storage (the stack is then empty).
    void release() {
        std::vector<Value>().swap(storage_);
        size_ = 0;
    }

private:
    /// Makes the values [first, last) of the storage null: the null value
    /// is all zero bytes (kind Number, every field 0, no text), so this is
    /// one clear of memory rather than a store per field.
    void nullOut(size_t first, size_t last) {
        std::memset(static_cast<void*>(storage_.data() + first), 0, (last - first) * sizeof(Value));
    }

    std::vector<Value> storage_; ///< filled to its capacity; the first size_ are on the stack
    size_t size_ = 0;
};

} // namespace qz::script::vm
