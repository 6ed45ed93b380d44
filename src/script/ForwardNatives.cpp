// The natives answered by callables that the World and game sound install:
// each passes the arguments as the script gave them and uses only the
// callable's bool result and integer out-result. An unbound slot is never
// called; the call then goes on to the later comparisons.
#include "script/Natives.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qz::script {
namespace {

using vm::ValueKind;

/// A callable's answer with an integer result: true gives the result, false
/// fails the native.
Answer resultOf(NativeCall& n, bool answered, unsigned result) {
    if (!answered) return false;
    return n.answer(int32_t(result));
}

/// The number of "uberobjectcommand" fields before the field at `slot`,
/// walking from the instance's class to its bases, each class's fields in order.
unsigned commandsBefore(const vm::Instance& inst, uint32_t slot) {
    unsigned count = 0;
    for (const vm::ScriptClass* c : inst.program->chain(inst.classId))
        for (const Member& m : c->fields) {
            if (m.slot == slot) return count;
            if (std::strcmp(inst.program->className(m.typeId), "uberobjectcommand") == 0) ++count;
        }
    return count;
}

bool listedName(const std::map<uint16_t, std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const auto& entry) { return entry.second == name; });
}

} // namespace

Answer Natives::uberShort(NativeCall& n) {
    if (n.method() != 1) return kGoOn;
    const bool bare = n.selfIs(ValueKind::Number) && n.count() == 0;
    const bool numbered = n.count() == 1 && n.arg(0).kind == ValueKind::Number;
    if (!bare && !numbered) return kGoOn;
    const int uid = n.selfIs(ValueKind::Object) ? n.self().object : n.caller;
    const auto& uber = n.rt.callables_.uber;
    if (!uber || !n.rt.findObject(uid)) return kGoOn;
    const uint32_t a = uint32_t(n.count() == 1 ? n.arg(0).number : n.self().number);
    unsigned result = 0;
    const bool answered = uber(uid, 1, a, 0, n.args(), result);
    return resultOf(n, answered, result);
}

Answer Natives::uberObject(NativeCall& n) {
    const unsigned m = n.method();
    if (m == 2 && n.count() == 2) return n.answerObject(n.uid(), handleNumber(uint32_t(n.arg(1).number)));
    if (m == 3 && n.count() == 2) return NativeCall::done();
    const auto& uber = n.rt.callables_.uber;
    if ((m == 0 || m == 1 || m == 5) && n.selfIs(ValueKind::FieldRef) && uber) {
        const Object* o = n.object();
        if (!o || !listedName(n.rt.objectNames(), o->name)) return false;
        if (m == 5 && n.count() != 0) return false;
        uint32_t command = n.self().slot;
        const vm::Value& a0 = n.arg(0);
        if (m != 5 && n.count() == 1 && a0.kind == ValueKind::FieldRef && a0.object == n.uid()) command = a0.slot;
        const uint32_t a = m == 5 ? 0 : n.inst->fields.try_emplace(command + 4, 0).first->second;
        const uint32_t b = m == 1 ? commandsBefore(*n.inst, command) : 0;
        unsigned result = 0;
        const bool answered = uber(n.uid(), m, a, b, n.args(), result);
        return resultOf(n, answered, result);
    }
    return instanceGeneric(n);
}

Answer Natives::multibody(NativeCall& n) {
    const unsigned m = n.method();
    if (m == 1) {
        Object* o = n.object();
        if (!o) return false;
        if (!o->joint) o->joint.emplace();
        return NativeCall::done();
    }
    if (m == 80 && n.count() == 3) {
        Object* o = n.object();
        if (o && o->joint && n.integer(0) == 0 && n.integer(1) == 1) {
            const int32_t id = n.integer(2);
            std::erase_if(o->joint->limits, [id](const JointState::Limit& l) { return id == -1 || l.id == id; });
        }
        return NativeCall::done();
    }
    if (m == 79 && n.count() == 5) {
        Object* o = n.object();
        if (!o) return false;
        if (!o->joint) o->joint.emplace();
        o->joint->limits.push_back({n.real(2), n.real(3), n.integer(4), true});
    }
    const auto& multibody = n.rt.callables_.multibody;
    if (!multibody) return kGoOn;
    if (m == 2) n.inst->fields[1] = 1;
    unsigned result = 0;
    const bool answered = multibody(n.uid(), m, n.args(), result);
    return resultOf(n, answered, result);
}

Answer Natives::terrain(NativeCall& n) {
    const unsigned m = n.method();
    if (!((m == 2 && n.count() == 1) || (m == 3 && n.count() == 0))) return kGoOn;
    const Member* def = n.selfMember();
    const auto& terrain = n.rt.callables_.terrain;
    if (!def || !def->hasValue || !def->hasExtra || !terrain) return kGoOn;
    unsigned result = 0;
    const bool answered = terrain(n.uid(), uint16_t(def->value), def->extra, m, n.args(), result);
    return resultOf(n, answered, result);
}

Answer Natives::light(NativeCall& n) {
    const unsigned m = n.method();
    if (!((m == 1 && n.count() == 1) || (m == 2 && n.count() == 0))) return kGoOn;
    const Member* def = n.selfMember();
    const auto& light = n.rt.callables_.light;
    if (!def || !def->hasValue || !light) return kGoOn;
    unsigned result = 0;
    const bool answered = light(n.uid(), def->value, m, n.args(), result);
    return resultOf(n, answered, result);
}

Answer Natives::markup(NativeCall& n) {
    const unsigned m = n.method();
    if (!((m == 0 && n.count() == 1) || (m == 1 && n.count() == 0))) return kGoOn;
    const Member* def = n.selfMember();
    const auto& markup = n.rt.callables_.markup;
    if (!def || !def->hasValue || !markup) return kGoOn;
    const Object* owner = owningObject(n.rt, *n.inst);
    if (!owner) return kGoOn;
    const std::string unit = owner->unit;
    unsigned result = 0;
    const bool answered = markup(unit, def->value, m, n.args(), result);
    return resultOf(n, answered, result);
}

Answer Natives::healthClass(NativeCall& n) {
    const auto& health = n.rt.callables_.health;
    if (n.method() != 9 || !health) return kGoOn;
    unsigned result = 0;
    const bool answered = health(9, n.args(), result);
    return resultOf(n, answered, result);
}

Answer Natives::health(NativeCall& n) {
    const unsigned m = n.method();
    const bool player = n.inst == n.rt.player_;
    if (player) {
        const auto& health = n.rt.callables_.health;
        if (m < 1 || m > 3 || !health) return kGoOn;
        unsigned result = 0;
        const bool answered = health(m, n.args(), result);
        return resultOf(n, answered, result);
    }
    return enemies(n);
}

Answer Natives::enemies(NativeCall& n) {
    const auto& enemies = n.rt.callables_.enemies;
    if (!enemies) return kGoOn;
    const unsigned m = n.method();
    std::span<const vm::Value> args = n.args();
    std::vector<vm::Value> copy;
    if (n.is("enemybase") && m == 27 && n.count() == 4 && n.arg(1).kind == ValueKind::FieldRef) {
        const vm::Value& ref = n.arg(1);
        const Member* def = ref.object == n.uid() ? fieldMember(*n.inst, ref.slot) : nullptr;
        if (!def || !def->hasValue || !def->hasExtra) return false;
        copy.assign(args.begin(), args.end());
        copy[1] = vm::Value::makeNumber(int32_t(def->value << 16 | (def->extra & 0xFFFF)));
        args = copy;
    }
    unsigned result = 0;
    const bool answered = enemies(n.uid(), n.c.className, m, args, result);
    return resultOf(n, answered, result);
}

namespace {

/// `watervolumebase` 0 to 4 for object `uid`: up to three arguments as
/// integers, argument i through its value where bit i of the method's mask is set.
Answer waterVolume(NativeCall& n, const Callables& callables, int uid) {
    constexpr std::array<unsigned, 5> kValueMasks = {3, 0, 1, 0, 0};
    const unsigned m = n.method();
    if (m > 4 || !callables.water) return kGoOn;
    std::array<int, 3> ints{};
    const size_t count = std::min<size_t>(3, n.count());
    for (size_t i = 0; i < count; ++i) ints[i] = (kValueMasks[m] >> i & 1) ? n.value(i) : n.integer(i);
    unsigned result = 0;
    if (!callables.water(uid, "watervolumebase", m, std::span<const int>(ints.data(), count), result)) return false;
    return n.answer(int32_t(result));
}

} // namespace

Answer Natives::waterClass(NativeCall& n) {
    if (!n.selfIs(ValueKind::Object)) return kGoOn;
    return waterVolume(n, n.rt.callables_, n.self().object);
}

Answer Natives::water(NativeCall& n) { return waterVolume(n, n.rt.callables_, n.uid()); }

Answer Natives::autosplineCamera(NativeCall& n) {
    if (n.method() != 0 || n.count() != 1) return kGoOn;
    const uint32_t id = n.rt.unitQualifiedId(n.arg(0));
    if (id == 0xFFFFFFFFu) return false;
    const auto& camera = n.rt.callables_.camera;
    if (!camera) return kGoOn;
    const std::vector<std::string>& names = n.rt.unitNames_;
    const std::string unit = (id >> 16) < names.size() ? names[id >> 16] : std::string();
    return camera(0, unit, id & 0xFFFF, id);
}

Answer Natives::reverb(NativeCall& n) {
    if (n.method() == 1 && n.selfIs(ValueKind::FieldRef)) {
        const std::shared_ptr<vm::Instance> inst = n.rt.instanceOf(n.self().object);
        const Member* def = inst ? fieldMember(*inst, n.self().slot) : nullptr;
        if (def && def->target) {
            const auto same = std::find_if(n.rt.objects_.begin(), n.rt.objects_.end(), [&](const Object& o) {
                return o.instance && o.instance->program == inst->program;
            });
            if (same != n.rt.objects_.end()) {
                GameState& g = n.rt.game_;
                g.reverbUnit = same->unit;
                g.reverbLocation = *def->target;
                if (n.rt.callables_.reverb) {
                    const std::string unit = g.reverbUnit;
                    n.rt.callables_.reverb(unit, *def->target);
                }
            }
        }
    }
    return n.answer(0);
}

Answer Natives::sound(NativeCall& n) {
    const unsigned m = n.method();
    const Member* def = n.selfMember();
    const Callables& cb = n.rt.callables_;
    if (m < 1 || m > 5 || !def || !def->target || !cb.sound) return objectNoop(n);
    int arg = 0;
    if ((m == 1 || m == 3) && n.count() > 0) {
        const vm::Value& a = n.arg(0);
        if (a.kind == ValueKind::Object) arg = a.object;
        if (a.kind == ValueKind::FieldRef) arg = int(currentField(n.rt, a));
    }
    const int uid = n.uid();
    const uint32_t slot = n.self().slot;
    const vrx::Pointer data = *def->target;
    if (m != 1 && m != 2) {
        cb.sound(uid, slot, data, m, arg);
        return n.answer(0);
    }
    // Methods 1 and 2 wait for the sound: a call repeated on the tick after
    // it was started (or the same tick) is a retry and does not restart it.
    const std::pair<int32_t, uint32_t> key{uid, slot};
    const auto guard = n.rt.soundStarts_.find(key);
    const bool retry = guard != n.rt.soundStarts_.end() && guard->second + 1 >= n.rt.tick_;
    if (!retry && !cb.sound(uid, slot, data, m, arg)) return n.answer(0);
    if (cb.soundPlaying && cb.soundPlaying(uid, slot)) {
        n.rt.soundStarts_[key] = n.rt.tick_;
        n.c.block = true;
        return true;
    }
    n.rt.soundStarts_.erase(key);
    return n.answer(0);
}

Answer Natives::feedback(NativeCall& n) {
    const auto& feedback = n.rt.callables_.feedback;
    if (!feedback) return kGoOn;
    const Member* def = n.selfMember();
    if (!def) return n.answer(0);
    const uint32_t value = uint32_t(n.rt.memberValue(n.self()));
    const uint64_t uidSlot = fieldKey(n.uid(), n.self().slot);
    unsigned result = 0;
    const bool answered = feedback(n.is("camerashake"), uidSlot, *def, value, n.method(), n.args(), result);
    return n.answer(answered ? int32_t(result) : 0);
}

Answer Natives::padshock(NativeCall& n) {
    if (n.method() == 0 && n.count() == 1) return n.answerBool(n.sameField(0));
    return feedback(n);
}

Answer Natives::weapon(NativeCall& n) {
    const vm::Value& target = n.arg(0);
    const auto& weapons = n.rt.callables_.weapons;
    if (n.method() == 0 && n.count() == 1 && target.kind == ValueKind::Object && target.object != 0 && weapons) {
        const bool atPlayer = n.rt.player_ && target.object == n.rt.player_->uid;
        weapons(n.uid(), atPlayer ? 0 : target.object);
        return n.answer(0);
    }
    return instanceGeneric(n);
}

} // namespace qz::script
