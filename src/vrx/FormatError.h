#pragma once

#include <stdexcept>
#include <string>

namespace qz::vrx {

/// The exception for malformed game data. The message is the whole state: a
/// fixed English text naming the data kind and the problem, usually followed
/// by a decimal number or a name ("DRM section 3 exceeds file"). Readers never
/// return a partly read value; they throw this instead.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const char* message) : std::runtime_error(message) {}
    explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace qz::vrx
