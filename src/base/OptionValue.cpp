#include "base/OptionValue.h"

#include <limits>

namespace qz {

uint32_t readUnsigned32(const std::string& text, int base) {
    const unsigned long value = std::stoul(text, nullptr, base); // throws for a text without a number
    // stoul reads "-1" as the largest unsigned long; a 32-bit value never wraps.
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (text[first] == '-' || value > std::numeric_limits<uint32_t>::max()) throw std::out_of_range("stoul");
    return uint32_t(value);
}

std::out_of_range optionOutOfRange(std::string_view option, std::string_view value, std::string_view allowed) {
    std::string line(option);
    line.append(": ").append(value).append(" is out of range (").append(allowed).append(")");
    return std::out_of_range(line);
}

} // namespace qz
