// The `spline` natives: reading and steering an object's key-frame path
// follower, whose advance the tick carries out.
#include "script/Natives.h"

#include "script/Transforms.h"

#include <algorithm>
#include <cmath>

namespace qz::script {
namespace {

/// The range of methods 4, 13, 14 and 16: a non-zero start sets [start, end]
/// (end -1: the path's end); a zero start with an end sets [0, end]; a zero
/// start without one (-1) leaves the range as it was.
void applyRange(PathState& p, int32_t start, int32_t end, int32_t length) {
    if (start != 0) {
        p.ranged = true;
        p.rangeStart = int16_t(start);
        p.rangeEnd = int16_t(end == -1 ? length : end);
    } else if (end != -1) {
        p.ranged = true;
        p.rangeStart = 0;
        p.rangeEnd = int16_t(end);
    }
}

/// Method 8: go to `frame` in `direction` (its sign; 0: towards the frame).
/// Already there: stop on it. Moving away from the frame loops round to it.
void goToFrame(Object& o, int32_t position, int32_t frame, int32_t direction) {
    PathState& p = *o.path;
    if (position == frame) {
        p.playing = false;
        p.time = float(position);
        o.updateMotion();
        return;
    }
    p.stopFrame = int16_t(frame);
    p.playing = p.stopAt = true;
    if (direction == 0) {
        p.direction = frame > position ? 1 : -1;
        return;
    }
    p.direction = direction > 0 ? 1 : -1;
    if ((p.direction > 0 && frame < position) || (p.direction < 0 && frame > position)) p.mode = 2;
}

} // namespace

Answer Natives::spline(NativeCall& n) {
    const unsigned m = n.method();
    const size_t k = n.count();
    if (m > 21) return kGoOn;
    Object* o = n.object();
    if (!o || !o->path) return n.answer(m == 3 ? -1 : 0);
    PathState& p = *o->path;
    const int32_t length = int32_t(std::lround(pathLength(p)));
    const int32_t position = int32_t(std::lround(p.time));
    // Getters answer only without arguments; the argument-less setters make
    // their change and then fail when given arguments; the other setters need
    // exactly their count and change nothing with another.
    const auto get = [&](int32_t v) -> Answer { return k == 0 ? Answer(n.answer(v)) : Answer(false); };
    const auto needs = [&](size_t count) { return k == count; };
    const auto a = [&](size_t i) { return n.integer(i); };
    switch (m) {
    case 0: return get(length);
    case 1: return get(position);
    case 2:
        if (!needs(1)) return false;
        p.time = float(a(0) < 0 || a(0) > length ? length : a(0));
        o->updateMotion();
        return NativeCall::done();
    case 3: return get(p.mode);
    case 4:
        if (!needs(3)) return false;
        p.mode = uint8_t(std::clamp(a(0), 0, 4));
        applyRange(p, a(1), a(2), length);
        return NativeCall::done();
    case 5:
    case 6: p.playing = m == 5; return k == 0;
    case 7: return get(p.playing ? 1 : 0);
    case 8:
        if (!needs(2)) return false;
        goToFrame(*o, position, a(0), a(1));
        return NativeCall::done();
    case 9: return get(p.direction);
    case 10:
        if (!needs(1)) return false;
        p.direction = a(0) > 0 ? 1 : -1;
        return NativeCall::done();
    case 11: return get(p.repeats);
    case 12:
        if (!needs(1)) return false;
        p.repeats = int16_t(a(0));
        return NativeCall::done();
    case 13:
    case 16:
        if (!needs(2)) return false;
        p.mode = m == 13 ? 2 : 4;
        applyRange(p, a(0), a(1), length);
        return NativeCall::done();
    case 14:
        if (!needs(3)) return false;
        p.mode = 3;
        applyRange(p, a(1), a(2), length);
        p.repeats = int16_t(a(0));
        return NativeCall::done();
    case 15: p.mode = 1; return k == 0;
    case 17: return get(p.ranged ? 1 : 0);
    case 18: p.ranged = false; return k == 0;
    case 19: {
        if (!needs(3)) return false;
        const auto it = std::find_if(p.ranges.begin(), p.ranges.end(), [&](const PathState::Range& r) { return r.value == a(2); });
        if (it != p.ranges.end()) {
            it->start = a(0);
            it->end = a(1);
        } else {
            p.ranges.push_back({a(0), a(1), a(2)});
        }
        return NativeCall::done();
    }
    case 20:
        if (!needs(1)) return false;
        return n.answerBool(std::any_of(p.ranges.begin(), p.ranges.end(), [&](const PathState::Range& r) { return r.value == a(0); }));
    default:
        if (!needs(1)) return false;
        std::erase_if(p.ranges, [&](const PathState::Range& r) { return r.value == a(0); });
        return NativeCall::done();
    }
}

} // namespace qz::script
