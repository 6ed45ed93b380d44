#include "audio/MusSequencer.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace qz::audio {
namespace {

constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kNone = 0xFF;
constexpr uint64_t kClockScale = 60000 * 256; ///< K: the stream clock's beats-per-minute scale

float asFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
uint32_t bitsOf(float value) { return std::bit_cast<uint32_t>(value); }

} // namespace

MusSequencer::MusSequencer(const MusFile& file)
    : mus(&file), sequence(&file.sequences.at(0)), tracks(sequence->tracks.size()), stems(file.stems),
      fades(file.stems.size()) {}

std::vector<float> MusSequencer::stemGains() const {
    std::vector<float> gains;
    gains.reserve(stems.size());
    for (const MusStem& s : stems) gains.push_back(asFloat(s.w28) * asFloat(s.w32) * asFloat(s.w52));
    return gains;
}

void MusSequencer::advanceFades(float dt) {
    for (size_t i = 0; i < stems.size(); ++i) {
        Fade& fade = fades[i];
        MusStem& stem = stems[i];
        if (fade.active && dt <= fade.remaining) {
            fade.remaining -= dt;
            stem.w32 = bitsOf(asFloat(stem.w32) + fade.rate * dt);
        } else if (fade.active) {
            stem.w32 = bitsOf(fade.target);
            fade.active = false;
        }
        if (fade.quickRate != 0) {
            const float q = asFloat(stem.w52) + fade.quickRate;
            if (q < 0 || q > 1) {
                stem.w52 = bitsOf(std::clamp(q, 0.0f, 1.0f));
                fade.quickRate = 0;
            } else {
                stem.w52 = bitsOf(q);
            }
        }
    }
}

void MusSequencer::advance(uint64_t ms, uint8_t* vars, float dt) {
    advanceFades(dt);
    const uint64_t bpm = mus->bpmClock;
    const uint64_t ppqn = sequence->ppqn();
    if (bpm >= 1 && bpm <= kClockScale)
        tick = ((ms * 65536) / (kClockScale / bpm) * ppqn) >> 8;
    else
        tick = uint64_t(double(ms) / double(sequence->tempo / 1000) * double(ppqn));
    for (size_t t = 0; t < tracks.size(); ++t) runTrack(t, vars);
}

void MusSequencer::runTrack(size_t index, uint8_t* vars) {
    Track& track = tracks[index];
    const std::vector<MusEvent>& events = sequence->tracks[index];
    while (track.active) {
        if (track.next < 0 || size_t(track.next) >= events.size()) return;
        const MusEvent& e = events[size_t(track.next)];
        if (tick < track.tick + e.delta) return;
        track.tick += e.delta;
        track.next += 1;
        if (e.status != kMeta) continue;
        if (e.type >= 'A' && e.type <= 'C') {
            track.varFlags |= uint8_t(1u << (e.type - 'A'));
            continue;
        }
        uint8_t o[4] = {0, 0, 0, 0};
        std::copy_n(e.payload.begin(), std::min<size_t>(4, e.payload.size()), o);
        for (unsigned bit = 0; bit < 3; ++bit)
            if (track.varFlags >> bit & 1) o[bit] = vars[o[bit]];
        track.varFlags = 0;
        const unsigned stemAt = (musMetaLayout(e.type) >> 8) & 0xFF;
        if (stemAt != kNone && o[stemAt] >= stems.size()) continue;
        if (execute(track, events, e.type, o, vars)) return;
    }
}

void MusSequencer::jumpTo(Track& track, const std::vector<MusEvent>& events, uint32_t position) {
    const auto it = std::lower_bound(events.begin(), events.end(), position,
                                     [](const MusEvent& e, uint32_t x) { return e.position < x; });
    track.next = it == events.end() || it->position != position ? int64_t(events.size()) : int64_t(it - events.begin());
}

bool MusSequencer::jumpToLabel(Track& track, const std::vector<MusEvent>& events, uint8_t label) {
    if (label >= mus->labels.size()) return false;
    jumpTo(track, events, mus->labels[label]);
    section = label;
    return true;
}

bool MusSequencer::execute(Track& track, const std::vector<MusEvent>& events, uint8_t type, const uint8_t* o,
                           uint8_t* vars) {
    uint8_t& target = vars[o[1]];
    const uint8_t tested = vars[o[0]];
    switch (type) {
    case '.':
        track.loops.push_back({track.next, o[0] == 0 ? -1 : int32_t(o[0])});
        return false;
    case '/': {
        if (track.loops.empty()) return false;
        Track::Loop& loop = track.loops.back();
        if (loop.count == -1) {
            track.next = loop.index;
            return true;
        }
        if (loop.count-- == 1) {
            track.loops.pop_back();
            return false;
        }
        track.next = loop.index;
        return true;
    }
    case '0':
        if (track.loops.empty()) return false;
        track.loops.pop_back();
        jumpTo(track, events, o[0] | o[1] << 8 | o[2] << 16);
        return true;
    case '2': case 'H': return jumpToLabel(track, events, o[0]);
    case '3': target = o[0]; return false;
    case '4': target = vars[o[0]]; return false;
    case '5': target = uint8_t(target + o[0]); return false;
    case '6': target = uint8_t(target - o[0]); return false;
    case '7': target = uint8_t(target | o[0]); return false;
    case '8': target = uint8_t(target & ~o[0]); return false;
    case 'P': target = uint8_t(target * o[0]); return false;
    case 'Q': if (o[0] != 0) target = uint8_t(target / o[0]); return false;
    case '9': return tested == o[1] && jumpToLabel(track, events, o[2]);
    case ':': return tested != o[1] && jumpToLabel(track, events, o[2]);
    case ';': return tested < o[1] && jumpToLabel(track, events, o[2]);
    case '<': return tested > o[1] && jumpToLabel(track, events, o[2]);
    case '=': return tested <= o[1] && jumpToLabel(track, events, o[2]);
    case '>': return tested >= o[1] && jumpToLabel(track, events, o[2]);
    case '?': return (tested & o[1]) != 0 && jumpToLabel(track, events, o[2]);
    case '@': return (tested & o[1]) == 0 && jumpToLabel(track, events, o[2]);
    case 'D': track.active = false; return false;
    case '`':
        stems[o[0]].w28 = bitsOf(float(o[1]) / 127.0f);
        fades[o[0]].active = false;
        return false;
    case 'b': case 'f': {
        MusStem& stem = stems[o[0]];
        Fade& fade = fades[o[0]];
        double beats = double(o[1]);
        if (type == 'f') beats *= 0.03125;
        const auto hold = float(double(int32_t(stem.w24)) * beats * 0.001);
        const float goal = float(o[2]) / 127.0f;
        if (hold < 0.001f) {
            stem.w32 = bitsOf(goal);
            fade.active = false;
        } else {
            fade.remaining = hold;
            fade.target = goal;
            fade.rate = (goal - asFloat(stem.w32)) / hold;
            fade.quickRate = 0;
            fade.active = true;
        }
        return false;
    }
    case 'd':
        stems[o[0]].w24 = (uint32_t(o[1]) * 65536 + uint32_t(o[2]) * 256 + o[3]) / 1000;
        return false;
    case 'e':
        for (const MusSequence& s : mus->sequences)
            if (s.id == o[1]) stems[o[0]].w24 = s.tempo / 1000;
        return false;
    case 'h': fades[o[0]].quickRate = -0.2f; return false;
    case 'i': fades[o[0]].quickRate = 0.2f; return false;
    default: return false;
    }
}

} // namespace qz::audio
