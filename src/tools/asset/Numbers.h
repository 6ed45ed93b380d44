#pragma once

#include <string>

namespace qz::tools::asset {

/// The slot number of `shader-dis`, read as std::stoi reads it with base 0
/// (decimal, "0x" hexadecimal or octal with a leading "0"); may be negative.
/// Leading white space is skipped and characters after the number are
/// ignored; a text that does not begin with a number throws
/// std::invalid_argument and one that does not fit std::out_of_range (both
/// "stoi"). Ids are read with qz::readUnsigned32.
int readSlot(const std::string& text);

} // namespace qz::tools::asset
