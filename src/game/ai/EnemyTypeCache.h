#pragma once

#include "formats/ObjectList.h"
#include "game/ai/EnemyType.h"
#include "vrx/BigfileSet.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qz::game::ai {

/// Loaded enemy types by object name; an empty pointer is a refused or
/// unloadable type, and stays so.
using EnemyTypeCache = std::map<std::string, std::shared_ptr<const EnemyType>>;

/// The type of object `name` from `cache`, loading it on first ask: a load
/// that throws becomes the warning "enemy <name>: <error>", a type without
/// an idle, run and death clip and either an attack clip or a shot it can
/// fire becomes "enemy <name>: no idle/run/death clip with an attack clip or
/// fire record; not spawned"; both are remembered as refusals (an empty
/// pointer), as is every name asked for while `bigfiles` is null, without a
/// warning. Nothing is retried. Never throws for bad game data.
/// `objectNames` is the object list loadEnemyType reads names from.
std::shared_ptr<const EnemyType> cachedEnemyType(EnemyTypeCache& cache, const vrx::BigfileSet* bigfiles,
                                                 const formats::ObjectNames* objectNames,
                                                 std::vector<std::string>& warnings, const std::string& name);

} // namespace qz::game::ai
