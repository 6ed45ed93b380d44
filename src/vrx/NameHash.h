#pragma once

#include <cstdint>
#include <string_view>

namespace qz::vrx {

/// The archive's name hash: CRC-32/BZIP2 (polynomial 0x04C11DB7, most
/// significant bit first, initial value and final XOR 0xFFFFFFFF) over the
/// name with ASCII capitals folded to lower case. No other byte changes, so
/// '/' and '\' name different files. The empty name hashes to 0.
uint32_t nameHash(std::string_view name);

} // namespace qz::vrx
