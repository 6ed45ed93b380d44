#pragma once

#include "formats/ObjectList.h"
#include "formats/level/Level.h"
#include "script/vm/ScriptClass.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <vector>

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
    /// The unit's level record, shared with the unit, which parsed it once
    /// when it loaded; set whenever `drm` is (a unit without it is not
    /// taken in).
    std::shared_ptr<const formats::Level> level;
    /// The archives' object list as the unit's load read it; empty when the
    /// archives do not hold it.
    std::shared_ptr<const formats::ObjectNames> objectNames;
    /// The classes of the unit's script sections, read once when it loaded
    /// (UnitData::scripts).
    std::shared_ptr<const std::vector<script::vm::ScriptClass>> scripts;
};

} // namespace qz::game
