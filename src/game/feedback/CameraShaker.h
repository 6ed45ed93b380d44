#pragma once

// Camera shakes: up to eight playing shake definitions, each sampled into
// seven values per world tick and summed. They move only the drawn camera.

#include "base/Angles.h"
#include "game/feedback/CameraShakes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace qz::game {

/// Seven shake values, in this order: eye offsets along the camera's right,
/// down (cross(forward, right)) and forward axes in game units, then pitch
/// (about right), yaw (about down) and roll (about forward) in radians, and
/// the change of the vertical field of view in radians.
using ShakeValues = std::array<float, 7>;

/// The World's camera shaker. Slots point into the library, which only
/// setShakes replaces (freeing every slot), so the shaker is not copied.
class CameraShaker {
public:
    static constexpr std::size_t kSlots = 8;
    static constexpr uint32_t kNoiseSeed = 0x2545F491u;
    static constexpr float kOffsetScale = 3.1605f;     ///< game units per shake unit
    static constexpr float kAngleScale = kDegToRad;    ///< radians per degree

    /// One playing shake; a free slot has every field 0 and no shake.
    struct Slot {
        const CameraShake* shake = nullptr; ///< into the library; null when free
        uint32_t id = 0;
        float elapsed = 0.0f;  ///< seconds
        float duration = 0.0f; ///< seconds
        ShakeValues values{};  ///< its last sample
    };

    CameraShaker() = default;
    CameraShaker(const CameraShaker&) = delete;
    CameraShaker& operator=(const CameraShaker&) = delete;
    CameraShaker(CameraShaker&&) = default;
    CameraShaker& operator=(CameraShaker&&) = default;

    /// Replaces the library, frees every slot and zeroes both sums; the
    /// noise state stays.
    void setShakes(std::map<uint32_t, CameraShake> shakes);
    const std::map<uint32_t, CameraShake>& shakes() const { return shakes_; }

    /// Plays definition `id` for `duration` seconds in the first free slot
    /// (one without a shake or one that has run out). Ignored when duration
    /// is not above 0, the library lacks `id` or all eight slots are busy.
    void start(uint32_t id, float duration);
    /// Frees every slot holding `id` at once.
    void stop(uint32_t id);

    /// One channel's value at `time` seconds into the shake and `progress`
    /// (elapsed / duration) in the channel's unit times `scale`. Advances
    /// the noise state, also when the value is 0.
    float sampleChannel(const CameraShake::Channel& channel, float time, float progress, float scale);

    /// Moves this tick's sums to `previous` and samples every playing shake,
    /// `dt` seconds on.
    void tick(float dt);

    const ShakeValues& current() const { return current_; }
    const ShakeValues& previous() const { return previous_; }
    const std::array<Slot, kSlots>& slots() const { return slots_; }
    uint32_t noiseState() const { return noise_; }

private:
    std::map<uint32_t, CameraShake> shakes_;
    std::array<Slot, kSlots> slots_{};
    ShakeValues current_{};
    ShakeValues previous_{};
    uint32_t noise_ = kNoiseSeed; ///< linear congruential generator state
};

} // namespace qz::game
