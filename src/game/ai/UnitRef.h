#pragma once

#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <memory>
#include <string>

namespace qz::game {

/// One unit present in the world, as the World lists it for the parts that
/// follow the loaded set (scripts, enemies, saves).
struct UnitRef {
    std::string unit;                    ///< unit name
    std::shared_ptr<const vrx::Drm> drm; ///< its section file, shared with the unit
    glm::vec3 offset{0.0f};              ///< world position of the unit's origin
    /// A cinematic unit loaded when the World was made (not a level unit
    /// of the loaded set).
    bool preloaded = false;
};

} // namespace qz::game
