#pragma once

// The inside of the native dispatcher: the view of one call with the
// argument conventions, and the natives grouped by class. Included only by
// the runtime's native sources.
#include "script/Runtime.h"

#include <bit>
#include <cstring>
#include <optional>
#include <span>

namespace qz::script {

/// The answer of one comparison of the dispatcher: empty means that the
/// branch does not take the call and the next comparison is tried; a value
/// is the native's result (false fails the call).
using Answer = std::optional<bool>;
inline constexpr Answer kGoOn = std::nullopt;

/// One native call as the natives read it. Arguments are read only through
/// arg(), which never reads past the count; the natives test counts first.
class NativeCall {
public:
    NativeCall(Runtime& runtime, int callerUid, vm::NativeContext& context)
        : rt(runtime), caller(callerUid), c(context) {}

    Runtime& rt;
    const int caller;      ///< uid of the machine's object, unit script or global
    vm::NativeContext& c;
    /// The instance named by self: set by the dispatcher before the
    /// object-bound comparisons (always with a program there).
    std::shared_ptr<vm::Instance> inst;

    unsigned method() const { return c.method; }
    size_t count() const { return c.argCount; }
    const vm::Value& self() const { return c.self; }
    bool selfIs(vm::ValueKind kind) const { return c.self.kind == kind; }
    bool is(const char* name) const { return std::strcmp(c.className, name) == 0; }

    /// Argument i; the null value at or past the count.
    const vm::Value& arg(size_t i) const {
        static constexpr vm::Value kNull{};
        return i < c.argCount ? c.args[i] : kNull;
    }
    std::span<const vm::Value> args() const { return {c.args, c.argCount}; }
    /// The integer of argument i: its number.
    int32_t integer(size_t i) const { return arg(i).number; }
    /// The value of argument i: memberValue of it.
    int32_t value(size_t i) const { return rt.memberValue(arg(i)); }
    /// Argument i's number read as a float.
    float real(size_t i) const { return std::bit_cast<float>(arg(i).number); }

    /// Object-bound natives: the instance's uid and its object (looked up
    /// anew on every call, since handlers may move the objects).
    int32_t uid() const { return inst->uid; }
    Object* object() const { return rt.findObject(inst->uid); }
    /// The self field's member definition; null without a FieldRef self.
    const Member* selfMember() const;
    /// The self field's current value: its fields entry, 0 when absent.
    uint32_t current() const;
    void setCurrent(uint32_t value) const;
    /// Whether argument i is a FieldRef to the self field.
    bool sameField(size_t i) const;

    bool answer(int32_t n) {
        c.result = vm::Value::makeNumber(n);
        return true;
    }
    bool answerBool(bool b) { return answer(b ? 1 : 0); }
    bool answerFloat(float f) { return answer(std::bit_cast<int32_t>(f)); }
    /// An Object value naming `uid`; `number` may carry a marker handle.
    bool answerObject(int32_t uid, int32_t number = 0) {
        c.result = vm::Value::makeObject(uid);
        c.result.number = number;
        return true;
    }
    /// Completes the call with the result left at 0.
    static bool done() { return true; }
};

/// The current value of the field a FieldRef names: its instance's fields
/// entry, 0 when the instance or the entry is missing.
uint32_t currentField(const Runtime& rt, const vm::Value& ref);
/// The member definition of the field a FieldRef names, null when none.
const Member* fieldMember(const vm::Instance& instance, uint32_t slot);
/// The script object that owns an instance: the object with its uid, or for
/// a negative uid the first object whose instance runs the same program.
const Object* owningObject(const Runtime& rt, const vm::Instance& instance);
/// A negative marker handle carried in a number: its low 16 bits, else -1.
inline int32_t markerHandle(int32_t number) { return number < 0 ? int32_t(uint32_t(number) & 0xFFFF) : -1; }
/// An Object value's number carrying marker handle `handle`.
inline int32_t handleNumber(uint32_t handle) { return int32_t(0xFFFF0000u | (handle & 0xFFFF)); }

/// The natives by class. Class-level comparisons run before the self's
/// instance is looked up; object-bound ones after it (NativeCall::inst set).
struct Natives {
    // Forwarding to installed callables (class level).
    static Answer uberShort(NativeCall& n);
    static Answer autosplineCamera(NativeCall& n);
    static Answer reverb(NativeCall& n);
    static Answer waterClass(NativeCall& n);
    static Answer healthClass(NativeCall& n);
    // Forwarding to installed callables (object-bound).
    static Answer multibody(NativeCall& n);
    static Answer uberObject(NativeCall& n);
    static Answer terrain(NativeCall& n);
    static Answer light(NativeCall& n);
    static Answer health(NativeCall& n);
    static Answer markup(NativeCall& n);
    static Answer sound(NativeCall& n);
    static Answer feedback(NativeCall& n);
    static Answer padshock(NativeCall& n);
    static Answer weapon(NativeCall& n);
    static Answer enemies(NativeCall& n);
    static Answer water(NativeCall& n);

    // Fields and references.
    static Answer uberObjectEvent(NativeCall& n);
    static Answer instanceRefClass(NativeCall& n);
    static Answer instanceRef(NativeCall& n);
    static Answer unitRefClass(NativeCall& n);
    static Answer unitRef(NativeCall& n);
    static Answer messageChannelClass(NativeCall& n);
    static Answer messageChannel(NativeCall& n);
    static Answer damageType(NativeCall& n);
    static Answer sticky(NativeCall& n);
    static Answer cinematicEvent(NativeCall& n);
    static Answer clock(NativeCall& n);
    static Answer playerSensor(NativeCall& n);
    static Answer playerRef(NativeCall& n);
    static Answer globalsRef(NativeCall& n);
    static Answer globalOfSelf(NativeCall& n);
    static Answer cameraSpline(NativeCall& n);

    // Objects.
    static Answer instance(NativeCall& n);
    static Answer instanceGeneric(NativeCall& n);
    static Answer triggerVolume(NativeCall& n);
    static Answer triggerPlane(NativeCall& n);
    static Answer modifiable(NativeCall& n);
    static Answer graphModifiable(NativeCall& n, Object& o);
    static Answer switchModifiable(NativeCall& n, int uid, std::string name);
    static Answer plainModifiable(NativeCall& n);
    static void moveDoor(NativeCall& n, Object& door, int32_t value);
    static Answer animated(NativeCall& n);
    static Answer checkpoint(NativeCall& n);
    static Answer joint(NativeCall& n);
    static Answer spline(NativeCall& n);

    // Game-wide state and the front end (class level unless noted).
    static Answer noop(NativeCall& n);
    static Answer localStrProperty(NativeCall& n);
    static Answer popupMgr(NativeCall& n);
    static Answer globalEffect(NativeCall& n);
    static Answer vessra(NativeCall& n);
    static Answer gamebase(NativeCall& n);
    static Answer cinematic(NativeCall& n);
    static Answer microphone(NativeCall& n);
    static Answer music(NativeCall& n);
    static Answer objectNoop(NativeCall& n); ///< object-bound: `sound` and `music` methods not answered before
    static Answer unit(NativeCall& n);
    static Answer uiGameData(NativeCall& n);
    static Answer saveMenu(NativeCall& n);
    static Answer experience(NativeCall& n);
    static Answer unlockableMovie(NativeCall& n);
    static Answer frontEnd(NativeCall& n);
};

} // namespace qz::script
