#pragma once

#include "support/archive/Drm.h"
#include "support/level/LevelUnit.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

// Writers of an object's uber description: the records of the ObjectBase
// data that the pointer at offset 200 leads to. Every pointer is a local
// pointer of the ObjectBase section except a joint's target.

/// A 12-byte triple {i32 section, u32 kind, u32 value}: a condition or an action.
struct UberTripleRecord {
    int32_t section = 0;
    uint32_t kind = 0;
    uint32_t value = 0;
};

/// A condition list header: count at 4, pointer at 8 to the conditions.
struct UberConditionListRecord {
    std::vector<UberTripleRecord> conditions;
    std::optional<uint32_t> count; ///< written instead of conditions.size()
    bool pointer = true;
};

/// What a pointer slot of a transition or state entry names.
struct UberRef {
    enum class Kind { Joint, Parameter, IdValue, Offset };
    Kind kind = Kind::Offset;
    uint32_t index = 0; ///< index into the record's joints, parameters or idValues; or a data offset
};
inline UberRef uberJoint(uint32_t i) { return {UberRef::Kind::Joint, i}; }
inline UberRef uberParameter(uint32_t i) { return {UberRef::Kind::Parameter, i}; }
inline UberRef uberIdValue(uint32_t i) { return {UberRef::Kind::IdValue, i}; }
inline UberRef uberOffset(uint32_t offset) { return {UberRef::Kind::Offset, offset}; }

/// A joint record. Kind 11 (16 bytes): part pointers at 4 and 8, f32 at 12.
/// Kind 7 (96 bytes) and the others (64 bytes): bodies at 4 and 8, bytes at
/// 12 and 13, target pointer at 16, word at 36; kind 7: f32 at 24 and 28,
/// byte at 40, floats 44..91, byte at 92; the others: f32 at 44..59, byte at 60.
struct UberJointRecord {
    uint8_t kind = 0;
    int32_t bodyA = -1;
    int32_t bodyB = -1;
    uint8_t byte12 = 0;
    uint8_t byte13 = 0;
    std::array<float, 4> values{};
    uint8_t byte60 = 0;
    uint32_t word36 = 0;
    std::optional<Place> target;
    float weight = 0.0f;                              ///< kind 11
    std::optional<uint32_t> first, second;            ///< kind 11: part joint indices
    std::array<float, 12> floats44{};                 ///< kind 7: f32 at 44, 48, ..., 88
    uint8_t byte92 = 0;                               ///< kind 7
    std::array<float, 2> pair24{};                    ///< kind 7
    uint8_t byte40 = 0;                               ///< kind 7
};

/// A parameter record: kind at 0, f32 at 4 and 8, byte at 12; kind 7 also
/// f32 at 16, 20, 24 and a byte at 28 (29 bytes; 13 for other kinds).
struct UberParameterRecord {
    uint8_t kind = 0;
    float a = 0.0f;
    float b = 0.0f;
    uint8_t set = 0;
    std::array<float, 3> more{}; ///< kind 7
    uint8_t byte28 = 0;          ///< kind 7
    std::optional<uint32_t> size; ///< bytes written instead of 13 or 29 (parameters come last)
};

/// An 8-byte id-value record: u16 at 0, byte at 2, i32 at 4.
struct UberIdValueRecord {
    uint16_t id = 0;
    uint8_t byte2 = 0;
    int32_t value = 0;
};

/// A 16-byte state entry: kind at 0, raw word at 4, pointer slots at 4, 8, 12.
struct UberEntryRecord {
    uint32_t kind = 0;
    uint32_t value = 0;
    std::array<std::optional<UberRef>, 3> pointers{};
};

/// A 56-byte transition record.
struct UberTransitionRecord {
    uint32_t leadingWord = 0;
    uint32_t targetState = 0;
    uint32_t triggerKind = 0;
    uint32_t triggerValue = 0;                        ///< word at 28
    std::optional<UberConditionListRecord> conditions; ///< named by slot 28
    std::optional<uint32_t> joint;                    ///< slot 32: joint index
    std::optional<uint32_t> parameter;                ///< slot 36: parameter index
    uint16_t clipArgument = 0;
    uint16_t clip = 0xFFFF;
    uint32_t auxiliary = 0;
    uint32_t flags = 0;
};

/// A 28-byte state record: slot count and pointer at 12 / 16, entry count and
/// pointer at 20 / 24.
struct UberStateRecord {
    /// One slot each, naming the byte at this offset from the section's
    /// transition array (56 j names transition j).
    std::vector<uint32_t> transitionSlots;
    std::vector<UberEntryRecord> entries;
    std::optional<uint32_t> slotCount, entryCount;
    bool slotsPointer = true;
    bool entriesPointer = true;
};

/// An 84-byte section record.
struct UberSectionRecord {
    std::vector<UberStateRecord> states;
    std::vector<UberTransitionRecord> transitions;
    std::optional<uint32_t> stateCount, transitionCount;
    bool statesPointer = true;
    bool transitionsPointer = true;
    uint32_t defaultState = 0;
    uint32_t model = 0;
    float floatValue = 0.0f;
    uint8_t byte82 = 0;
    std::optional<uint32_t> dataTarget; ///< slot 64 names this data offset
    std::optional<uint8_t> linkedByte;  ///< slot 76 names a byte of this value
};

/// A 12-byte command record: id, action count and pointer.
struct UberCommandRecord {
    uint32_t id = 0;
    std::vector<UberTripleRecord> actions;
    std::optional<uint32_t> count;
    bool pointer = true;
};

/// A 28-byte watch record: list count and pointer at 4 / 8, i32 at 12, u32 at
/// 16 and 20, byte at 24.
struct UberWatchRecord {
    int32_t signedValue = 0;
    uint32_t valueA = 0;
    uint32_t valueB = 0;
    uint8_t flag = 0;
    std::vector<UberConditionListRecord> lists;
    std::optional<uint32_t> count;
    bool pointer = true;
};

/// The whole description: the header (version at 2, magic at 4, counts and
/// pointers at 8..47) and every record it leads to.
struct UberObjectRecord {
    uint16_t version = 79;
    uint16_t magic = 0xB00B;
    std::vector<UberSectionRecord> sections;
    std::vector<UberCommandRecord> commands;
    std::vector<UberWatchRecord> watches;
    std::vector<UberConditionListRecord> conditionSets;
    std::optional<uint32_t> sectionCount, commandCount, watchCount, setCount;
    bool sectionsPointer = true, commandsPointer = true, watchesPointer = true, setsPointer = true;
    std::vector<UberJointRecord> joints;
    std::vector<UberParameterRecord> parameters; ///< written last, in order
    std::vector<UberIdValueRecord> idValues;
    bool headerPointer = true;             ///< the local pointer at 200
    std::optional<uint32_t> headerBytes;   ///< header written last and cut to this many bytes
};

/// Where the records of a description lie in the ObjectBase data.
struct UberLayout {
    uint32_t header = 0;
    std::vector<uint32_t> sections;
    std::vector<std::vector<uint32_t>> transitions; ///< per section
    std::vector<uint32_t> commands, joints, parameters, idValues;
};

/// Appends the description to the ObjectBase DTP of `file` (as objectDrm
/// writes it, section kObjectBaseIndex) and points its slot 200 at the
/// header; `layout`, when given, receives where the records went. The DTP's
/// own records must end by offset 200.
void addUberObject(DrmFile& file, const UberObjectRecord& uber, UberLayout* layout = nullptr);

/// A description with every kind of record, for tests and fuzz seeds. Two
/// sections: section 0 has transitions with conditions, a joint and a
/// parameter, an empty slot, and states whose entries use every referencing
/// kind; section 1 has one bare state. Joints are listed simple (J0),
/// compound of J2 and J0 (J1), kind 7 (J2) and first referenced through the
/// compound; parameters are listed kind 0 (P0), kind 7 (P1) and first
/// referenced in reverse order. One command, one watch, two condition sets.
UberObjectRecord sampleUberObject();

} // namespace qz::testkit
