#include "game/ai/EnemyTypeCache.h"

#include "game/ai/EnemyTypeLoader.h"

#include <exception>

namespace qz::game::ai {
namespace {

/// The type has the clips to stand, run and die, and a way to attack.
bool canAct(const EnemyType& t) {
    return t.hasClip(t.idleClip) && t.hasClip(t.runClip) && t.hasClip(t.deathClip) &&
           (t.hasClip(t.attackClip) || t.canShoot());
}

} // namespace

std::shared_ptr<const EnemyType> cachedEnemyType(EnemyTypeCache& cache, const vrx::BigfileSet* bigfiles,
                                                 const formats::ObjectNames* objectNames,
                                                 std::vector<std::string>& warnings, const std::string& name) {
    if (const auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<const EnemyType>& entry = cache[name];
    if (bigfiles == nullptr) return nullptr;
    try {
        entry = loadEnemyType(*bigfiles, objectNames, name);
    } catch (const std::exception& e) {
        warnings.push_back("enemy " + name + ": " + e.what());
        entry.reset();
        return nullptr;
    }
    if (!canAct(*entry)) {
        warnings.push_back("enemy " + name + ": no idle/run/death clip with an attack clip or fire record; not spawned");
        entry.reset();
        return nullptr;
    }
    return entry;
}

} // namespace qz::game::ai
