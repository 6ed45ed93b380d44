#pragma once

#include "vrx/FormatError.h"

#include <stdexcept>
#include <string>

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

/// The message of the std::runtime_error (or a type derived from it) that
/// `f` throws, or "no error" when it returns normally. Other exceptions pass
/// through and fail the test.
template <typename F>
std::string runtimeErrorOf(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace qz::testkit
