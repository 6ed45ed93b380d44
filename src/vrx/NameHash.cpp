#include "vrx/NameHash.h"

#include <array>

namespace qz::vrx {
namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeTable();

} // namespace

uint32_t nameHash(std::string_view name) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : name) {
        uint8_t b = static_cast<uint8_t>(ch);
        if (b >= 'A' && b <= 'Z') b += 0x20;
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ b) & 0xFF];
    }
    return crc ^ 0xFFFFFFFFu;
}

} // namespace qz::vrx
