#pragma once

// A runtime with something of every kind the script runtime state carries:
// a thread asleep, one waiting for an object, a timer, a sensor, a posted
// message, a fade, an aux instance, a spawned object, an object moved to
// another unit and the retained state of a unit that left.
#include "RuntimeFixture.h"

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace qz::script::test {

/// Slots of class "crate" (101): a plain field the handlers write, a field
/// holding uid 77 (never made), a clock and a sensor field.
inline constexpr uint32_t kCounter = 8, kAwaited = 44, kClock = 48, kSensor = 52;
/// Class indices in the unit's script.
inline constexpr int kInstanceRefClass = 0;

inline std::vector<sa::Word> joined(std::vector<std::vector<sa::Word>> parts) {
    std::vector<sa::Word> out;
    for (const std::vector<sa::Word>& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
/// Waits `seconds`.
inline std::vector<sa::Word> waitFor(float seconds) {
    return {sa::op(2), sa::plain(std::bit_cast<uint32_t>(seconds)), sa::op(0x80)};
}
/// field[slot] = value (no return).
inline std::vector<sa::Word> setField(uint32_t slot, int32_t value) {
    return {sa::op(0x0F, int32_t(slot)), sa::op(3, value), sa::op(0x2F)};
}

/// Unit "u1": the crates 1, 2, 3 and the deferred crate 4; unit "u2" (origin
/// 1000 along x): crate 20; unit "u3": crate 30. Crate handlers: the body
/// sets the counter to 42; 9 waits 0.5 s, sets 1, waits 0.5 s, sets 2; 10
/// waits until uid 77 has an instance (instanceref 6), then sets 3.
inline sa::ScriptUnit saveUnit(const std::vector<int32_t>& uids, glm::vec3 origin = glm::vec3(0.0f)) {
    std::vector<sa::FunctionDef> refs;
    for (int16_t m = 0; m < 8; ++m) refs.push_back(sa::nativeFunction(m));
    const sa::ClassDef instanceRef = scriptClass(300, "instanceref", refs);
    const sa::ClassDef crate = scriptClass(
        101, "crate",
        {sa::body(joined({setField(kCounter, 42), {sa::op(0x7B)}})),
         sa::handler(9, joined({waitFor(0.5f), setField(kCounter, 1), waitFor(0.5f), setField(kCounter, 2), {sa::op(0x7B)}})),
         sa::handler(10, joined({{sa::op(0x0F, int32_t(kAwaited)), sa::op(0x69), sa::pointer(sa::function(6, kInstanceRefClass))},
                                 setField(kCounter, 3),
                                 {sa::op(0x7B)}}))},
        {sa::member(1, kCounter), sa::member(1, kAwaited, sa::inPlace(77)), sa::member(1, kClock),
         sa::member(10, kSensor, sa::named(0, std::nullopt, {0x01000101, std::bit_cast<uint32_t>(10.0f)}))});
    sa::ScriptUnit unit;
    unit.classes = {instanceRef, crate};
    unit.origin = origin;
    for (const int32_t uid : uids) unit.intros.push_back(intro(uid, 1, 101, glm::vec3(float(uid), 0.0f, 0.0f)));
    return unit;
}

/// The three units of the scene.
struct SaveUnits {
    SaveUnits() {
        sa::ScriptUnit one = saveUnit({1, 2, 3, 4});
        one.intros[3].record.flags[2] = 0x02; // crate 4 is made on request
        u1 = unitRef("u1", one);
        u2 = unitRef("u2", saveUnit({20}, glm::vec3(1000.0f, 0.0f, 0.0f)));
        u3 = unitRef("u3", saveUnit({30}));
    }
    UnitRef u1, u2, u3;
};

/// Calls native `method` of class `cls` on `self` for the machine of `caller`.
inline bool callNative(Runtime& rt, const char* cls, unsigned method, vm::Value self, std::vector<vm::Value> args = {},
                       int caller = 1) {
    vm::NativeContext c;
    c.className = cls;
    c.method = method;
    c.self = self;
    c.args = args.data();
    c.argCount = args.size();
    return rt.callNative(caller, c);
}

/// A fresh runtime over the same install, with u1 and u2 loaded.
struct SaveGame {
    SaveGame() : game({{1, "crate"}}, {scriptClass(Runtime::kPlayerClass, "vessra", {}, {sa::member(1, 8)})}) {
        game.rt.setTickLength(1.0 / 60.0);
        game.sync({units.u1, units.u2});
    }
    Runtime& rt() { return game.rt; }

    SaveUnits units;
    Game game;
};

/// Puts every kind of saved state into `s`.
inline void fillEveryPart(SaveGame& s) {
    Runtime& rt = s.rt();
    rt.restore({{"a future key", {1, 2}}}); // kept through every save
    rt.syncUnits({s.units.u1, s.units.u2, s.units.u3});
    s.game.object(30).hidden = true;
    rt.syncUnits({s.units.u1, s.units.u2}); // u3 leaves: crate 30's state is retained

    rt.startHandler(1, 9, {});  // asleep
    rt.startHandler(2, 10, {}); // waiting for uid 77
    const vm::Value half = vm::Value::makeNumber(std::bit_cast<int32_t>(0.75f));
    callNative(rt, "clock", 9, vm::Value::makeFieldRef(3, kClock), {half}, 3);
    callNative(rt, "clock", 0, vm::Value::makeFieldRef(3, kClock), {}, 3);
    callNative(rt, "playersensor", 2, vm::Value::makeFieldRef(3, kSensor), {vm::Value::makeObject(2)}, 3);
    callNative(rt, "globaleffect", 5, {}, {vm::Value::makeNumber(30)});
    callNative(rt, "instanceref", 3, vm::Value::makeNumber(4)); // crate 4 is asked for
    rt.tick({});
    s.game.object(4).instance->fields[kCounter] = 7; // the spawned crate, made by the tick
    rt.moveObjectToUnit(3, "u2");
    s.game.object(3).offset = glm::vec3(5.0f, 0.0f, 0.0f);
    Object& one = s.game.object(1);
    const std::shared_ptr<vm::Instance> aux = rt.globalInstance(one.instance->program, 101);
    aux->fields[kCounter] = 9;
    rt.grappleOff().insert(20);
    rt.gameState().gameValues[7] = 70;
    rt.gameState().playerFlags.insert("g_belt");
    rt.player()->fields[8] = 5;
    s.game.object(2).instance->fields[kCounter + 4] = 3; // a message channel
    static const std::string hello = "hello";
    vm::Value text;
    text.kind = vm::ValueKind::String;
    text.text = &hello;
    callNative(rt, "messagechannel", 2, vm::Value::makeFieldRef(2, kCounter + 4), {vm::Value::makeNumber(6), text}, 2);
}

} // namespace qz::script::test
