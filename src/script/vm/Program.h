#pragma once

#include "script/vm/FieldMap.h"
#include "script/vm/ScriptClass.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::script::vm {

class Program;

/// The field storage of one script object (or of the player script or a
/// global instance), bound to a class of a program. Made by
/// Program::makeInstance and held by shared pointer.
struct Instance : std::enable_shared_from_this<Instance> {
    int32_t uid = 0;     ///< negative for instances without a level object
    int32_t classId = 0;
    std::shared_ptr<const Program> program;
    FieldMap fields;                                ///< integer, float-bit, boolean and uid fields by slot
    FieldMap initialFields;                         ///< `fields` when the instance was made
    std::map<uint32_t, std::string> strings;        ///< text fields by slot; entries never move
    std::map<uint32_t, std::string> initialStrings; ///< `strings` when made
    std::map<int64_t, int32_t> properties;          ///< written by natives
    std::map<int64_t, int32_t> initialProperties;   ///< `properties` when made
};

/// Where a function lives in its program: the class id and its position.
struct FunctionLocation {
    uint32_t classId = 0;
    size_t position = 0;
};

/// The classes of one section file, indexed for look-up. Made by makeProgram,
/// held by shared pointer and immutable afterwards (except its `name`, which
/// the loader sets once right after making it).
class Program : public std::enable_shared_from_this<Program> {
public:
    /// Base-class chains longer than this are cut (a malformed file may loop).
    static constexpr size_t kMaxChain = 64;

    /// Indexes the classes and decodes every function (its `program`, its
    /// location, ops and frame are set here).
    explicit Program(std::vector<ScriptClass> classes);
    /// Functions point at their program: it stays where it was made.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::string name; ///< the file the program was read from (a unit name), may be empty

    const std::vector<ScriptClass>& classes() const { return classes_; }

    /// The class with `classId`; the later of two classes with one id wins.
    const ScriptClass* findClass(unsigned classId) const;
    /// The class's name, "" when absent.
    const char* className(unsigned classId) const;
    /// The function entered under `p` (its key or its descriptor).
    const Function* findFunction(vrx::Pointer p) const;
    /// The class id and position of the function entered under `p`.
    std::optional<FunctionLocation> locateFunction(vrx::Pointer p) const;
    /// The class id and position of a function record of this program.
    std::optional<FunctionLocation> locate(const Function& function) const;
    /// Along the class chain, the first member of `fields` with that slot.
    const Member* findField(int classId, int slot) const;
    /// Along the class chain, the first function whose number (as 16 bits) is `number`.
    const Function* findHandler(int classId, int number) const;
    /// The function of `state` in the first class of the chain with a state table.
    const Function* stateFunction(int classId, unsigned state) const;
    /// The start handler of the class chain (a timed wait plus a call of a
    /// native of class 3566 in function 2 of the first class with functions).
    const Function* findStartHandler(int classId) const;
    /// The class chain from `classId` (own class first), at most kMaxChain
    /// classes, ending at the first id not in the program; empty when the
    /// id is not in the program. Made with the program.
    std::span<const ScriptClass* const> chain(int classId) const;

    /// A new instance with its default fields. Throws std::bad_weak_ptr when
    /// the program is not held by a shared pointer.
    std::shared_ptr<Instance> makeInstance(int uid, int classId) const;

private:
    /// The index in classes_ of the class `findClass(classId)` returns.
    std::optional<size_t> classIndexOf(unsigned classId) const;
    /// The first of a class's own fields with `slot`, null when none.
    const Member* ownField(size_t classIndex, int slot) const;

    std::vector<ScriptClass> classes_;
    std::vector<std::pair<uint32_t, uint32_t>> classIndex_; ///< (class id, index in classes_), sorted by id, one per id
    std::map<vrx::Pointer, FunctionLocation, PointerLess> functionIndex_;
    std::vector<std::vector<const ScriptClass*>> chains_; ///< per class index
    /// Per class index: its own fields by slot (the first of a slot in file
    /// order), sorted by slot.
    std::vector<std::vector<std::pair<uint16_t, const Member*>>> fieldSlots_;
    /// Per class index: its own functions by number (the first of a number
    /// in file order), sorted by number.
    std::vector<std::vector<std::pair<int16_t, const Function*>>> handlers_;
    /// Per class index: the functions findHandler finds along its chain by
    /// number (of a number, the one of the class nearest the own), sorted.
    std::vector<std::vector<std::pair<int16_t, const Function*>>> chainHandlers_;
};

/// Makes the program of `classes`, in the order given.
std::shared_ptr<Program> makeProgram(std::vector<ScriptClass> classes);

/// FNV-1a, 32 bits (offset basis 0x811c9dc5, prime 0x01000193).
uint32_t fnv1a32(std::string_view bytes);

} // namespace qz::script::vm
