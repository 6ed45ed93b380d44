#pragma once

// Wind and bending: one wind per loaded unit (gusts wandering between
// random targets) and one spring-mass state per part of every placed plant
// ("bend_" objects). The water part rebuilds it when the loaded units change
// and ticks it once per World tick; the bending-mesh poser reads each
// instance's per-bone results, the weather asks for the wind at a point.

#include "game/world/unit/UnitData.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qz::game {

/// One loaded unit as a rebuild sees it.
struct BendSource {
    std::string unit;
    glm::vec3 offset{0.0f};                                    ///< the unit's origin, units
    const std::vector<UnitData::BendObject>* objects = nullptr; ///< its placed plants; may be null
    const std::vector<UnitData::Zone>* gusts = nullptr;        ///< its gust settings; may be null
};

/// One gust of a unit's wind: its setting (a `UnitData::Zone`: `flag` on,
/// values period min/max (s), strength min/max, angle min/max (degrees from
/// +x toward +y), speed min/max, frequency (turns per second)) and state.
struct Gust {
    UnitData::Zone setting;
    int32_t framesLeft = 0;     ///< ticks until the next retarget
    float strength = 0.0f, strengthTarget = 0.0f, strengthStep = 0.0f;
    float angle = 0.0f, angleTarget = 0.0f, angleStep = 0.0f; ///< radians
    float speed = 0.0f, speedTarget = 0.0f, speedStep = 0.0f; ///< the gust wave's travel speed
    float phaseStep = 0.0f;     ///< phase advance per tick, radians
};

/// The wind of one unit.
struct UnitWind {
    std::vector<Gust> gusts;
    uint32_t rng = 0;   ///< the unit's multiply-add sequence
    uint32_t ticks = 0; ///< ticks since the wind was made
};

/// One part of a placed plant.
struct BendPartState {
    glm::vec2 offset{0.0f};   ///< displacement in the object's frame, within the unit disc
    glm::vec2 velocity{0.0f};
    glm::vec2 force{0.0f};    ///< summed during a tick, zero between ticks
    glm::vec3 rest{0.0f};     ///< the part's rest position in the world
};

/// One placed plant.
struct BendInstance {
    int32_t id = 0;
    std::shared_ptr<const BendType> type;
    std::string unit;            ///< the unit that placed it (its wind)
    glm::vec2 position{0.0f};    ///< world x, y
    float z = 0.0f;
    glm::quat toLocal{1.0f, 0.0f, 0.0f, 0.0f}; ///< world directions into the object's frame
    std::vector<BendPartState> parts;           ///< one per type record
    std::vector<glm::vec4> bones;               ///< per bone (e0, e1, e2, e3), the poser's bend amounts
};

/// The water part's wind and bend state; starts empty.
struct BendSim {
    std::vector<BendInstance> instances_;               ///< in rebuild order
    std::unordered_map<int32_t, size_t> instanceIndex_; ///< object id to its instance (the later wins)
    std::map<std::string, UnitWind> winds_;             ///< by unit name

    /// Replaces the instances and winds from the loaded units; winds of units
    /// and instances of ids still loaded carry over unchanged.
    void rebuild(const BendSource* sources, size_t count);
    /// One tick (1/60 s) with the player's position this tick and the last.
    void tick(glm::vec2 player, float playerZ, glm::vec2 previous, float previousZ);
    /// The unit's wind at (x, y); (0, 0) for a unit without a wind.
    glm::vec2 windAt(const std::string& unit, float x, float y) const;
};

} // namespace qz::game
