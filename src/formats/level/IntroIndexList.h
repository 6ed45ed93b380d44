#pragma once

#include <cstdint>
#include <vector>

namespace qz::formats {

/// One index list of a placed object's data record: point indices of its
/// planner record, kept as read for the movement and AI code.
struct IntroIndexList {
    std::vector<int32_t> indices; ///< at most 16, in file order
    uint8_t flag = 0;             ///< byte 2 of the list record
};

} // namespace qz::formats
