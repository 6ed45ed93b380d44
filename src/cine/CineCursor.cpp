#include "cine/CineCursor.h"

#include "vrx/FormatError.h"

#include <bit>
#include <string>

namespace qz::formats {

void CineCursor::need(uint64_t n) const {
    if (pos > size || size - pos < n) throw vrx::FormatError("cine: truncated at " + std::to_string(pos));
}

uint32_t CineCursor::u32() {
    need(4);
    const auto* p = reinterpret_cast<const uint8_t*>(data + pos);
    pos += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float CineCursor::f32() { return std::bit_cast<float>(u32()); }

void CineCursor::skip(uint64_t n) {
    need(n);
    pos += n;
}

} // namespace qz::formats
