#pragma once

#include "formats/ObjectList.h"
#include "game/ai/EnemyType.h"
#include "vrx/BigfileSet.h"

#include <memory>
#include <string>

namespace qz::game::ai {

/// Builds the enemy type of object `name` from "pc-w\" + name + ".drm":
/// the enemy data record and its tuning chain, the skeleton of the render
/// model, the ragdoll, the weapon, the clips of every role (decoding only
/// the clips some rule asks for) and the values derived from them.
/// `objectNames` (the object list; null when the archives hold none) names
/// the weapon and the chunk object.
///
/// Throws std::runtime_error "pc-w\<name>.drm not in bigfile" and
/// "<name>: not an enemy object"; vrx::FormatError "<name>: ObjectBase
/// +0xC8 has no enemy data", "<name>: enemy data magic mismatch", "<name>:
/// no skeleton for render model <id>" and "enemy data: read past the section
/// end"; the errors of the section file, clip, physics, ragdoll and weapon
/// readers unchanged. Nothing is returned on failure.
std::shared_ptr<EnemyType> loadEnemyType(const vrx::BigfileSet& bigfiles, const formats::ObjectNames* objectNames,
                                         const std::string& name);

} // namespace qz::game::ai
