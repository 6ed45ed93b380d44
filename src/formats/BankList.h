#pragma once

#include "vrx/Drm.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qz::formats {

/// One record of a list of the general bank.
struct BankEntry {
    uint16_t key = 0;       ///< the low 16 bits of the record's first word
    int32_t value = 0;      ///< the record's second word
    std::string name;       ///< the string named by the pointer at +16; empty when there is none
    std::string secondName; ///< the string named by the pointer at +8; filled only for 24-byte records
};

/// Reads list `list` of a bank section: the word at 8 x list is the record
/// count and the slot at 8 x list + 4 points at the first record; records
/// follow each other every `stride` bytes (28, or 24 for records with a
/// second string). A string pointer counts only when it leads into the bank
/// section itself; the string runs to the first NUL or the section's end.
///
/// `section` is section `sectionIndex` of its file and `pointers` its pointer
/// map (vrx::Drm::relocations). Never throws for bad content: a missing list
/// is empty, and the list ends at the first record that does not fit in the
/// section. A stride of 0 gives an empty list.
std::vector<BankEntry> readBankList(const vrx::Drm::Section& section, unsigned sectionIndex,
                                    const std::unordered_map<uint32_t, vrx::Pointer>& pointers, unsigned list,
                                    unsigned stride);

/// The five lists of the general bank that the menus read: lists 6, 5, 7
/// and 4 (28-byte records) and 9 (24-byte records) of its first data section
/// (type 7) with id 36. All empty and `present` false unless the file has
/// such a section and every one of the five lists holds a record.
struct GeneralBankLists {
    bool present = false;
    std::vector<BankEntry> list6;
    std::vector<BankEntry> list5;
    std::vector<BankEntry> list7;
    std::vector<BankEntry> list4;
    std::vector<BankEntry> list9;
};

/// Reads the five lists out of a parsed "pc-w\generalbank.drm": a
/// missing section or list leaves nothing stored; a section whose
/// relocation block is malformed throws FormatError (what
/// vrx::Drm::relocations throws).
GeneralBankLists readGeneralBankLists(const vrx::Drm& bank);

} // namespace qz::formats
