#pragma once

// The save slots as the load and save menus list them.

#include "save/SaveRecord.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qz::save {

/// One listed slot.
struct SlotInfo {
    std::string name;  ///< the file name without ".qzsave"
    /// Empty for "autosave"; "Savegame <rest>" for a name longer than 8
    /// bytes starting "savegame-"; else the name.
    std::string label;
    std::int16_t chapterText = 0; ///< localized text id of the chapter's caption; 0 when unreadable
    std::int16_t levelText = 0;   ///< localized text id of the level's title; 0 when unreadable
    std::string time;             ///< last-write time of day, local time, "%H:%M:%S"
    std::string date;             ///< the same instant's local date, "%d-%m-%Y"
    bool autosave = false;        ///< the slot is "autosave"

    friend bool operator==(const SlotInfo&, const SlotInfo&) = default;
};

/// The localized text id of the title of the level `record` was saved in:
/// 49 for a treasure hunt, else by the chapter (clamped to 0..8) and
/// substrings of the unit name.
std::int16_t levelTextOf(const SaveRecord& record);

/// The slots of `dir`, newest first (equal times: the byte-wise greater name
/// first), each read through readSaveWithBackup for its chapter and level.
/// An absent or unopenable directory is an empty list; an unreadable slot
/// is listed with text ids 0. An error while iterating an opened directory
/// is the library's std::filesystem::filesystem_error.
std::vector<SlotInfo> listSlots(const std::filesystem::path& dir);

/// listSlots of savesDir(); empty when there is no saves directory.
std::vector<SlotInfo> listSlots();

} // namespace qz::save

namespace qz::app {

/// True for the slot "savegame-<number>" (decimal, no sign for a positive
/// number, no leading zeros): the menus take the first number no listed
/// slot matches for a new numbered save.
struct isNumberedSlot {
    int number = 0;
    bool operator()(const save::SlotInfo& slot) const;
};

} // namespace qz::app
