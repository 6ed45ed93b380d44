#pragma once

// A member of an input record that the record's builder must always give.
// Given<T> has no default: an aggregate initialisation that leaves the
// member out does not compile, so a step's input cannot be forgotten and
// left at an empty default that nobody notices. Where nothing is meant, the
// builder says so: `nullptr` for a callable or a pointer, an empty value of
// the member's own type (`std::span<const T>{}`) for a list.
//
// Given<T> of a class type is a T (reads, calls and iteration are the
// member's own); of a pointer it converts to the pointer and dereferences
// like one; of another type it converts to the value.

#include <concepts>
#include <type_traits>
#include <utility>

namespace qz {

namespace detail {

/// A source a Given<T> may be made from: anything T is made from, but not
/// a Given<T> itself (that is the copy constructor's).
template <class U, class T, class Self>
concept GivenSource = std::constructible_from<T, U&&> && !std::same_as<std::remove_cvref_t<U>, Self>;

} // namespace detail

template <class T>
class Given : public T {
public:
    template <class U>
        requires detail::GivenSource<U, T, Given>
    Given(U&& value) : T(std::forward<U>(value)) {}
};

template <class T>
class Given<T*> {
public:
    template <class U>
        requires detail::GivenSource<U, T*, Given>
    Given(U&& value) : pointer_(std::forward<U>(value)) {}

    operator T*() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T& operator*() const { return *pointer_; }

private:
    T* pointer_;
};

template <class T>
    requires std::is_arithmetic_v<T>
class Given<T> {
public:
    template <class U>
        requires detail::GivenSource<U, T, Given>
    Given(U&& value) : value_(std::forward<U>(value)) {}

    operator T() const { return value_; }

private:
    T value_;
};

} // namespace qz
