#pragma once

#include <compare>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qz::script {

/// An optional value kept out of line: std::optional's interface over a heap
/// cell, so that a large, rarely present part of a record costs the record
/// one pointer. Copies are deep (a copy owns its own value); a move hands the
/// cell over, so a reference to the value stays good while the holder moves.
template <typename T>
class OutOfLine {
public:
    using value_type = T;

    OutOfLine() noexcept = default;
    OutOfLine(std::nullopt_t) noexcept {} // NOLINT(google-explicit-constructor): as std::optional
    OutOfLine(const std::optional<T>& v) : cell_(v ? std::make_unique<T>(*v) : nullptr) {} // NOLINT(google-explicit-constructor)
    template <typename U = T>
        requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, OutOfLine>) &&
                 (!std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>) &&
                 (!std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>)
    OutOfLine(U&& v) : cell_(std::make_unique<T>(std::forward<U>(v))) {} // NOLINT(google-explicit-constructor)
    OutOfLine(const OutOfLine& o) : cell_(o.cell_ ? std::make_unique<T>(*o.cell_) : nullptr) {}
    OutOfLine(OutOfLine&&) noexcept = default;
    ~OutOfLine() = default;

    OutOfLine& operator=(const OutOfLine& o) {
        if (this != &o) assignFrom(o.cell_.get());
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(std::nullopt_t) noexcept {
        reset();
        return *this;
    }
    OutOfLine& operator=(const std::optional<T>& v) {
        assignFrom(v ? &*v : nullptr);
        return *this;
    }
    /// Assigns into the value when there is one (as std::optional does), else makes it.
    template <typename U = T>
        requires std::is_constructible_v<T, U&&> && std::is_assignable_v<T&, U&&> &&
                 (!std::is_same_v<std::remove_cvref_t<U>, OutOfLine>) &&
                 (!std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>) &&
                 (!std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>)
    OutOfLine& operator=(U&& v) {
        if (cell_) *cell_ = std::forward<U>(v);
        else cell_ = std::make_unique<T>(std::forward<U>(v));
        return *this;
    }

    /// A new value made of `args` in place of the old one (which the
    /// arguments may still read: it goes once the new one is made).
    template <typename... Args>
    T& emplace(Args&&... args) {
        cell_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *cell_;
    }
    void reset() noexcept { cell_.reset(); }

    bool has_value() const noexcept { return cell_ != nullptr; }
    explicit operator bool() const noexcept { return cell_ != nullptr; }
    T& operator*() & { return *cell_; }
    const T& operator*() const& { return *cell_; }
    T* operator->() { return cell_.get(); }
    const T* operator->() const { return cell_.get(); }
    /// The value; throws std::bad_optional_access without one.
    T& value() & {
        if (!cell_) throw std::bad_optional_access();
        return *cell_;
    }
    const T& value() const& {
        if (!cell_) throw std::bad_optional_access();
        return *cell_;
    }
    template <typename U>
    T value_or(U&& fallback) const {
        return cell_ ? *cell_ : static_cast<T>(std::forward<U>(fallback));
    }
    /// A std::optional copy of the value.
    operator std::optional<T>() const { // NOLINT(google-explicit-constructor): reads like the std::optional it replaces
        return cell_ ? std::optional<T>(*cell_) : std::nullopt;
    }

    friend bool operator==(const OutOfLine& a, std::nullopt_t) noexcept { return !a; }
    friend bool operator==(const OutOfLine& a, const OutOfLine& b)
        requires requires(const T& x) { x == x; }
    {
        return a && b ? *a == *b : !a && !b;
    }

private:
    void assignFrom(const T* v) {
        if (!v) cell_.reset();
        else if (cell_) *cell_ = *v;
        else cell_ = std::make_unique<T>(*v);
    }

    std::unique_ptr<T> cell_;
};

} // namespace qz::script
