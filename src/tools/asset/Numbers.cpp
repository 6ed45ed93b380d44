#include "tools/asset/Numbers.h"

#include <limits>
#include <stdexcept>

namespace qz::tools::asset {

uint32_t readId(const std::string& text) {
    const unsigned long value = std::stoul(text, nullptr, 0);
    // stoul reads "-1" as the largest unsigned long; an id never wraps.
    if (value > std::numeric_limits<uint32_t>::max()) throw std::out_of_range("stoul");
    return uint32_t(value);
}

int readSlot(const std::string& text) { return std::stoi(text, nullptr, 0); }

} // namespace qz::tools::asset
