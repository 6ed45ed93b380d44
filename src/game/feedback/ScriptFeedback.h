#pragma once

// The native members of the script classes "padshock" and "camerashake":
// rumble patterns, motor pulses and camera shakes started by scripts.

#include "game/feedback/CameraShaker.h"
#include "game/feedback/Rumble.h"
#include "script/vm/Member.h"
#include "script/vm/Value.h"

#include <cstdint>
#include <map>
#include <span>

namespace qz::game {

/// What the script feedback members act on: the World's rumble and shaker,
/// and per calling instance (key uid << 32 | slot) the rumble handle it
/// started last (entries are made on a padshock object's first call and
/// never removed).
struct ScriptFeedback {
    Rumble& rumble;
    CameraShaker& shaker;
    std::map<uint64_t, uint32_t>& handles;

    /// One member call. A camerashake object (`cameraShake`) starts (method
    /// 0, the argument its duration) or stops (1) shake `value`; a padshock
    /// object starts the pattern named by `member`'s text or a pulse (1, 3),
    /// releases (4), stops (5), asks playing (6) or looping (7), sets the
    /// rate (8) or strength (9) of its last pattern, or does nothing (10,
    /// 11). The argument is the first argument's float when there is exactly
    /// one, else 0. Writes `result` only for the two queries; false (and no
    /// change) for any other method number.
    bool call(bool cameraShake, uint64_t key, const script::Member& member, uint32_t value, uint32_t method,
              std::span<const script::vm::Value> args, uint32_t& result);
};

/// Number k (1..5) of a member record: its word k as a 32-bit float.
float memberNumber(const script::Member& member, int k);

} // namespace qz::game
