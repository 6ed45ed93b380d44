#pragma once

#include "game/combat/ObjectFields.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game {

/// A game object found in its section file ("pc-w\" + name + ".drm"): the
/// parsed file, its ObjectBase section and the object's data record. The
/// ObjectBase section is the first dtpdata section whose id is the raw word
/// at offset 0 of the file's first object section; the data record is where
/// the ObjectBase's relocated pointer at byte 200 leads (any section).
/// Move-only, like the file it owns.
struct ObjectRef {
    vrx::Drm drm;
    unsigned baseSection = 0; ///< index of the ObjectBase section in drm.sections
    vrx::Pointer record;      ///< the data record: its section index and byte offset

    const vrx::Drm::Section& base() const { return drm.sections[baseSection]; }
    const vrx::Drm::Section& recordSection() const { return drm.sections[record.section]; }
    /// Field reads at offsets from the record's start.
    SectionFields recordFields() const { return SectionFields(drm, record.section, record.offset); }
};

/// Reads and parses "pc-w\" + name + ".drm" and finds its record
/// (objectRecordOf). Empty when the file is absent or the object cannot be
/// found in it; a malformed file throws vrx::FormatError from parseDrm.
std::optional<ObjectRef> loadObjectDrm(const vrx::BigfileSet& bigfiles, std::string_view name);

/// Finds the object in a parsed section file. Empty when the first object
/// section (type 11; later ones are not consulted) is shorter than 4 bytes,
/// no dtpdata section has the id of its first word, or that section has no
/// relocated pointer at byte 200. A malformed relocation block throws
/// vrx::FormatError.
std::optional<ObjectRef> objectRecordOf(vrx::Drm drm);

/// One animation event: its id, value and frame (frames of 1/30 s).
struct ObjectClipEvent {
    int id = 0;
    int value = 0;
    int frame = 0;
    friend bool operator==(const ObjectClipEvent&, const ObjectClipEvent&) = default;
};

/// The animation list entry of one clip name.
struct ObjectClipEvents {
    int animation = 0;                  ///< the entry's animation index (u16)
    std::vector<ObjectClipEvent> events; ///< in record order
    friend bool operator==(const ObjectClipEvents&, const ObjectClipEvents&) = default;
};

/// Clip name to its entry; the first entry of a name wins.
using ObjectClipEventMap = std::map<std::string, ObjectClipEvents, std::less<>>;

/// Largest animation list that readClipEvents reads; a longer list yields nothing.
inline constexpr uint32_t kMaxObjectAnimations = 8192;

/// The object's animation list with the events of each clip. The list is
/// the ObjectBase's relocated pointer at byte 88 with its entry count at byte
/// 84 (0 when the section has 87 bytes or fewer); a missing pointer or a count
/// above kMaxObjectAnimations gives an empty map. Each 12-byte entry holds
/// the u16 animation index at +0, the u32 id of its event section (the first
/// dtpdata section of that id) at +4 and a relocated pointer to its name at
/// +8; an entry without a name pointer is skipped, a name without an event
/// section has no events. An event section holds from byte 4 records of
/// 8 + (h >> 12) * 4 bytes, h the record's first u16, up to h = 0xFFFF or
/// the first record whose 8 bytes do not fit; a record with (h & 3) = 2 is an
/// event: u16 frame at +2, i16 id at +8, i16 value at +10 (0 past the end).
ObjectClipEventMap readClipEvents(const ObjectRef& object);

} // namespace qz::game
