#pragma once

#include <cstdint>
#include <string>

namespace qz::tools::asset {

// Numbers given on the asset tool's command line. Leading white space is
// skipped and characters after the number are ignored; a text that does not
// begin with a number throws std::invalid_argument, a number that does not
// fit throws std::out_of_range (both with the standard library's message,
// "stoul" or "stoi").

/// An id (texture or section id) with base 0: decimal, "0x" hexadecimal or
/// octal with a leading "0" (010 is 8). Values above 0xFFFFFFFF, including
/// negative texts, throw std::out_of_range "stoul" instead of wrapping.
uint32_t readId(const std::string& text);

/// A slot number with base 0, as std::stoi reads it; may be negative.
int readSlot(const std::string& text);

} // namespace qz::tools::asset
