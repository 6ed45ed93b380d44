#pragma once

// Values of command-line options: the reading of a 32-bit number that never
// wraps, and the one-line error for a value outside what a program accepts.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz {

/// `text` read as std::stoul reads it in `base` (0: decimal, "0x"
/// hexadecimal or octal with a leading "0"): leading white space is skipped
/// and characters after the number are ignored. A text that does not begin
/// with a number throws std::invalid_argument "stoul"; a minus sign or a
/// value above 0xFFFFFFFF throws std::out_of_range "stoul" instead of
/// wrapping.
uint32_t readUnsigned32(const std::string& text, int base);

/// The error for an option whose value lies outside what the program
/// accepts; its message is the line "<option>: <value> is out of range
/// (<allowed>)", for example "--size: 99999999 is out of range (0..16384)".
/// `value` is the value as given (or as read), `allowed` the accepted range
/// in words or as "low..high".
std::out_of_range optionOutOfRange(std::string_view option, std::string_view value, std::string_view allowed);

} // namespace qz
