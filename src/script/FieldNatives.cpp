// Natives on script fields treated as typed values: references and ids,
// message channels, sticky values, clocks and player sensors.
#include "script/Natives.h"

#include <algorithm>

namespace qz::script {
namespace {

using vm::ValueKind;

/// The uid an `instanceref` self names: an Object's uid, a Number's number,
/// a FieldRef's current field; empty for other kinds.
std::optional<int32_t> referencedUid(const NativeCall& n) {
    switch (n.self().kind) {
    case ValueKind::Object: return n.self().object;
    case ValueKind::Number: return n.self().number;
    case ValueKind::FieldRef: return int32_t(currentField(n.rt, n.self()));
    default: return std::nullopt;
    }
}

/// The value of a `unitref` 0 or `damagetype` 0 operand: memberValue, except
/// that an Object value gives its number.
int32_t numberOrValue(const Runtime& rt, const vm::Value& v) { return v.kind == ValueKind::Object ? v.number : rt.memberValue(v); }

} // namespace

Answer Natives::uberObjectEvent(NativeCall& n) {
    if (n.method() != 0 || n.count() != 1) return kGoOn;
    const vm::Value& a = n.arg(0);
    int32_t event = a.number;
    if (a.kind == ValueKind::FieldRef) {
        bool found = false;
        event = n.rt.memberValue(a, 1, found);
        if (!found) event = -1;
    }
    return n.answerBool(n.self().number == event);
}

Answer Natives::instanceRefClass(NativeCall& n) {
    const unsigned m = n.method();
    if (m == 0 && n.count() == 1) {
        const int32_t self = n.rt.memberValue(n.self());
        return n.answerBool(self == n.rt.memberValue(n.arg(0)) && self != 0);
    }
    const std::optional<int32_t> uid = referencedUid(n);
    if (!uid || n.count() != 0 || !(m == 3 || m == 4 || m == 6 || m == 7)) return kGoOn;
    Runtime& rt = n.rt;
    const bool exists = rt.instanceOf(*uid) != nullptr;
    switch (m) {
    case 3: {
        const auto listed = [&](const std::vector<int32_t>& v) { return std::find(v.begin(), v.end(), *uid) != v.end(); };
        if (rt.deferred_.contains(*uid) && !listed(rt.born_) && !listed(rt.birthRequests_)) rt.birthRequests_.push_back(*uid);
        return NativeCall::done();
    }
    case 4: return n.answerBool(exists);
    case 6:
        if (!exists) n.c.block = true;
        return NativeCall::done();
    default: return exists ? n.answerObject(*uid) : n.answer(0);
    }
}

Answer Natives::instanceRef(NativeCall& n) {
    if (!n.selfIs(ValueKind::FieldRef)) return kGoOn;
    const unsigned m = n.method();
    const int64_t key = int64_t(uint64_t(n.self().slot) << 32 | uint32_t(n.integer(0)));
    if (m == 9 && n.count() == 2) {
        n.inst->properties[key] = n.integer(1) & 0xFF;
        return NativeCall::done();
    }
    if ((m == 12 || m == 15) && n.count() == 1) {
        const auto it = n.inst->properties.find(key);
        return n.answer(it == n.inst->properties.end() ? 0 : it->second);
    }
    if (m == 10 && n.count() == 1) return NativeCall::done();
    return kGoOn;
}

Answer Natives::unitRefClass(NativeCall& n) {
    if (n.method() == 0 && n.count() == 1) {
        const int32_t self = numberOrValue(n.rt, n.self());
        return n.answerBool((self & 0xFFFF) == (numberOrValue(n.rt, n.arg(0)) & 0xFFFF) && self != 0);
    }
    if (n.method() == 2 && n.count() == 0) return NativeCall::done();
    return kGoOn;
}

Answer Natives::damageType(NativeCall& n) {
    if (n.method() != 0 || n.count() != 1) return kGoOn;
    return n.answerBool(numberOrValue(n.rt, n.self()) == numberOrValue(n.rt, n.arg(0)));
}

/// `globalsref` 0 and `unitref` 3: the global instance of the class the self
/// field's definition names in `elementTypeId`, of the same program.
Answer Natives::globalOfSelf(NativeCall& n) {
    const Member* def = n.selfMember();
    if (!def || def->elementTypeId == 0) return false;
    return n.answerObject(n.rt.globalInstance(n.inst->program, def->elementTypeId)->uid);
}

Answer Natives::globalsRef(NativeCall& n) { return n.method() == 0 ? globalOfSelf(n) : kGoOn; }

Answer Natives::unitRef(NativeCall& n) { return n.method() == 3 ? globalOfSelf(n) : kGoOn; }

Answer Natives::messageChannelClass(NativeCall& n) {
    if (n.method() != 3 || n.count() != 1 || !n.selfIs(ValueKind::Number)) return kGoOn;
    const vm::Value& a = n.arg(0);
    const int32_t other = a.kind == ValueKind::FieldRef ? int32_t(currentField(n.rt, a)) : a.number;
    return n.answerBool(n.self().number == other);
}

Answer Natives::messageChannel(NativeCall& n) {
    const unsigned m = n.method();
    if (m == 0 || m == 1) return NativeCall::done();
    if (!n.selfIs(ValueKind::FieldRef)) return kGoOn;
    if (m == 2 && n.count() == 2) {
        const uint32_t channel = n.current();
        const std::string text = n.arg(1).text ? *n.arg(1).text : std::string();
        const auto& hook = n.rt.callables_.message;
        if (hook && !hook(channel, uint32_t(n.integer(0)), text)) return false;
        n.rt.messages_.push_back({int32_t(channel), n.integer(0), text, n.uid()});
        return NativeCall::done();
    }
    if (m == 3 && n.count() == 1 && n.arg(0).kind == ValueKind::FieldRef) {
        if (!n.rt.instanceOf(n.arg(0).object)) return false;
        return n.answerBool(currentField(n.rt, n.arg(0)) == n.current());
    }
    return kGoOn;
}

Answer Natives::sticky(NativeCall& n) {
    if (!n.selfIs(ValueKind::FieldRef)) return kGoOn;
    const unsigned m = n.method();
    if (m == 0 && n.count() == 1) {
        const bool isBool = n.is("stickybool");
        const int16_t handler = isBool ? 6 : n.is("stickyint") ? 7 : 5;
        const int32_t value = isBool ? ((n.integer(0) & 0xFF) != 0 ? 1 : 0) : n.integer(0);
        n.setCurrent(uint32_t(value));
        n.rt.queueMemberChange(n.uid(), int(n.self().slot), handler, value);
        return NativeCall::done();
    }
    if ((m == 1 || m == 2) && n.count() == 0) return n.answer(int32_t(n.current()));
    if (m == 3 && n.count() == 1) return n.answerBool(n.sameField(0));
    return kGoOn;
}

Answer Natives::cinematicEvent(NativeCall& n) {
    if (n.method() != 0 || n.count() != 1 || !n.selfIs(ValueKind::FieldRef)) return kGoOn;
    return n.answerBool(n.integer(0) == n.rt.memberValue(n.self()));
}

Answer Natives::clock(NativeCall& n) {
    const unsigned m = n.method();
    if (m > 10 || !n.selfIs(ValueKind::FieldRef)) return kGoOn;
    const uint64_t key = fieldKey(n.uid(), n.self().slot);
    auto [it, made] = n.rt.timers_.try_emplace(key);
    if (made)
        if (const Member* def = n.selfMember(); def && def->hasExtra) it->second.duration = std::bit_cast<float>(def->extra);
    Timer& t = it->second;
    switch (m) {
    case 0:
        if (t.kind != Timer::Running) t = {Timer::Running, 0.0f, t.duration, false};
        return NativeCall::done();
    case 1: t.kind = Timer::Stopped; return NativeCall::done();
    case 2:
        if (t.kind == Timer::Running) t.kind = Timer::Paused;
        return NativeCall::done();
    case 3:
        if (t.kind == Timer::Paused) t.kind = Timer::Running;
        return NativeCall::done();
    case 4: return n.answerBool(t.kind == Timer::Running);
    case 5:
    case 7: return n.answerFloat(t.elapsed);
    case 6:
    case 8: return n.answerFloat(t.duration);
    case 9:
        if (n.count() != 1) return kGoOn;
        t.duration = n.real(0);
        t.fired = false;
        return NativeCall::done();
    default:
        if (n.count() != 1) return kGoOn;
        return n.answerBool(n.sameField(0));
    }
}

Answer Natives::playerSensor(NativeCall& n) {
    if (!n.selfIs(ValueKind::FieldRef)) return kGoOn;
    const unsigned m = n.method();
    const uint64_t key = fieldKey(n.uid(), n.self().slot);
    const Member* def = n.selfMember();
    const uint8_t initial = def && def->hasExtra ? (def->extra > 0xFFFFFF ? 1 : 0) : 1;
    FlatMap<uint64_t, Sensor>& sensors = n.rt.watches_;
    const auto found = sensors.find(key);
    switch (m) {
    case 0: {
        if (n.count() != 1) return kGoOn;
        const uint8_t low = uint8_t(n.integer(0));
        n.setCurrent(low);
        const uint8_t state = low != 0 ? 1 : 0;
        if (found != sensors.end()) found->second.state = state;
        else if (state != initial) sensors[key].state = state;
        return NativeCall::done();
    }
    case 1:
        if (n.count() != 0) return kGoOn;
        return n.answer(found != sensors.end() ? found->second.state : initial);
    case 2: {
        if (n.count() != 1) return NativeCall::done();
        const vm::Value& a = n.arg(0);
        Sensor& s = found != sensors.end() ? found->second : (sensors[key] = Sensor{0, -1, initial, false});
        s.target = a.kind == ValueKind::Object ? a.object : n.rt.memberValue(a);
        s.marker = markerHandle(a.number);
        return NativeCall::done();
    }
    case 3:
        if (n.count() != 1) return kGoOn;
        return n.answerBool(n.sameField(0));
    default: return kGoOn;
    }
}

Answer Natives::playerRef(NativeCall& n) {
    const std::shared_ptr<vm::Instance>& player = n.rt.player_;
    if (!player) return false;
    if (n.method() == 0) return n.answerObject(player->uid);
    if (n.method() == 2) return n.answer(0);
    return kGoOn;
}

Answer Natives::cameraSpline(NativeCall& n) {
    if (n.method() != 0 || n.count() != 1) return kGoOn;
    const uint32_t self = n.rt.unitQualifiedId(n.self());
    return n.answerBool(self == n.rt.unitQualifiedId(n.arg(0)));
}

} // namespace qz::script
