#pragma once

// What the input code uses of the save games (built elsewhere): the record
// of one save slot, which the pause menu lists. The slot list itself comes
// from `qz::save::listSlots`, reached through a callable of that name.

#include <string>

namespace qz::save {

/// One save file of the saves directory.
struct SlotInfo {
    std::string file;  ///< the slot's file name
    std::string time;  ///< when it was written, as the menus show it
    std::string title; ///< what the menus show as its name

    friend bool operator==(const SlotInfo&, const SlotInfo&) = default;
};

} // namespace qz::save
