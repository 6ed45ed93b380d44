#pragma once

// What the input code uses of the save games: the menu's record of one save
// slot, which the pause menu lists. The game fills the list from
// `qz::save::listSlots` (its qz::save::SlotInfo records), reached through a
// callable of that name; the save library sits above these layers.

#include <string>

namespace qz::app {

/// One save file of the saves directory, as the menus list it.
struct MenuSlot {
    std::string file;  ///< the slot's file name
    std::string time;  ///< when it was written, as the menus show it
    std::string title; ///< what the menus show as its name

    friend bool operator==(const MenuSlot&, const MenuSlot&) = default;
};

} // namespace qz::app
