#include "game/feedback/CameraShaker.h"

#include "base/Angles.h"

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

/// The channel sampled for each value of ShakeValues, in sampling order
/// (each sample advances the noise, so the order is part of the result).
constexpr std::array<std::size_t, 7> kChannelOfValue{0, 1, 2, 4, 5, 3, 6};

} // namespace

void CameraShaker::setShakes(std::map<uint32_t, CameraShake> shakes) {
    shakes_ = std::move(shakes);
    slots_.fill(Slot{});
    current_ = {};
    previous_ = {};
}

void CameraShaker::start(uint32_t id, float duration) {
    if (!(duration > 0.0f)) return;
    const auto shake = shakes_.find(id);
    if (shake == shakes_.end()) return;
    const auto slot = std::find_if(slots_.begin(), slots_.end(),
                                   [](const Slot& s) { return !s.shake || s.elapsed >= s.duration; });
    if (slot == slots_.end()) return;
    *slot = Slot{&shake->second, id, 0.0f, duration, {}};
}

void CameraShaker::stop(uint32_t id) {
    for (Slot& slot : slots_)
        if (slot.shake && slot.id == id) slot = Slot{};
}

float CameraShaker::sampleChannel(const CameraShake::Channel& channel, float time, float progress, float scale) {
    const float p = progress >= 0.0f ? std::min(progress, 1.0f) : 0.0f; // NaN reads step 0
    const float x = p * 127.0f;
    const int i = int(x);
    const float f = x - float(i);
    const float a = channel.envelope[std::size_t(i)];
    const float b = channel.envelope[std::size_t(std::min(i + 1, 127))];
    const float e = float(int(a + (b - a) * f)) / 255.0f;

    noise_ = noise_ * 1664525u + 1013904223u;
    const float r = float(noise_ >> 9) / 8388607.0f;
    const float n = channel.noise * 0.01f;
    const float factor = r * (2.0f * n) + (1.0f - n);

    const float w = std::sin(time / std::max(channel.period, 0.01f) * kTwoPi);
    return factor * (scale * channel.amplitude * e * w);
}

void CameraShaker::tick(float dt) {
    previous_ = current_;
    current_ = {};
    for (Slot& slot : slots_) {
        if (!slot.shake) continue;
        if (slot.elapsed >= slot.duration) {
            slot = Slot{};
            continue;
        }
        const float progress = slot.elapsed / slot.duration;
        const float time = slot.elapsed;
        slot.elapsed += dt;
        for (std::size_t v = 0; v < slot.values.size(); ++v) {
            const float scale = v < 3 ? kOffsetScale : kAngleScale;
            slot.values[v] = sampleChannel(slot.shake->channels[kChannelOfValue[v]], time, progress, scale);
            current_[v] += slot.values[v];
        }
    }
}

} // namespace qz::game
