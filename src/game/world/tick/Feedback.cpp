// The feedback step of the tick: gamepad rumble from the running rumble
// slots and pulses, and the summed camera shake. Both step 1/60 s of real
// time whatever the time scale.

#include "game/world/World.h"
#include "game/world/tick/TickFrame.h"

#include <algorithm>

namespace qz::game::tick {
namespace {

constexpr float kOffsetScale = 3.1605f;
constexpr float kAngleScale = 0.017453292f;

/// The contribution of one channel at `time`; empty when the slot has run
/// past the channel's last key.
std::optional<float> channelLevel(const RumbleChannel& channel, const RumbleSlot& slot) {
    const auto& keys = channel.keys;
    const auto b = std::find_if(keys.begin(), keys.end(), [&](const auto& key) { return key.first > slot.time; });
    if (b == keys.end()) return std::nullopt;
    const auto a = b == keys.begin() ? b : b - 1;
    if (channel.kind == 2) return a->second * slot.gain;
    if (channel.kind == 1) {
        const float f = b->first > a->first ? (slot.time - a->first) / (b->first - a->first) : 0.0f;
        const float v = (a->second + (b->second - a->second) * f) * channel.scale + channel.bias;
        return std::clamp(v, 0.0f, 1.0f) * slot.gain;
    }
    return 0.0f;
}

} // namespace

void tickRumble(World& w) {
    for (RumbleSlot& slot : w.rumbleSlots) {
        if (!slot.active) continue;
        slot.time += slot.speed * (1.0f / 60.0f);
        const RumbleEffect* e = slot.effect;
        if (e && e->looping && !slot.released && e->loopEnd > e->loopStart)
            while (slot.time > e->loopEnd) slot.time -= e->loopEnd - e->loopStart;
    }
    std::array<float, 2> sums{};
    for (RumbleSlot& slot : w.rumbleSlots) {
        if (!slot.active || !slot.effect) continue;
        std::size_t motor = 0;
        for (const RumbleChannel& channel : slot.effect->channels) {
            if (channel.kind == 0) continue;
            if (motor >= 2) break;
            const std::optional<float> level = channelLevel(channel, slot);
            if (!level) { // past the last key: the slot ends and adds nothing more
                slot = RumbleSlot{};
                break;
            }
            sums[motor++] += *level;
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        float& timer = w.rumblePulses.timers[i];
        if (!(timer > 0.0f)) continue;
        timer -= 1.0f / 60.0f;
        if (timer <= 0.0f) {
            timer = 0.0f;
            w.rumblePulses.levels[i] = 0.0f;
        } else {
            sums[i] += w.rumblePulses.levels[i];
        }
    }
    for (std::size_t i = 0; i < 2; ++i) w.motors[i] = std::min(sums[i], 1.0f);
}

void tickShakes(World& w, const TickServices& services) {
    CameraShaker& s = w.shaker;
    s.previousOffset = s.offset;
    s.previousAngles = s.angles;
    s.offset = glm::vec3(0.0f);
    s.angles = {};
    static constexpr int kAngleChannels[4] = {4, 5, 3, 6};
    for (ShakeSlot& slot : s.slots) {
        if (!slot.shake) continue;
        if (slot.elapsed >= slot.duration) {
            slot = ShakeSlot{};
            continue;
        }
        const float e = slot.elapsed;
        const float progress = e / slot.duration;
        slot.elapsed += 1.0f / 60.0f;
        for (int k = 0; k < 3; ++k)
            slot.values[std::size_t(k)] = services.sampleChannel(*slot.shake, k, e, progress, kOffsetScale);
        for (int k = 0; k < 4; ++k)
            slot.values[std::size_t(3 + k)] = services.sampleChannel(*slot.shake, kAngleChannels[k], e, progress,
                                                                    kAngleScale);
        s.offset += glm::vec3(slot.values[0], slot.values[1], slot.values[2]);
        for (std::size_t k = 0; k < 4; ++k) s.angles[k] += slot.values[3 + k];
    }
}

} // namespace qz::game::tick
