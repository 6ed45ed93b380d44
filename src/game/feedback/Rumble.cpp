#include "game/feedback/Rumble.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace qz::game {
namespace {

constexpr int kMaxLoopSteps = 1024;

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

/// One channel's level at `time`; empty when time has reached every key
/// (or there is none): the pattern has ended.
std::optional<float> channelLevel(const RumbleChannel& channel, float time, float strength) {
    const auto& keys = channel.keys;
    const auto next = std::find_if(keys.begin(), keys.end(), [&](const RumbleKey& k) { return k.time > time; });
    if (next == keys.end()) return std::nullopt;
    const auto prev = next == keys.begin() ? next : next - 1;
    switch (channel.kind) {
    case 1: {
        const float f = next->time > prev->time ? (time - prev->time) / (next->time - prev->time) : 0.0f;
        const float v = (prev->value + (next->value - prev->value) * f) * channel.scale + channel.bias;
        return std::clamp(v, 0.0f, 1.0f) * strength;
    }
    case 2: return prev->value * strength;
    default: return 0.0f;
    }
}

/// `time` (above `end`) moved back by whole loop lengths until it is at
/// most `end`. A loop too short for `time`'s precision (or needing very
/// many steps) would never get there by steps, so it takes the remainder.
float wrapIntoLoop(float time, float start, float end) {
    const float length = end - start;
    for (int step = 0; step < kMaxLoopSteps && time > end; ++step) {
        const float back = time - length;
        if (!(back < time)) break;
        time = back;
    }
    if (time > end) time = start + std::fmod(time - start, length);
    return std::min(time, end);
}

} // namespace

void Rumble::setPatterns(std::vector<RumblePattern> patterns) {
    patterns_ = std::move(patterns);
    slots_.fill(Slot{});
}

uint32_t Rumble::play(std::string_view name, float rate, float strength) {
    const auto pattern = std::find_if(patterns_.begin(), patterns_.end(),
                                      [&](const RumblePattern& p) { return sameName(p.name, name); });
    if (pattern == patterns_.end()) return 0;
    auto slot = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.active; });
    if (slot == slots_.end()) slot = slots_.begin();
    *slot = Slot{&*pattern, true, false, 0.0f, rate, strength, nextHandle_};
    nextHandle_ += 2;
    return slot->handle;
}

Rumble::Slot* Rumble::find(uint32_t handle) {
    const auto slot = std::find_if(slots_.begin(), slots_.end(),
                                   [&](const Slot& s) { return s.active && s.handle == handle; });
    return slot == slots_.end() ? nullptr : &*slot;
}

const Rumble::Slot* Rumble::find(uint32_t handle) const { return const_cast<Rumble*>(this)->find(handle); }

void Rumble::release(uint32_t handle) {
    if (Slot* s = find(handle); s && s->pattern && s->pattern->loop) s->released = true;
}

void Rumble::stop(uint32_t handle) {
    if (Slot* s = find(handle)) *s = Slot{};
}

bool Rumble::playing(uint32_t handle) const { return find(handle) != nullptr; }

bool Rumble::looping(uint32_t handle) const {
    const Slot* s = find(handle);
    return s && s->pattern && s->pattern->loop;
}

void Rumble::setRate(uint32_t handle, float rate) {
    if (Slot* s = find(handle)) s->rate = rate;
}

void Rumble::setStrength(uint32_t handle, float strength) {
    if (Slot* s = find(handle)) s->strength = strength;
}

void Rumble::pulse(int motor, float seconds, float strength) {
    if (motor != 0 && motor != 1) return;
    pulses_[std::size_t(motor)] = {seconds, strength};
}

bool Rumble::addChannels(const Slot& slot, std::array<float, 2>& sums) {
    std::size_t motor = 0;
    for (const RumbleChannel& channel : slot.pattern->channels) {
        if (motor == 2) break;
        if (channel.kind == 0) continue;
        const std::optional<float> level = channelLevel(channel, slot.time, slot.strength);
        if (!level) return false;
        sums[motor++] += *level;
    }
    return true;
}

void Rumble::tick(float dt) {
    for (Slot& slot : slots_) {
        if (!slot.active) continue;
        slot.time += slot.rate * dt;
        const RumblePattern* p = slot.pattern;
        if (p && p->loop && !slot.released && slot.time > p->loopEnd && p->loopEnd > p->loopStart)
            slot.time = wrapIntoLoop(slot.time, p->loopStart, p->loopEnd);
    }
    std::array<float, 2> sums{};
    for (Slot& slot : slots_)
        if (slot.active && slot.pattern && !addChannels(slot, sums)) slot = Slot{};
    for (std::size_t m = 0; m < 2; ++m) {
        Pulse& pulse = pulses_[m];
        if (!(pulse.timeLeft > 0.0f)) continue;
        pulse.timeLeft -= dt;
        if (pulse.timeLeft <= 0.0f) pulse = Pulse{};
        else sums[m] += pulse.strength;
    }
    for (std::size_t m = 0; m < 2; ++m) motors_[m] = std::min(sums[m], 1.0f);
}

} // namespace qz::game
