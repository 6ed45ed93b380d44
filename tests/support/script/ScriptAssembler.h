#pragma once

#include "support/archive/Drm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The script assembler: compiled script classes written as type-8 sections,
// byte for byte as the compiled class format lays them out.
namespace qz::testkit::script {

/// Where a pointer word of an assembled class points.
struct Ref {
    enum class Kind : uint8_t { Function, Descriptor, Raw };
    Kind kind = Kind::Function;
    int classIndex = -1; ///< index into the assembled classes; -1: the class being written
    int function = 0;    ///< Function and Descriptor: the function's position
    uint32_t section = 0; ///< Raw: the target section (cross-section unless it is the class's own)
    uint32_t offset = 0;  ///< Raw: the target offset
};
/// The entry of function `function` of class `classIndex` (its key pointer).
Ref function(int function, int classIndex = -1);
/// The descriptor record of that function.
Ref descriptor(int function, int classIndex = -1);
/// An explicit target.
Ref raw(uint32_t section, uint32_t offset);

/// One code word.
struct Word {
    enum class Kind : uint8_t { Plain, Pointer, Text, IdRef };
    Kind kind = Kind::Plain;
    uint32_t value = 0;  ///< the stored word (for pointers: ignored by readers, written as 0)
    Ref ref;             ///< Pointer
    std::string text;    ///< Text: a NUL-terminated text placed after the code, named by the word
    int list = 5;        ///< IdRef: the relocation list (3 or 5) that records the word
};
/// An instruction word: opcode in bits 24-31, operand in bits 0-23.
Word op(uint8_t opcode, int32_t operand = 0);
/// A word read as it stands (the immediate of opcode 2, or a raw opcode word).
Word plain(uint32_t value);
/// A pointer word.
Word pointer(Ref ref);
/// A pointer word naming a text (the operand of opcode 5).
Word text(std::string value);
/// An id-reference word.
Word idRef(uint32_t value, int list = 5);

/// The default of a member entry (its word at 16).
struct Default {
    enum class Kind : uint8_t { None, InPlace, Pointed, Named };
    Kind kind = Kind::None;
    /// InPlace: the word at M+16; Pointed: the word at V; Named: the word at R.
    /// With Kind::None the plain word stored at M+16.
    uint32_t word = 0;
    bool namedTarget = true;              ///< Named: V holds a pointer R (else no default)
    std::optional<std::string> name;      ///< Named: text named by the pointer at R (written as is, NUL added)
    std::optional<std::string> nameAt4;   ///< Named: text named by a pointer at R+4
    std::vector<uint32_t> words;          ///< Named: the words from R+4 on
    bool recordAtSectionEnd = false;      ///< Named: R is the last record of the section (after the code)
};
Default inPlace(uint32_t word);
Default pointed(uint32_t word);
Default named(uint32_t word, std::optional<std::string> name, std::vector<uint32_t> words = {});

/// A member entry (20 bytes).
struct MemberDef {
    uint8_t type = 1;
    std::optional<uint32_t> typeId;  ///< without bit 7: an id reference at M+8
    uint32_t typeWord = 0;           ///< the plain word at M+8 when typeId is empty
    /// Bit 7 types: a type record P named by M+8: its u32 at 0 (an id reference
    /// when set) and a pointer at P+4 to a record whose u32 at 8 is the
    /// element type (an id reference when set).
    bool typeRecord = false;
    std::optional<uint32_t> recordTypeId;
    std::optional<uint32_t> elementTypeId;
    uint16_t slot = 0;
    uint16_t word14 = 0;
    Default value;
};
/// A field, local or parameter of value class `type` at `slot`.
MemberDef member(uint8_t type, uint16_t slot, Default value = {}, std::optional<uint32_t> typeId = {});

/// A function entry (28 bytes) with its descriptor and code.
struct FunctionDef {
    bool native = false;
    bool hasDescriptor = true;
    int16_t number = -1;
    std::vector<uint16_t> params;
    uint8_t resultType = 0;
    std::vector<MemberDef> locals;
    std::vector<Word> code;
    bool codeArray = true; ///< false: the slot at E+24 holds no pointer
};
/// A function with a descriptor of handler `number`.
FunctionDef handler(int16_t number, std::vector<Word> code, std::vector<uint16_t> params = {}, uint8_t resultType = 0);
/// The class body: no descriptor.
FunctionDef body(std::vector<Word> code);
/// A native function with a descriptor.
FunctionDef nativeFunction(int16_t number, std::vector<uint16_t> params = {}, uint8_t resultType = 0);

/// One compiled class: one script section.
struct ClassDef {
    uint32_t id = 0;
    uint32_t version = 4;
    std::string name;
    std::optional<uint32_t> baseId; ///< written at 24 with an id reference
    uint32_t word24 = 0;            ///< the plain word at 24 without a base
    std::vector<MemberDef> fields;
    std::vector<int16_t> events;
    std::vector<FunctionDef> functions;
    std::vector<std::optional<Ref>> states; ///< the state table; empty optional: a slot without pointer
    std::optional<uint8_t> stateCount;      ///< written at 62 instead of states.size()
};

/// Where the records of one assembled class lie in its section's data.
struct ClassLayout {
    unsigned section = 0;
    std::vector<uint32_t> memberEntries;  ///< fields
    std::vector<uint32_t> functionEntries;
    std::vector<uint32_t> descriptors;    ///< 0 without a descriptor
    std::vector<uint32_t> codeWords;      ///< offset of each function's first code word
    uint32_t nameOffset = 0;
    uint32_t stateTable = 0;
};

/// The assembled file, ready for writeDrm (tests may alter it first).
struct Assembly {
    DrmFile file;
    std::vector<ClassLayout> layouts; ///< one per class
};

/// One script section per class, in order, after the `leading` sections.
Assembly assemble(const std::vector<ClassDef>& classes, std::vector<DrmSection> leading = {});

/// The bytes of assemble(classes, leading).file.
std::vector<uint8_t> assembleBytes(const std::vector<ClassDef>& classes, std::vector<DrmSection> leading = {});

} // namespace qz::testkit::script
