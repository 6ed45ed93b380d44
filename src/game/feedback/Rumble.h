#pragma once

// Gamepad rumble: the pattern library, up to 16 playing patterns and two
// timed motor pulses, summed once per world tick into two motor strengths.

#include "game/feedback/Padshock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qz::game {

/// The World's rumble. Slots point into the library, which is only replaced
/// by setPatterns (which also empties every slot), so the rumble is not
/// copied; moving keeps the library's elements in place.
class Rumble {
public:
    static constexpr std::size_t kSlots = 16;

    /// One playing pattern. Idle: {null, false, false, 0, 1, 1, 0}.
    struct Slot {
        const RumblePattern* pattern = nullptr; ///< into the library; null when empty
        bool active = false;
        bool released = false;  ///< a looping pattern told to run out
        float time = 0.0f;      ///< pattern seconds
        float rate = 1.0f;      ///< pattern seconds per second
        float strength = 1.0f;  ///< multiplies every channel's level
        uint32_t handle = 0;    ///< odd while playing
    };
    /// A timed pulse of one motor.
    struct Pulse {
        float timeLeft = 0.0f; ///< seconds
        float strength = 0.0f;
    };

    Rumble() = default;
    Rumble(const Rumble&) = delete;
    Rumble& operator=(const Rumble&) = delete;
    Rumble(Rumble&&) = default;
    Rumble& operator=(Rumble&&) = default;

    /// Replaces the library and makes every slot idle; pulses and the next
    /// handle stay.
    void setPatterns(std::vector<RumblePattern> patterns);
    const std::vector<RumblePattern>& patterns() const { return patterns_; }

    /// Starts the first pattern named `name` (letter case ignored) at
    /// `rate` and `strength` in the first inactive slot, else in slot 0;
    /// its handle, or 0 (and nothing changes) when no pattern has the name.
    uint32_t play(std::string_view name, float rate, float strength);

    // Each acts on the first active slot holding `handle`, and does nothing
    // (answers false) when there is none.
    /// Lets a looping pattern run out; a pattern that does not loop is left alone.
    void release(uint32_t handle);
    /// Makes the slot idle at once.
    void stop(uint32_t handle);
    bool playing(uint32_t handle) const;
    /// The loop flag of the slot's pattern.
    bool looping(uint32_t handle) const;
    void setRate(uint32_t handle, float rate);
    void setStrength(uint32_t handle, float strength);

    /// Sets motor `motor`'s (0 low, 1 high frequency) pulse, replacing a
    /// running one; other motor numbers are ignored.
    void pulse(int motor, float seconds, float strength);

    /// Advances the slots and pulses by `dt` seconds and recomputes both
    /// motor strengths (each at most 1; there is no lower clamp).
    void tick(float dt);
    /// The two motor strengths of the last tick: {low, high}.
    std::array<float, 2> motors() const { return motors_; }

    const std::array<Slot, kSlots>& slots() const { return slots_; }
    const std::array<Pulse, 2>& pulses() const { return pulses_; }

private:
    Slot* find(uint32_t handle);
    const Slot* find(uint32_t handle) const;
    /// Adds `slot`'s channels to `sums`; false when its pattern has ended.
    static bool addChannels(const Slot& slot, std::array<float, 2>& sums);

    std::vector<RumblePattern> patterns_;
    std::array<Slot, kSlots> slots_{};
    std::array<Pulse, 2> pulses_{};
    std::array<float, 2> motors_{};
    uint32_t nextHandle_ = 1; ///< handed out by play, then advanced by 2
};

} // namespace qz::game
