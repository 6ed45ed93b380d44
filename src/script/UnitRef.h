#pragma once

#include "formats/ObjectList.h"
#include "formats/level/Intro.h"
#include "formats/level/Level.h"
#include "script/vm/Program.h"
#include "script/vm/ScriptClass.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qz::script {

/// One loaded level unit as the World hands it to the runtime.
struct UnitRef {
    std::string name;
    std::shared_ptr<const vrx::Drm> drm;
    glm::vec3 origin{0.0f}; ///< the unit's world offset
    /// Loaded but not active: its objects exist, the per-tick step skips their
    /// triggers and uses, and its unit script waits.
    bool background = false;
    /// The class id of the unit's script (0 none). The level loader does not
    /// read it yet; the World (or a test) sets it from the unit data.
    int32_t scriptClassId = 0;
    /// Uids of the unit's intros whose path-reverse bit is set. The intro
    /// reader does not keep that bit yet; see pathReversed().
    std::set<int32_t> reversedPaths;
    /// The unit's level record, shared with the unit, which parsed it once
    /// when it loaded; set whenever `drm` is (a unit without it makes no
    /// objects).
    std::shared_ptr<const formats::Level> level;
    /// The archives' object list as the unit's load read it, by which the
    /// unit's intros name their objects; null when the archives do not hold
    /// it (a unit without it makes no objects).
    std::shared_ptr<const formats::ObjectNames> objectNames;
    /// The classes of the unit's script sections in section order, read
    /// once when the unit loaded; empty: they are read from `drm` when the
    /// unit's objects are made.
    std::shared_ptr<const std::vector<vm::ScriptClass>> scripts;
};

/// Bit 0 of the intro's path byte: the object follows its path backwards.
/// Read through the unit until formats::Intro carries the byte itself.
bool pathReversed(const UnitRef& unit, const formats::Intro& intro);

/// The intro's deferral flags: bits 0x82 make the object later, on request.
inline uint8_t deferralFlags(const formats::Intro& intro) { return intro.flags[2]; }

/// An object living outside its home unit, or an import request (source =
/// home, destination = current).
struct AwayEntry {
    std::string home;        ///< the unit whose intro made the object
    std::string current;     ///< the unit that holds it now
    glm::vec3 position{0.0f}; ///< relative to the origin of `current`
};

/// An intro whose object is made later, on request.
struct DeferredIntro {
    UnitRef unit;
    std::shared_ptr<vm::Program> program; ///< the unit's script program
    formats::Intro intro;
};

/// The script of one unit.
struct UnitScript {
    std::shared_ptr<const vm::Program> program;
    int32_t classId = 0;
};

} // namespace qz::script
