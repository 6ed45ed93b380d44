#pragma once

// A runtime with a few scripted objects whose fields cover the member
// definitions the natives read, and a direct caller of the dispatcher.
#include "RuntimeFixture.h"

#include <bit>
#include <string>
#include <vector>

namespace qz::script::test {

/// The slots of class "lamp": a field without default, one with an in-place
/// default 5, a named reference (value 7, extra 9, a target; not stored in
/// the instance), a sensor field (value 0, extra enter + leave, radius 10)
/// and a music reference named "Theme" for slot 3.
inline constexpr uint32_t kPlain = 8, kFive = 12, kNamed = 16, kSensor = 24, kMusic = 32;

inline uint32_t floatBits(float f) { return std::bit_cast<uint32_t>(f); }
inline vm::Value real(float f) { return vm::Value::makeNumber(std::bit_cast<int32_t>(f)); }
inline vm::Value num(int32_t n) { return vm::Value::makeNumber(n); }
inline vm::Value obj(int32_t uid) { return vm::Value::makeObject(uid); }
inline vm::Value ref(int32_t uid, uint32_t slot) { return vm::Value::makeFieldRef(uid, slot); }
/// A value carrying `text` (kept alive by the caller).
inline vm::Value text(const std::string& s, vm::ValueKind kind = vm::ValueKind::String) {
    vm::Value v;
    v.kind = kind;
    v.text = &s;
    return v;
}

/// The answer of one native call.
struct Reply {
    bool ok = false;
    vm::Value result;
    bool block = false;
};

/// Objects: 1 "lamp", 2 "big_door" (a door), 3 "crate" (class lamp too),
/// 4 "watervolume" (class lamp), 5 "wall_switch" (a switch, class lamp), all in
/// unit "u1"; the player script has class 205 with a field at 8.
struct NativeRig {
    NativeRig()
        : game({{1, "lamp"}, {2, "big_door"}, {3, "crate"}, {4, "watervolume"}, {5, "wall_switch"}},
               {scriptClass(Runtime::kPlayerClass, "vessra", {}, {sa::member(1, 8)})}) {
        sa::ClassDef lamp = scriptClass(
            101, "lamp", {},
            {sa::member(1, kPlain), sa::member(1, kFive, sa::inPlace(5)),
             sa::member(10, kNamed, sa::named(7, std::nullopt, {9, floatBits(10.0f)})),
             sa::member(10, kSensor, sa::named(0, std::nullopt, {0x000101, floatBits(10.0f)})),
             sa::member(10, kMusic, sa::named(0, std::string("Theme"), {3}))});
        sa::ClassDef door = scriptClass(102, "doorscript", {}, {sa::member(1, kPlain)});
        sa::ScriptUnit unit;
        unit.classes = {lamp, door};
        unit.intros = {intro(1, 1, 101), intro(2, 2, 102), intro(3, 3, 101), intro(4, 4, 101), intro(5, 5, 101)};
        game.sync({unitRef("u1", unit)});
    }

    Runtime& rt() { return game.rt; }
    Object& object(int uid) { return game.object(uid); }
    vm::Instance& instance(int uid) { return *game.object(uid).instance; }
    int playerUid() { return rt().player()->uid; }

    /// Calls native `method` of class `cls` on `self`, for the machine of `caller`.
    Reply call(const char* cls, unsigned method, vm::Value self, std::vector<vm::Value> args = {}, int caller = 1) {
        vm::NativeContext c;
        c.className = cls;
        c.method = method;
        c.self = self;
        // Exactly sized on the heap, so a read past the count is caught.
        std::unique_ptr<vm::Value[]> owned(args.empty() ? nullptr : new vm::Value[args.size()]);
        std::copy(args.begin(), args.end(), owned.get());
        c.args = owned.get();
        c.argCount = args.size();
        Reply r;
        r.ok = rt().callNative(caller, c);
        r.result = c.result;
        r.block = c.block;
        return r;
    }

    Game game;
};

} // namespace qz::script::test
