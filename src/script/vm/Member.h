#pragma once

#include "vrx/Drm.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qz::script {

/// The definition of one field, local variable or parameter of a compiled
/// script class, as read from a 20-byte member entry.
struct Member {
    /// Bits 0-3: the value class (1, 2, 3 in place; 4 a text; 10 and 11 a named
    /// reference); bit 7: the type is given through a type record.
    uint8_t type = 0;
    uint32_t typeId = 0;        ///< class id of the member's type, 0 when none
    uint32_t elementTypeId = 0; ///< bit-7 types: the element type id, else 0
    /// The key of the field in an instance's storage, or the index of the
    /// local in a frame. Slots count bytes: a two-word field's second word is
    /// at slot + 4.
    uint16_t slot = 0;
    uint32_t value = 0;     ///< the default word, valid with hasValue
    bool hasValue = false;
    bool inPlace = false;   ///< the default was read from the member entry itself
    uint32_t extra = 0;     ///< second default word of named references, valid with hasExtra
    bool hasExtra = false;
    std::optional<vrx::Pointer> target; ///< the record a named reference points at
    std::string name;       ///< a named reference's text: printable ASCII, at most 256 characters
    /// The six words after the first word of the target record, zero where the
    /// section ends earlier.
    std::array<uint32_t, 6> words{};

    /// The value class: the low four bits of `type`.
    uint8_t valueClass() const { return type & 0x0F; }
};

} // namespace qz::script
