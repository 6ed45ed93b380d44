#pragma once

#include "game/world/unit/BendType.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qz::game {

/// Where the grapple catches on an object, read once per object name from
/// the object's own section file (loadGrappleObject). Used by the unit
/// loader only.
struct GrappleObject {
    std::shared_ptr<const vrx::Drm> drm; ///< the object's parsed file
    glm::vec3 point{0.0f};               ///< grapple point in object space
    int32_t model = 0;                   ///< physics model holding the point
    bool pullable = false;               ///< a pull target (grapple kind 3)
    bool uberWithoutPull = false;        ///< uber data without a pull transition
};

/// What the unit loader learns about objects and units once and keeps: the
/// bend type, grapple object and physics type of every object name it met,
/// and whether a unit has its music file. Results, empty ones included,
/// are never recomputed or dropped: an object file added to the archives
/// later is not seen.
///
/// One `mutex` guards every map; loadBendType and loadGrappleObject hold it
/// for their whole run (reading and parsing included), so the streamer's
/// worker and the game thread never load the same object twice.
struct ObjectCaches {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const BendType>> bendTypeCache;
    std::map<std::string, std::shared_ptr<const GrappleObject>> grappleObjectCache;
    /// Type word of each object's first physics model (-1 without one);
    /// 30 marks a breakable.
    std::map<std::string, int32_t> physicsTypeCache;
    /// Per "<unit>_mus_01": whether the unit's music file exists.
    std::map<std::string, bool> musicCache;

    /// The caches of this process, living until it ends; the game's unit
    /// loading uses them. Tests, fuzzing and benchmarks make their own.
    static ObjectCaches& process();
};

/// The bend type of object `name` (file "pc-w\" + name + ".drm"); empty
/// when the object has no usable bend data. Bad object data gives an
/// empty result, never an exception; only allocation failures propagate.
/// Cached per name in `caches`.
std::shared_ptr<const BendType> loadBendType(ObjectCaches& caches, const vrx::BigfileSet& bigfiles,
                                             const std::string& name);
/// The same over ObjectCaches::process().
std::shared_ptr<const BendType> loadBendType(const vrx::BigfileSet& bigfiles, const std::string& name);

/// The grapple point of object `name`; empty when it has none. Records the
/// object's physics type in the caches' physicsTypeCache on the way. Bad
/// object data gives an empty result, never an exception. Cached per name.
std::shared_ptr<const GrappleObject> loadGrappleObject(ObjectCaches& caches, const vrx::BigfileSet& bigfiles,
                                                       const std::string& name);
/// The same over ObjectCaches::process().
std::shared_ptr<const GrappleObject> loadGrappleObject(const vrx::BigfileSet& bigfiles, const std::string& name);

} // namespace qz::game
