#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace qz::script::vm {

/// The kind byte of a script value.
enum class ValueKind : uint8_t {
    Number = 0,   ///< `number`: a 32-bit integer or the bits of a 32-bit float
    Object = 1,   ///< `object`: the uid of a script object
    LocalRef = 2, ///< `frame` (0 = the oldest frame) and `slot` of a local
    FieldRef = 3, ///< `object` (an instance uid) and `slot` of a field
    String = 4,   ///< `text`; `section` and `offset` where a literal lies in its file
};

/// A script value: a plain, trivially copyable record. The zero value (a
/// `Number` with every field 0 and no text) is the null value: no object,
/// false and nothing at once. `text` is not owned: it points into storage that
/// outlives the value (an instruction, an instance's strings, a member
/// definition or a machine's text pool).
struct Value {
    ValueKind kind = ValueKind::Number;
    int32_t number = 0;
    int32_t object = 0;
    uint32_t slot = 0;
    uint32_t frame = 0;
    uint32_t section = 0;
    uint32_t offset = 0;
    const std::string* text = nullptr;

    static Value makeNumber(int32_t n) { Value v; v.number = n; return v; }
    static Value makeObject(int32_t uid) { Value v; v.kind = ValueKind::Object; v.object = uid; return v; }
    static Value makeLocalRef(uint32_t frame, uint32_t slot) {
        Value v; v.kind = ValueKind::LocalRef; v.frame = frame; v.slot = slot; return v;
    }
    static Value makeFieldRef(int32_t uid, uint32_t slot) {
        Value v; v.kind = ValueKind::FieldRef; v.object = uid; v.slot = slot; return v;
    }

    /// True for the null value: kind `Number`, every field 0, no text. The
    /// kind is tested on its own first: values are often built field by
    /// field just before, and a load spanning several of those stores would
    /// wait for all of them.
    bool isNull() const {
        if (kind != ValueKind::Number) return false;
        return number == 0 && object == 0 && slot == 0 && frame == 0 && section == 0 && offset == 0 && text == nullptr;
    }
    /// True for the two reference kinds.
    bool isRef() const { return kind == ValueKind::LocalRef || kind == ValueKind::FieldRef; }
    /// True for the kinds that name an instance by uid (`Object`, `FieldRef`).
    bool namesInstance() const { return kind == ValueKind::Object || kind == ValueKind::FieldRef; }
};

static_assert(std::is_trivially_copyable_v<Value>);

/// What the machine hands the host for one native call; the host reads the
/// call and fills `result`, or sets `block` to make the call wait.
struct NativeContext {
    int32_t classId = 0;   ///< the class whose functions hold the native
    uint32_t method = 0;   ///< the native's position in that class's functions
    Value self;            ///< the call's target, local references followed
    const Value* args = nullptr; ///< the arguments, in parameter order
    size_t argCount = 0;
    Value result;          ///< null on entry
    const char* className = ""; ///< the name of class `classId`, "" when missing
    bool block = false;    ///< set by the host: suspend and repeat the call later
};

} // namespace qz::script::vm
