// Game-wide natives: named flags, the byte table, bike requests, time
// scales, fades and global effects, log records for the World, camera
// commands, the front end's requests and the music slots. The natives only
// store these values; the World, game sound and the front end read them.
#include "script/Natives.h"

#include <algorithm>
#include <array>

namespace qz::script {
namespace {

using vm::ValueKind;

constexpr uint8_t kKindPlayerEvent = 11;
constexpr uint8_t kKindSaveMenu = 12;
constexpr uint8_t kKindPlayerToggle = 13;

bool lowByte(int32_t v) { return (v & 0xFF) != 0; }

/// The text of the first argument that carries one, null when none does.
const std::string* firstText(const NativeCall& n) {
    for (size_t i = 0; i < n.count(); ++i)
        if (n.arg(i).text) return n.arg(i).text;
    return nullptr;
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

Answer Natives::noop(NativeCall& n) { return n.answer(0); }

Answer Natives::objectNoop(NativeCall& n) { return n.answer(0); }

Answer Natives::localStrProperty(NativeCall& n) {
    if (n.method() != 1) return n.answer(0);
    if (n.count() != 0) return kGoOn;
    if (!n.selfIs(ValueKind::FieldRef)) return n.answer(0);
    const std::shared_ptr<vm::Instance> inst = n.rt.instanceOf(n.self().object);
    const Member* def = inst ? fieldMember(*inst, n.self().slot) : nullptr;
    return n.answer(def && def->hasValue ? int32_t(def->value) : 0);
}

Answer Natives::popupMgr(NativeCall& n) {
    std::vector<Popup>& popups = n.rt.game_.popups;
    if (n.method() == 8) popups.push_back({0.0f, 0});
    if (n.method() == 0 && n.count() == 3) popups.push_back({n.real(0), n.integer(2)});
    return n.answer(0);
}

Answer Natives::globalEffect(NativeCall& n) {
    GameState& g = n.rt.game_;
    switch (n.method()) {
    case 5:
    case 6:
        if (n.count() != 1) return kGoOn;
        // The fade runs over max(1, argument) ticks.
        g.fade.target = n.method() == 5 ? 1.0f : 0.0f;
        g.fade.step = 1.0f / float(std::max(1, n.integer(0)));
        return n.answer(0);
    case 8:
    case 11: {
        if (n.count() != 1) return kGoOn;
        const float v = n.real(0);
        float& set = n.method() == 8 ? g.weather.first : g.weather.second;
        float& other = n.method() == 8 ? g.weather.second : g.weather.first;
        set = v;
        if (v != 0.0f) other = 0.0f;
        return n.answer(0);
    }
    case 12:
        if (n.count() != 2) return kGoOn;
        g.weather.a = n.integer(0);
        g.weather.b = n.integer(1);
        return n.answer(0);
    default: return n.answer(0);
    }
}

Answer Natives::vessra(NativeCall& n) {
    Runtime& rt = n.rt;
    GameState& g = rt.game_;
    const unsigned m = n.method();
    const size_t k = n.count();
    const uint32_t caller = uint32_t(n.caller);
    const auto& water = rt.callables_.water;
    switch (m) {
    case 3:
    case 6: {
        if (k != 1 || !water) return kGoOn;
        const int32_t v = n.value(0);
        if (v == 0) return n.answer(0);
        unsigned result = 0;
        if (!water(v, "vessrabase", m, {}, result)) return false;
        return n.answer(int32_t(result));
    }
    case 52: {
        if (k != 1) return kGoOn;
        const int32_t v = n.value(0);
        if (v != 0) {
            g.bikeRequests.push_back(v);
            g.lastBike = v;
        }
        return n.answer(0);
    }
    case 53:
        if (k != 0) return kGoOn;
        if (g.lastBike != 0) g.bikeRequests.push_back(g.lastBike);
        return n.answer(0);
    case 54: {
        if (k != 1) return kGoOn;
        const int32_t v = n.value(0);
        const bool mounted = v != 0 && v == g.lastBike;
        if (mounted || !water) return n.answerBool(mounted);
        if (v == 0) return n.answer(0);
        unsigned result = 0;
        if (!water(v, "vessrabase", 54, {}, result)) return false;
        return n.answer(int32_t(result));
    }
    case 58:
    case 59:
    case 60:
        if (k != 0) return kGoOn;
        rt.logEvent(kKindPlayerEvent, caller, m + 410);
        return n.answer(0);
    case 27:
    case 28:
        if (k != 0) return kGoOn;
        rt.logEvent(kKindPlayerEvent, caller, m == 27 ? 269 : 262);
        return n.answer(0);
    case 67:
    case 68:
        if (k != 0) return kGoOn;
        rt.logEvent(kKindPlayerToggle, caller, m == 67 ? 1 : 0);
        return n.answer(0);
    case 19:
        if (k != 1) return kGoOn;
        g.chargeFlag = lowByte(n.integer(0));
        return n.answer(0);
    case 20:
        if (k != 0) return kGoOn;
        return n.answerBool(g.chargeFlag);
    case 56:
        if (k != 1) return kGoOn;
        g.control = lowByte(n.integer(0));
        return n.answer(0);
    case 35:
        if (k != 1) return kGoOn;
        g.playerFloat = n.real(0);
        return n.answer(0);
    case 37:
    case 38:
    case 42:
    case 14: {
        const std::string* text = firstText(n);
        if (m == 37 && text) g.playerFlags.insert(*text);
        if (m == 38) return n.answerBool(text && g.playerFlags.contains(*text));
        if (m == 42) std::erase_if(g.playerFlags, [](const std::string& f) { return f.starts_with("g_"); });
        return n.answer(0);
    }
    case 16: return k == 2 ? Answer(n.answer(0)) : kGoOn;
    case 25:
    case 30:
    case 61: return k == 0 ? Answer(n.answer(0)) : kGoOn;
    case 29:
    case 31:
    case 55: return k == 1 ? Answer(n.answer(0)) : kGoOn;
    default: return kGoOn;
    }
}

Answer Natives::gamebase(NativeCall& n) {
    Runtime& rt = n.rt;
    const unsigned m = n.method();
    const size_t k = n.count();
    const Callables& cb = rt.callables_;
    std::array<uint8_t, 256>& values = rt.game_.gameValues;
    switch (m) {
    case 1:
    case 2:
    case 23:
    case 24: {
        const bool timed = m >= 23;
        if (k != (timed ? 2u : 1u) || !cb.timeScale) return kGoOn;
        cb.timeScale(m == 1 || m == 23, n.real(0), timed ? std::max(0.0f, n.real(1)) : -1.0f);
        return n.answer(0);
    }
    case 43:
    case 52:
    case 53: {
        if (k != 1 || !cb.camera) return kGoOn;
        // The result is the camera's answer; a refusal fails 52 and 53 but
        // not the query 43.
        const bool answered = cb.camera(m == 43 ? 2 : 1, std::string(), uint32_t(n.integer(0)), 0);
        n.answerBool(answered);
        return m == 43 || answered;
    }
    case 50: {
        if (k < 1) return kGoOn;
        const int32_t v = n.value(0);
        if (v == -1) return n.answer(0);
        if (!cb.camera) return kGoOn;
        cb.camera(3, std::string(), uint32_t(v), 0);
        return n.answer(0);
    }
    case 4: {
        if (k != 1) return kGoOn;
        const int32_t i = n.integer(0);
        if (i < 0 || i > 255) return false;
        return n.answer(values[size_t(i)]);
    }
    case 5:
    case 6:
    case 7: {
        if (k != 2) return kGoOn;
        const int32_t i = n.integer(0);
        if (i < 0 || i > 255) return false;
        uint8_t& v = values[size_t(i)];
        const uint8_t by = uint8_t(n.integer(1));
        v = m == 5 ? by : m == 6 ? uint8_t(v + by) : uint8_t(v - by);
        return n.answer(0);
    }
    case 30: return k == 1 ? Answer(n.answer(0)) : kGoOn;
    case 32: return k == 0 ? Answer(n.answer(0)) : kGoOn;
    default: return kGoOn;
    }
}

Answer Natives::cinematic(NativeCall& n) {
    const unsigned m = n.method();
    const size_t k = n.count();
    if ((m == 9 && k == 1) || (m == 10 && k == 0)) {
        if (n.self().namesInstance()) {
            const uint32_t uid = uint32_t(n.self().object);
            const Runtime& rt = n.rt;
            const bool triggered = std::any_of(rt.eventLog_.begin(), rt.eventLog_.end(), [&](const Runtime::EventRecord& e) {
                return e.kind == 6 && e.tick == rt.tick_ && e.b == uid;
            });
            if (triggered) n.c.block = true;
        }
        return n.answer(0);
    }
    if (m == 0 || m == 2 || (m == 1 && k == 1)) return n.answer(1);
    if (m == 7 && k == 0) return n.answer(0);
    return kGoOn;
}

Answer Natives::microphone(NativeCall& n) {
    return n.method() >= 1 && n.method() <= 7 ? Answer(NativeCall::done()) : kGoOn;
}

Answer Natives::music(NativeCall& n) {
    const unsigned m = n.method();
    if (m < 1 || m > 3) return kGoOn;
    Runtime& rt = n.rt;
    const vm::Value& self = n.self();
    const std::shared_ptr<vm::Instance> inst = self.namesInstance() ? rt.instanceOf(self.object) : nullptr;
    MusicRequest request;
    const uint32_t uid = inst ? uint32_t(inst->uid) : 0;
    request.key = uint64_t(uid) | uint64_t(m) << 32;
    request.a = n.count() > 0 ? n.integer(0) : 0;
    request.b = m == 2 && n.count() >= 2 ? n.integer(1) : 0;
    if (self.kind == ValueKind::FieldRef && inst && inst->program) {
        if (const Member* def = fieldMember(*inst, self.slot)) {
            if (m != 3) request.name = def->name;
            if (def->hasExtra) request.slot = int32_t(def->extra);
        }
    } else if (self.kind == ValueKind::Number && self.text) {
        if (m != 3) request.name = *self.text;
        request.slot = self.number;
    }
    if (m != 3 && request.name.empty()) return n.answer(0);
    std::array<MusicSlot, 8>& slots = rt.game_.musicSlots;
    if (request.slot <= 7) {
        MusicSlot& slot = slots[size_t(std::max(0, request.slot))];
        if (m == 2) slot = {request.name, true};
        if (m == 1 && !equalIgnoringAsciiCase(slot.track, request.name)) slot = {request.name, false};
        if (m == 3 && request.slot < 0) slots.fill({});
        else if (m == 3) slot = {};
    }
    rt.game_.musicRequests.push_back(std::move(request));
    return n.answer(0);
}

Answer Natives::unit(NativeCall& n) {
    const unsigned m = n.method();
    if (n.count() != 1 || (m != 12 && m != 13 && m != 15)) return kGoOn;
    GameState& g = n.rt.game_;
    if (m == 15) g.unitEffect = n.integer(0);
    // 12 and 13 switch an object's grapple point on and off again.
    if (m == 12) n.rt.grappleOff_.erase(n.value(0));
    if (m == 13) n.rt.grappleOff_.insert(n.value(0));
    return n.answer(0);
}

Answer Natives::uiGameData(NativeCall& n) {
    GameState& g = n.rt.game_;
    const size_t k = n.count();
    switch (n.method()) {
    case 17:
        if (k != 1) return kGoOn;
        g.uiFlag = lowByte(n.integer(0));
        return n.answer(0);
    case 18: return k == 0 ? Answer(n.answerBool(g.uiFlag)) : kGoOn;
    case 1: return k == 0 ? Answer(n.answer(0)) : kGoOn;
    case 3:
    case 14: return k == 1 ? Answer(n.answer(0)) : kGoOn;
    case 43:
    case 106: return n.answer(0);
    default: return kGoOn;
    }
}

Answer Natives::saveMenu(NativeCall& n) {
    const unsigned m = n.method();
    if ((m == 5 && n.count() == 1) || (m == 6 && n.count() == 2)) {
        n.rt.logEvent(kKindSaveMenu, uint32_t(n.caller), uint32_t(n.caller));
        return n.answer(0);
    }
    if (m == 9 && n.count() == 1) return n.answer(0);
    return kGoOn;
}

Answer Natives::experience(NativeCall& n) {
    Experience& e = n.rt.game_.experience;
    const unsigned m = n.method();
    if (m == 4 || m == 5) {
        e.flags[m - 4] = n.count() > 0 && n.integer(0) != 0;
        e.dirty = true;
    } else if (m >= 6 && m <= 10) {
        if (n.count() > 0 && n.integer(0) >= 0 && n.integer(0) <= 2) {
            e.levels[m - 6] = n.integer(0);
            e.dirty = true;
        }
    } else if (m == 11 || m == 12) {
        return n.answerBool(e.flags[m - 11]);
    } else if (m >= 13 && m <= 17) {
        return n.answer(e.levels[m - 13]);
    } else if (m == 18) {
        return n.answer(e.value);
    }
    return n.answer(0);
}

Answer Natives::unlockableMovie(NativeCall& n) {
    if (n.method() != 3 || n.count() != 1 || !n.arg(0).text) return kGoOn;
    n.rt.game_.unlockedMovies.push_back(*n.arg(0).text);
    return n.answer(0);
}

Answer Natives::frontEnd(NativeCall& n) {
    const unsigned m = n.method();
    bool listed = false;
    if (n.is("hudscreenmgr")) listed = m == 4;
    if (n.is("uiscreen")) listed = m == 6 || m == 7 || m == 22 || m == 90 || m == 92;
    if (n.is("uicolortimeline")) listed = m == 0 || m == 10 || m == 12 || m == 13;
    if (n.is("uivec3timeline")) listed = m == 15;
    if (n.is("uitext")) listed = m == 4 || ((m == 54 || m == 57) && n.count() == 0);
    return listed ? Answer(n.answer(0)) : kGoOn;
}

} // namespace qz::script
