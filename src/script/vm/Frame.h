#pragma once

#include "script/vm/Program.h"
#include "script/vm/Value.h"
#include "script/vm/ValueStack.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace qz::script::vm {

/// One call frame: a function running for an instance.
struct Frame {
    Instance* instance = nullptr;       ///< not owned; the runtime keeps instances alive while machines run
    const Function* function = nullptr; ///< not owned; inside the instance's program
    ValueStack locals;                  ///< indexed by slot
    ValueStack stack;                   ///< the operand stack, top at the back
    size_t pc = 0;                      ///< index into function->code of the next instruction
    /// The Object value of the instance's uid, kept for calls on the frame's
    /// own object: made when the frame is pushed, so that a call reads a
    /// value stored long before rather than one just built.
    Value selfValue;

    /// The frame's own object as a value (remade when the instance's uid
    /// is not the one it holds).
    const Value& self() {
        if (selfValue.kind != ValueKind::Object || selfValue.object != instance->uid) selfValue = Value::makeObject(instance->uid);
        return selfValue;
    }

    /// Removes and returns the top value; the null value on an empty stack.
    Value pop() {
        if (stack.empty()) return {};
        const Value v = stack.back();
        stack.pop_back();
        return v;
    }
};

/// A machine's frames, oldest first. A frame keeps its place while it is on
/// the stack (pushing never moves the others), and a dropped frame keeps its
/// locals' and stack's storage for the next push, so a handler run allocates
/// nothing once the machine has run it before.
class FrameStack {
    using Slots = std::vector<std::unique_ptr<Frame>>;

public:
    /// Storage kept for reuse is freed past this many values per vector.
    static constexpr size_t kKeptCapacity = 4096;

    /// Walks the frames on the stack, oldest first.
    template <typename F, typename Slot>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Frame;
        using difference_type = std::ptrdiff_t;
        using pointer = F*;
        using reference = F&;

        Iterator() = default;
        explicit Iterator(Slot* at) : at_(at) {}
        F& operator*() const { return **at_; }
        F* operator->() const { return at_->get(); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++at_;
            return old;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.at_ - b.at_; }

    private:
        Slot* at_ = nullptr;
    };
    using iterator = Iterator<Frame, std::unique_ptr<Frame>>;
    using const_iterator = Iterator<const Frame, const std::unique_ptr<Frame>>;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Frame& operator[](size_t i) { return *frames_[i]; }
    const Frame& operator[](size_t i) const { return *frames_[i]; }
    Frame& front() { return *frames_.front(); }
    const Frame& front() const { return *frames_.front(); }
    Frame& back() { return *frames_[size_ - 1]; }
    const Frame& back() const { return *frames_[size_ - 1]; }
    iterator begin() { return iterator(frames_.data()); }
    iterator end() { return iterator(frames_.data() + size_); }
    const_iterator begin() const { return const_iterator(frames_.data()); }
    const_iterator end() const { return const_iterator(frames_.data() + size_); }

    /// A new newest frame: no instance, no function, pc 0, empty locals and stack.
    Frame& push() {
        if (size_ == frames_.size()) frames_.push_back(std::make_unique<Frame>());
        Frame& f = *frames_[size_++];
        f.instance = nullptr;
        f.function = nullptr;
        f.pc = 0;
        f.selfValue = Value{};
        f.locals.clear();
        f.stack.clear();
        return f;
    }
    /// Drops the frames from index `first` on (none when past the end).
    void truncate(size_t first) {
        for (size_t i = first; i < size_; ++i) release(*frames_[i]);
        size_ = std::min(size_, first);
    }
    void clear() { truncate(0); }
    /// Drops frame `index` alone; the newer ones move down one place (as
    /// whole frames: a reference to one follows it).
    void erase(size_t index) {
        release(*frames_[index]);
        std::rotate(frames_.begin() + std::ptrdiff_t(index), frames_.begin() + std::ptrdiff_t(index + 1),
                    frames_.begin() + std::ptrdiff_t(size_));
        --size_;
    }

private:
    /// Frees a dropped frame's storage when it is too large to keep.
    static void release(Frame& f) {
        if (f.locals.capacity() > kKeptCapacity) f.locals.release();
        if (f.stack.capacity() > kKeptCapacity) f.stack.release();
    }

    Slots frames_; ///< the first size_ are on the stack, the rest kept for reuse
    size_t size_ = 0;
};

} // namespace qz::script::vm
