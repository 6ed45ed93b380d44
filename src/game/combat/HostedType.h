#pragma once

#include "game/combat/ObjectRef.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game {

/// One animation event of a hosted object's clip.
struct HostedEvent {
    int id = 0;
    int frame = 0; ///< frames of 1/30 s
    friend bool operator==(const HostedEvent&, const HostedEvent&) = default;
};

/// What a carryable (hosted) object kind brings in its object file: whether
/// carrying it encumbers the player, the radius of its hold sweep, its
/// throw values and the player clips it plays by role. Speeds are units per
/// frame of 1/30 s, distances world units. A default record is what an
/// object without hosted data is carried with.
struct HostedType {
    bool encumbering = false;
    float holdRadius = 20.0f;
    float throwRange = 632.111f;       ///< below it the near speed is used
    float throwAimDistance = 2528.45f; ///< how far ahead an untargeted throw aims
    float throwNearSpeed = 53.7295f;
    float throwFarSpeed = 53.7295f;
    float targetThrowRange = 632.111f;
    float targetThrowAimDistance = 2528.45f; ///< stored, not used
    float targetThrowNearSpeed = 53.7295f;
    float targetThrowFarSpeed = 53.7295f;
    /// The player clip of each role ("hosted_pickup", "hosted_throw", ...):
    /// "hosted:" + the animation index in decimal.
    std::map<std::string, std::string, std::less<>> roles;
    /// The animation events of each role's clip, in record order.
    std::map<std::string, std::vector<HostedEvent>, std::less<>> events;

    /// The frame of the first event `eventId` of the role's clip; empty when
    /// the role or the event is missing.
    std::optional<int> eventFrame(std::string_view role, int eventId) const;
    /// The role's player clip; null when the type has none for it.
    const std::string* roleClip(std::string_view role) const;
};

/// Record mark of a hosted object's data record (u32 at +4).
inline constexpr uint32_t kHostedMark = 0xB00B;

/// A role clip to add to the player's animation library: the object's
/// animation index and the library name it goes under.
struct HostedClip {
    int animation = 0;
    std::string name; ///< "hosted:" + animation
};

/// The hosted type of an object found in its file, without the hold radius
/// (which its physics model gives): empty when the record is shorter than
/// 8 bytes or lacks kHostedMark. `clips` receives the role clips in role
/// order. Throws vrx::FormatError for a malformed relocation block.
std::optional<HostedType> readHostedType(const ObjectRef& object, std::vector<HostedClip>& clips);

} // namespace qz::game
