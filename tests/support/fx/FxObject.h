#pragma once

#include "support/archive/Drm.h"
#include "support/fx/FxRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// One record of an event list: its bytes, 4 x (2 + (code >> 12)) of them
/// (fewer when a test cuts it), and what its pointer slot at +12 leads to.
struct FxEvent {
    std::vector<uint8_t> bytes;
    std::optional<std::string> name;  ///< a name written after the list
    std::optional<FxTarget> target;   ///< a place of the file
};

/// The header every record has: code, time, mark and the four command
/// fields at +8..+15 (dropped when the code makes the record 8 bytes long);
/// the rest of the record is zero.
FxEvent fxEvent(uint16_t code, uint16_t time, uint8_t mark, int16_t type, uint16_t index, uint16_t segment,
                uint16_t count);
/// Kind 1, type 13, 24 bytes: a name pointer at +12 (none: no relocation)
/// and two floats at +16 and +20.
FxEvent namedCommandEvent(uint16_t time, std::optional<std::string> name, float first, float second);
/// Kind 0, sub-kind 0, 16 bytes: flags at +9, segment at +10 and a target
/// pointer at +12 (none: no relocation). `codeBits` adds bits 2..11.
FxEvent targetEvent(uint16_t codeBits, uint16_t time, uint8_t flags, int16_t segment, std::optional<FxTarget> target);
/// Kind 0, sub-kind 1: 20 bytes, or 36 with `extra`: segment byte at +9,
/// scale bytes at +14 and +15, an i32 at +16, four i32 from +20.
FxEvent pointEvent(uint16_t time, int8_t segment, uint8_t scaleA, uint8_t scaleB, int32_t param,
                   std::optional<std::array<int32_t, 4>> extra);
/// Kind 3, 32 bytes: type at +8, word at +10, byte at +12, three i32 at +20.
FxEvent ownerEvent(uint16_t time, int16_t type, uint16_t word, uint8_t byte, std::array<int32_t, 3> params);

/// A dtpdata section holding an event list from `start` (0 for an object's
/// own list, 4 for animation and point-set lists, whose first word is
/// `firstWord`), ended by 0xFFFF unless `terminate` is false, followed by
/// the records' names.
DrmSection eventSection(uint32_t id, const std::vector<FxEvent>& events, uint32_t start = 0, uint32_t firstWord = 0,
                        bool terminate = true);

/// An animation record of an ObjectBase section.
struct FxAnimationRecord {
    uint32_t eventSectionId = 0;     ///< +4
    std::optional<std::string> name; ///< pointer at +8; none: no relocation
    /// The name lies in section `nameElsewhere` (its offset 0) instead.
    std::optional<uint32_t> nameElsewhere;
};

/// A sound slot record of an ObjectBase section.
struct FxSoundSlotRecord {
    std::optional<FxTarget> sound; ///< pointer at +0
    int16_t segment = 0;           ///< +4
};

/// An ObjectBase dtpdata section: flags at 0, animation count at 84 and
/// list pointer at 88, u16 model count at 160 and list pointer at 164, sound
/// slot count at 168 and list pointer at 172, a
/// pointer at 200 to the base data. The header is `headerBytes` long
/// (filler where nothing is defined), then the animation records, their
/// names, the sound slot records, and last the base data, so that the base
/// data runs to the section's end.
struct FxObjectBase {
    uint32_t id = 100;
    uint32_t flags = 0;
    std::vector<FxAnimationRecord> animations;
    std::optional<uint32_t> animationCount;
    /// The animation list pointer leads to section `animationsElsewhere`.
    std::optional<uint32_t> animationsElsewhere;
    std::vector<FxSoundSlotRecord> soundSlots;
    std::optional<uint32_t> soundSlotCount;
    std::optional<std::vector<uint8_t>> baseData;
    /// The model list: the model DTP ids, each with its dtpdata id
    /// reference, the count at 160 and a local pointer at 164, written
    /// before the base data (which runs to the section's end). None: the
    /// count 0 and no pointer.
    std::vector<uint32_t> modelDtps;
    size_t headerBytes = 204;
};

DrmSection objectBaseSection(const FxObjectBase& base);

/// An object section (type 11): the ids at +0 (ObjectBase), +4 (event list)
/// and +8 (effect section), each marked as a dtpdata id reference when set;
/// `size` bytes in all.
struct FxObjectSection {
    uint32_t id = 1;
    std::optional<uint32_t> baseId;
    std::optional<uint32_t> eventsId;
    std::optional<uint32_t> effectId;
    size_t size = 12;
};

DrmSection objectSection(const FxObjectSection& object);

/// One record of a unit's point-set list (112 bytes).
struct FxPointSetRecord {
    std::array<float, 16> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; ///< +0, column after column
    std::optional<std::string> name; ///< pointer at +64
    uint32_t id = 0;                 ///< +68
    uint32_t pointSetId = 0;         ///< +88
    uint32_t value = 0;              ///< +92
    std::vector<std::array<float, 16>> extraPoints; ///< pointer at +100: 80-byte entries, a matrix first
    std::optional<uint32_t> extraCount; ///< +96, instead of extraPoints.size()
    bool extraPointer = true;        ///< false: no pointer even with extra points
};

/// Section 0 of a unit file: the unit data record at offset 128 (pointed at
/// by +116), holding the point-set count at +288 and the list pointer at
/// +292; then the list records, their names and their extra points, with
/// `trim` bytes cut off the end.
struct FxPointSetList {
    std::vector<FxPointSetRecord> records;
    std::optional<uint32_t> count;
    size_t trim = 0;
};

DrmSection pointSetListSection(const FxPointSetList& list);

/// A point-set dtpdata section: the generic effect's section id at +0, then
/// its event list.
DrmSection pointSetSection(uint32_t id, uint32_t effectSectionId, const std::vector<FxEvent>& events);

/// "pc-w\particle.drm": the default effect textures 130 and 131 (small
/// A8R8G8B8 PCD9 textures).
DrmFile particleLibraryDrm();

} // namespace qz::testkit
