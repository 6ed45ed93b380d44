#pragma once

#include "script/UnitRef.h"
#include "script/vm/Member.h"
#include "script/vm/Value.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qz::script {

/// A point of an object, as the World answers it for the sensors.
struct ObjectPoint {
    glm::vec3 point{0.0f}; ///< world position, game units
    bool found = false;    ///< false when the uid names no object
};

/// The callables the rest of the game installs into the runtime. Every slot
/// is empty when the runtime is made; the runtime calls a slot only while it
/// is bound and otherwise behaves as the natives say for an absent answer.
/// The natives use only a slot's bool result and its integer out-result.
/// The World binds the first group when it is built, game sound the last
/// three; all run synchronously on the game thread.
struct Callables {
    /// The arguments of a native as the script passed them.
    using Values = std::span<const vm::Value>;

    // --- Installed by the World ---
    /// `multibody` natives of object `uid` (joint and link values of its
    /// jointed body): true when answered, `result` the native's integer.
    std::function<bool(int uid, unsigned method, Values args, unsigned& result)> multibody;
    /// Called before a script message on `channel` is posted; false refuses
    /// it (the native fails and nothing is posted).
    std::function<bool(unsigned channel, unsigned value, std::string_view text)> message;
    /// `uberobjectbase` natives: section, joint and command state of the
    /// object's uber object.
    std::function<bool(int uid, unsigned op, unsigned a, unsigned b, Values args, unsigned& result)> uber;
    /// `terraingroup` natives; `a` and `b` are the self field's default words
    /// (`value` as 16 bits and `extra`).
    std::function<bool(int uid, unsigned short a, unsigned b, unsigned method, Values args, unsigned& result)> terrain;
    /// `light` natives; `value` is the self field's default word.
    std::function<bool(int uid, unsigned value, unsigned method, Values args, unsigned& result)> light;
    /// The player's `health` natives.
    std::function<bool(unsigned method, Values args, unsigned& result)> health;
    /// `markup` natives: named markers of `unit`.
    std::function<bool(const std::string& unit, unsigned value, unsigned method, Values args, unsigned& result)> markup;
    /// `padshock` (cameraShake false) and `camerashake` (true) requests;
    /// `uidSlot` = uid << 32 | slot of the self field, `field` its definition.
    std::function<bool(bool cameraShake, uint64_t uidSlot, const Member& field, unsigned value, unsigned method,
                       Values args, unsigned& result)>
        feedback;
    /// Object `shooter` fires its weapon at object `target`, or at the player
    /// when `target` is 0. The natives ignore the result.
    std::function<bool(int shooter, int target)> weapons;
    /// Enemy natives (`enemybase`, `generatorbase`, `health` of objects other
    /// than the player).
    std::function<bool(int uid, std::string_view className, unsigned method, Values args, unsigned& result)> enemies;
    /// Called just before a deferred object `uid` is made on request (it loads
    /// that unit's enemy placements).
    std::function<void(int uid)> onBirth;
    /// Water natives (`watervolumebase`, `modifiable` on "watervolume"
    /// objects, `vessrabase` 3, 6 and 54), arguments as integers.
    std::function<bool(int uid, std::string_view className, unsigned method, std::span<const int> args,
                       unsigned& result)>
        water;
    /// The world position of marker `marker` of object `uid` (its own position
    /// for a negative handle or an unknown marker); read by the sensors, which
    /// are not evaluated while it is empty.
    std::function<ObjectPoint(int uid, int marker)> pointOf;
    /// Camera commands: op 0 starts spline camera `a` of `unit` (`b` the whole
    /// unit-qualified id), op 2 asks, op 3 stores `a`, any other op ends.
    std::function<bool(int op, const std::string& unit, unsigned a, unsigned b)> camera;
    /// Time-scale ramps (`gamebase` 1, 2, 23 and 24): `world` picks the world
    /// factor (methods 1 and 23) or the game's own (2 and 24); `scale` is the
    /// factor to reach, `seconds` the ramp time, negative to set it at once.
    std::function<void(bool world, float scale, float seconds)> timeScale;
    /// The section file and level record of `unit`, a unit away from the
    /// loaded set, read from `archives` as the unit loader reads them, for
    /// the imports from it: `name`, `drm` and `level` set, no `drm` when the
    /// archives do not hold the file; throws what parsing throws. Nothing is
    /// imported from a unit that is not loaded while it is empty.
    std::function<UnitRef(const vrx::BigfileSet& archives, const std::string& unit)> unitFile;

    // --- Installed by game sound ---
    /// Script sounds: method 5 stops the voice of (uid, slot); the others
    /// play or change the sound described at `data`. False when the object or
    /// its unit's sound data is missing.
    std::function<bool(int uid, unsigned slot, vrx::Pointer data, unsigned method, int arg)> sound;
    /// Whether the voice started for (uid, slot) still plays.
    std::function<bool(int uid, unsigned slot)> soundPlaying;
    /// Applies the reverb settings at `settings` for `unit`.
    std::function<void(const std::string& unit, vrx::Pointer settings)> reverb;
};

} // namespace qz::script
