#pragma once

#include "support/archive/Drm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// A string of a bank record and the pointer that names it.
struct BankString {
    std::string text{}; ///< stored in the bank's string area, NUL-terminated
    /// When set, the pointer is a cross-section record naming this section
    /// index (with the text's offset as target) instead of a local pointer.
    std::optional<uint32_t> viaSection{};
    /// Pointer target written instead of the text's offset.
    std::optional<uint32_t> targetOverride{};
};

/// One record: first word, value, second-string slot at +8, name slot at +16;
/// the other bytes of the record are filled with 0xCD.
struct BankRecord {
    uint32_t first = 0;
    int32_t value = 0;
    std::optional<BankString> name{};       ///< pointer at +16; none: no relocation for the slot
    std::optional<BankString> secondName{}; ///< pointer at +8; none: no relocation for the slot
};

/// List `number` of the bank: its count word at 8 x number, a local pointer
/// at 8 x number + 4 to its first record, records every `stride` bytes.
struct BankList {
    unsigned number = 0;
    unsigned stride = 28; ///< at least 20
    std::vector<BankRecord> records{};
    std::optional<uint32_t> countOverride{}; ///< count word instead of records.size()
    std::optional<uint32_t> startOverride{}; ///< list pointer target instead of the first record's offset
    bool withPointer = true;               ///< false: no relocation for the list slot
};

/// A general-bank dtpdata section. Data layout: the list headers (8 bytes per
/// list number up to the highest one used; unused ones are zero), then the
/// records of each list in order, then the strings.
struct BankSection {
    uint32_t id = 36;
    std::vector<BankList> lists{};
    /// The last string is written without its NUL, so it runs to the end of
    /// the section.
    bool lastStringUnterminated = false;
};

/// The section with its data and relocations (local and cross-section).
DrmSection writeBankSection(const BankSection& bank);

} // namespace qz::testkit
