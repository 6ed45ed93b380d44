#pragma once

#include "vrx/FormatError.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace qz::testkit {

/// The message of the FormatError that `f` throws, or "no error" when it
/// returns normally. Other exceptions pass through and fail the test.
template <typename F>
std::string formatErrorOf(F&& f) {
    try {
        f();
    } catch (const vrx::FormatError& e) {
        return e.what();
    }
    return "no error";
}

/// The message of the `Error` that `f` throws, or "no error" when it
/// returns normally. Other exceptions pass through and fail the test.
template <typename Error, typename F>
std::string errorTextOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

/// The message of the std::runtime_error (or a type derived from it) that
/// `f` throws, or "no error" when it returns normally.
template <typename F>
std::string runtimeErrorOf(F&& f) {
    return errorTextOf<std::runtime_error>(std::forward<F>(f));
}

} // namespace qz::testkit
