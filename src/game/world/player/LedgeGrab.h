#pragma once

// The ledge catch search along a jump arc: the query, its result, the rule
// sets that accept or refuse a catch, and the closest-approach times the
// search is built on. Times are frames of 1/30 s, speeds units per frame,
// gravity 5.72443 per frame squared.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::game {

class Player;

/// What the ledge catch search is asked for one arc.
struct LedgeGrabQuery {
    glm::vec3 start{0.0f};  ///< launch position of the body: culling box corner, cone origin
    glm::vec3 grab1{0.0f};  ///< first point whose arc is tested
    glm::vec3 grab2{0.0f};  ///< second point whose arc is tested
    glm::vec3 vel{0.0f};    ///< launch velocity, units per frame
    glm::vec3 ref{0.0f};    ///< where the hands hold now
    glm::vec2 dir{1.0f, 0.0f}; ///< jump direction, unit length
    float horizon = 0.0f;   ///< frames of arc examined
    float minT = 0.0f;      ///< frames; default threshold of the time condition
    float angle = 0.0f;     ///< radians; default angle of the cone condition
    float dist = 0.0f;      ///< units; default threshold of the distance condition
    bool descending = false; ///< no catches while the arc still rises
    bool classOn = false;   ///< compute the drop class of each catch (else class 0)
    uint8_t mode = 1;       ///< rule set, 1 to 4
    uint8_t spare = 0;
    int32_t context = 0;    ///< kind of the item the player leaves, 0 none
    float minZ = -1e9f;     ///< catches lower than this are rejected
    bool lineOfSight = false; ///< require a clear line from the grab point to the catch
};

/// The earliest ledge catch of a search; markupIndex -1 when none.
struct LedgeGrabResult {
    int32_t markupIndex = -1;
    int32_t segment = 0;
    float distance = 0.0f;  ///< horizontal distance from the segment's first point
    float side = -1.0f;     ///< the hanging side
    float time = 0.0f;      ///< frames; 0 when nothing was found
    int32_t rule = 0;       ///< position of the accepting rule in its set
};

/// One test of a grab rule.
struct GrabCondition {
    uint8_t type = 0;      ///< what is tested (1 distance, 4 height, 10 reach, ...)
    uint8_t a = 0;         ///< operand A: a point code
    uint8_t b = 0;         ///< operand B: a point code, or the axis of type 34
    uint8_t flags = 0;     ///< 0x04 enabled, 0x02 negated, 0x01 own threshold
    float threshold = 0.0f;
};

/// A rule of a rule set: item kind and context filters, then conditions
/// that must all pass.
struct GrabRule {
    uint8_t flags = 0; ///< 0x10 kind filter, 0x01 negated; 0x04 context filter, 0x08 negated
    std::vector<uint8_t> kinds;
    std::vector<uint8_t> contexts;
    std::vector<GrabCondition> conditions;
};

/// Rule set `mode` (1 to 4); empty for any other mode.
std::span<const GrabRule> grabRuleSet(int mode);

/// Up to three times in (0, horizon], increasing, at which |a + v t + g t^2|
/// has a local minimum (the horizon itself when still approaching there).
struct ApproachTimes {
    std::array<float, 3> t{};
    int count = 0;
};
ApproachTimes closestApproachTimes(glm::vec3 a, glm::vec3 v, glm::vec3 g, float horizon);

/// The earliest catch of a ledge (markup kind 1) along the query's arcs
/// that a rule of its set accepts over a drop; never the item the player is
/// attached to. Reads the player's collision, position and attachment.
LedgeGrabResult findLedgeGrab(const Player& player, const LedgeGrabQuery& query);

/// Gravity of the planned arcs, units per frame squared.
inline constexpr float kArcGravity = 5.72443f;

} // namespace qz::game
